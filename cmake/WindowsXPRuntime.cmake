# winpthreads, under std::thread and linked into every program and DLL, imports GetTickCount64,
# which Windows has from Vista on. The build links a copy of it instead whose import is renamed
# to one that threading/win32/TickCount.cpp answers, an object of the copy itself; an import of
# GetTickCount64 by our own code stays one, for the import check to refuse.
set(xpRuntime ${CMAKE_BINARY_DIR}/windows-xp-runtime)
set(tickSource ${PROJECT_SOURCE_DIR}/threading/win32/TickCount.cpp)
file(MAKE_DIRECTORY ${xpRuntime})
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libpthread.a
                OUTPUT_VARIABLE systemPthread OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -O2 -Wall -Wextra -Werror -D_WIN32_WINNT=0x0501
          -DWINVER=0x0501 -c ${tickSource} -o ${xpRuntime}/TickCount.o
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_OBJCOPY} --redefine-sym
                        __imp__GetTickCount64@0=__imp__IrqPanelTickCount64@0 ${systemPthread}
                        ${xpRuntime}/libpthread.a
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_AR} rs ${xpRuntime}/libpthread.a ${xpRuntime}/TickCount.o
                COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tickSource} ${systemPthread})
# Searched before the compiler's own folders.
add_link_options(-L${xpRuntime})
