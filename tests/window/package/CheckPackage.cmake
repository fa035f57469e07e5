cmake_minimum_required(VERSION 3.25)
# What the unpacked package FOLDER must hold, and what its binaries say about themselves.
#   cmake -DFOLDER=... -DVERSION=... -DOBJDUMP=... -DWINDRES=... -P CheckPackage.cmake

# File; for a binary, the description its version resource gives.
set(expected
  "README.txt|"
  "LICENSE.txt|"
  "Manual.html|"
  "recording.html|"
  "screenshots/watchdog-card.png|"
  "screenshots/change-of-state-card.png|"
  "IrqPanel.exe|TALWDM Sample"
  "Setup.exe|No Setup Program"
  "sim/IrqPanel.exe|TALWDM Sample"
  "sim/TALWDM.dll|Simulated card bank of IrqPanel: card driver library"
  "sim/KEVRA32.dll|Simulated card bank of IrqPanel: port I/O library"
  "sim/cardsim.dll|Simulated card bank of IrqPanel: the cards the two driver libraries share"
  "sim/cardctl.exe|Simulated card bank of IrqPanel: drives a running bank, checks scenario files"
  "sim/scenarios/sample.toml|"
  "sim/scenarios/replay.toml|"
  "sim/scenarios/sample-recording.jsonl|"
  "record/IrqPanel.exe|TALWDM Sample"
  "record/TALWDM.dll|IrqPanel's recorder of the TALWDM.dll calls"
  "record/KEVRA32.dll|IrqPanel's recorder of the KEVRA32.dll calls"
  "record/cardrec.dll|The recording of IrqPanel's driver calls")

set(faults "")
foreach(row IN LISTS expected)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 file)
  if(NOT EXISTS ${FOLDER}/${file})
    list(APPEND faults "${file} is missing")
  endif()
endforeach()

# The resources' texts, as the binary's properties show them.
function(resources_of binary outResources)
  execute_process(COMMAND ${WINDRES} -J coff -O rc -i ${binary} OUTPUT_VARIABLE resources)
  set(${outResources} "${resources}" PARENT_SCOPE)
endfunction()

# One value of the version resource.
function(version_value resources name outValue)
  string(REGEX MATCH "VALUE \"${name}\", \"([^\"]*)\"" _ "${resources}")
  set(${outValue} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# Every binary in the package, whichever folder it is in: stripped, and of this version.
file(GLOB_RECURSE binaries RELATIVE ${FOLDER} ${FOLDER}/*.exe ${FOLDER}/*.dll)
foreach(binary IN LISTS binaries)
  execute_process(COMMAND ${OBJDUMP} -h ${FOLDER}/${binary} OUTPUT_VARIABLE sections)
  if(sections MATCHES "\\.debug_")
    list(APPEND faults "${binary} keeps its debug sections")
  endif()
  if(NOT sections MATCHES "\\.gnu_debuglink")
    list(APPEND faults "${binary} names no debug file")
  endif()
  resources_of(${FOLDER}/${binary} resources)
  version_value("${resources}" FileDescription description)
  version_value("${resources}" FileVersion version)
  message(STATUS "${binary}: \"${description}\", version ${version}")
  if(NOT version STREQUAL VERSION)
    list(APPEND faults "${binary} has version \"${version}\", not ${VERSION}")
  endif()
  foreach(name CompanyName LegalCopyright)
    version_value("${resources}" ${name} value)
    if(value STREQUAL "")
      list(APPEND faults "${binary} has no ${name}")
    endif()
  endforeach()
  # The programs a user starts show their own icon.
  get_filename_component(program ${binary} NAME)
  if(program MATCHES "^(IrqPanel|Setup)\\.exe$" AND NOT resources MATCHES "RT_GROUP_ICON")
    list(APPEND faults "${binary} has no icon")
  endif()
  foreach(row IN LISTS expected)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 file)
    list(GET row 1 wanted)
    if(file STREQUAL binary AND NOT description STREQUAL wanted)
      list(APPEND faults "${binary} is described as \"${description}\", not \"${wanted}\"")
    endif()
  endforeach()
endforeach()

# The recording guide is the user's: Windows commands, nothing of the source tree.
if(EXISTS ${FOLDER}/recording.html)
  file(READ ${FOLDER}/recording.html guide)
  foreach(developers scripts/ tests/ bench/ docs/ "performance.md")
    string(FIND "${guide}" "${developers}" at)
    if(at GREATER -1)
      list(APPEND faults "recording.html names ${developers}, which is not in the package")
    endif()
  endforeach()
endif()

# Texts for Notepad: Windows line ends only.
foreach(text README.txt LICENSE.txt)
  if(NOT EXISTS ${FOLDER}/${text})
    continue()
  endif()
  file(READ ${FOLDER}/${text} bytes HEX)
  # A line feed (0a) at the start, or after a byte other than a carriage return (0d).
  if(bytes MATCHES "^0a" OR bytes MATCHES "^(..)*([^0].|0[^d])0a")
    list(APPEND faults "${text} has a line end without a carriage return")
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n  " faults)
  message(FATAL_ERROR "The package is not right:\n  ${faults}")
endif()
