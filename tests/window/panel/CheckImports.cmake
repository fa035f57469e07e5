# cmake -DOBJDUMP=... -DPROGRAM=... -DTALWDM_OPERATIONS=... -DKEVRA32_OPERATIONS=...
#       -P CheckImports.cmake
# What each shipped program binds to at load time, exactly: the documented system DLLs it needs
# and, for the panel, every operation of TALWDM.dll and KEVRA32.dll under its plain name (no
# stdcall decoration). Anything else, ntdll.dll above all, fails; so does a listed DLL gone.
cmake_minimum_required(VERSION 3.25)

set(system_IrqPanel COMCTL32.DLL GDI32.DLL KERNEL32.DLL MSVCRT.DLL USER32.DLL)
set(driver_IrqPanel TALWDM KEVRA32)
set(system_Setup KERNEL32.DLL MSVCRT.DLL USER32.DLL)
set(driver_Setup "")

get_filename_component(program "${PROGRAM}" NAME_WE)
if(NOT DEFINED system_${program})
  message(FATAL_ERROR "no import list for ${program}")
endif()

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed")
endif()

set(expected ${system_${program}})
foreach(dll IN LISTS driver_${program})
  list(APPEND expected ${dll}.DLL)
endforeach()
list(SORT expected)

string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
set(imported "")
foreach(entry IN LISTS names)
  string(REPLACE "DLL Name: " "" dll "${entry}")
  string(STRIP "${dll}" dll)
  string(TOUPPER "${dll}" dll)
  list(APPEND imported ${dll})
endforeach()
list(SORT imported)
message(STATUS "${program} imports: ${imported}")
if(NOT imported STREQUAL expected)
  message(FATAL_ERROR "${program} imports '${imported}', not exactly '${expected}'")
endif()

# Each DLL's block: "DLL Name: X", a heading, then one "vma hint name" line per import.
set(entry "[ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+[^ \t\n]+\n")
foreach(dll IN LISTS driver_${program})
  if(NOT dump MATCHES "DLL Name: ${dll}\\.dll\n[^\n]*\n((${entry})+)")
    message(FATAL_ERROR "no imports listed for ${dll}.dll")
  endif()
  string(REGEX MATCHALL "${entry}" lines "${CMAKE_MATCH_1}")
  set(operations "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+([^ \t\n]+)\n$" "\\1" name "${line}")
    list(APPEND operations ${name})
  endforeach()
  list(SORT operations)
  set(wanted ${${dll}_OPERATIONS})
  list(SORT wanted)
  if(NOT operations STREQUAL wanted)
    message(FATAL_ERROR "${dll}.dll imports '${operations}', not exactly its operations '${wanted}'")
  endif()
endforeach()
