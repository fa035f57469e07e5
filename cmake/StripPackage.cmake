# Run by CPack on the staged package: strips every program and DLL, whichever folder it is in,
# and keeps what was stripped in a second zip that mirrors the package's folders. Each binary
# names its debug file (a GNU debug link), so a debugger with both zips unpacked in one place
# reads a user's crash address.

set(stage ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
get_filename_component(top ${stage} NAME)
set(debugStage ${CPACK_TOPLEVEL_DIRECTORY}/debug)
file(REMOVE_RECURSE ${debugStage})

file(GLOB_RECURSE binaries RELATIVE ${stage} ${stage}/*.exe ${stage}/*.dll)
foreach(binary IN LISTS binaries)
  set(debugFile ${debugStage}/${top}/${binary}.debug)
  get_filename_component(debugFolder ${debugFile} DIRECTORY)
  file(MAKE_DIRECTORY ${debugFolder})
  execute_process(COMMAND ${CPACK_IRQPANEL_OBJCOPY} --only-keep-debug ${stage}/${binary} ${debugFile}
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CPACK_IRQPANEL_OBJCOPY} --strip-all --add-gnu-debuglink=${debugFile}
                          ${stage}/${binary}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(debugZip ${CPACK_PACKAGE_DIRECTORY}/${CPACK_IRQPANEL_DEBUG_FILE_NAME}.zip)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${debugZip} --format=zip ${top}
                WORKING_DIRECTORY ${debugStage} COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Debug information: ${debugZip}")
