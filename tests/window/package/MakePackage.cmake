cmake_minimum_required(VERSION 3.25)
# Makes the package of the build BUILD with its own cpack and unpacks it into FOLDER, as a user
# who receives the zip would.
#   cmake -DCPACK=... -DBUILD=... -DFOLDER=... -DNAME=... -P MakePackage.cmake
file(REMOVE_RECURSE ${FOLDER})
execute_process(COMMAND ${CPACK} --config ${BUILD}/CPackConfig.cmake -B ${FOLDER}/made
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
foreach(zip ${NAME}.zip ${NAME}-debug.zip)
  if(NOT EXISTS ${FOLDER}/made/${zip})
    message(FATAL_ERROR "cpack made no ${zip}")
  endif()
endforeach()
file(ARCHIVE_EXTRACT INPUT ${FOLDER}/made/${NAME}.zip DESTINATION ${FOLDER})
