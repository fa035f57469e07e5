# cmake -DOBJDUMP=... -DPROGRAM=... -P CheckImports.cmake
# The program binds at load time to TALWDM.dll and KEVRA32.dll and to system DLLs only, and
# names the driver's operations plainly (no stdcall decoration).
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed")
endif()

set(system ntdll.dll KERNEL32.dll USER32.dll GDI32.dll COMCTL32.dll msvcrt.dll ADVAPI32.dll)
string(TOUPPER "${system}" system)

string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
set(driverDlls "")
foreach(entry IN LISTS names)
  string(REPLACE "DLL Name: " "" dll "${entry}")
  string(STRIP "${dll}" dll)
  string(TOUPPER "${dll}" upper)
  if(upper STREQUAL "TALWDM.DLL" OR upper STREQUAL "KEVRA32.DLL")
    list(APPEND driverDlls ${upper})
  elseif(NOT upper IN_LIST system)
    message(FATAL_ERROR "imports ${dll}, which is neither the driver's nor the system's")
  endif()
endforeach()
list(SORT driverDlls)
if(NOT driverDlls STREQUAL "KEVRA32.DLL;TALWDM.DLL")
  message(FATAL_ERROR "driver DLLs imported: '${driverDlls}', not TALWDM.dll and KEVRA32.dll once each")
endif()

# Each DLL's block: "DLL Name: X", a heading, then one "vma hint name" line per import.
set(entry "[ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+[^ \t\n]+\n")
foreach(dll TALWDM KEVRA32)
  if(NOT dump MATCHES "DLL Name: ${dll}\\.dll\n[^\n]*\n((${entry})+)")
    message(FATAL_ERROR "no imports listed for ${dll}.dll")
  endif()
  string(REGEX MATCHALL "${entry}" lines "${CMAKE_MATCH_1}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+([^ \t\n]+)\n$" "\\1" name "${line}")
    if(NOT name MATCHES "^[A-Za-z][A-Za-z0-9]*$")
      message(FATAL_ERROR "${dll}.dll import '${name}' is not a plain operation name")
    endif()
  endforeach()
endforeach()
