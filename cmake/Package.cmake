# The Windows package (cpack, or the "package" target): a zip of ready folders. The top one is
# for the maker's driver: the programs there find its installed libraries. sim\ runs on the
# simulated card bank: its own IrqPanel.exe beside the bank's DLLs, because Windows looks in a
# program's own folder before the system folders. record\ holds the panel with the recorder's
# DLLs. Beside them the readme, the licence and the manual. Every binary is stripped; its debug
# information goes into a second zip.

install(TARGETS IrqPanel Setup RUNTIME DESTINATION .)
install(TARGETS IrqPanel RUNTIME DESTINATION sim)
install(FILES $<TARGET_FILE:TALWDM> $<TARGET_FILE:KEVRA32> $<TARGET_FILE:cardsim>
              $<TARGET_FILE:cardctl> DESTINATION sim)
set(scenarios ${PROJECT_SOURCE_DIR}/sim/scenarios)
install(FILES ${scenarios}/sample.toml ${scenarios}/replay.toml ${scenarios}/sample-recording.jsonl
        DESTINATION sim/scenarios)

# To whom a user sends a recording or a crash report, as the package's texts say it.
set(IRQPANEL_CONTACT "the IrqPanel project, where this package came from" CACHE STRING
    "To whom the package's users send recordings and crash reports")

# Plain text for Notepad: Windows line ends.
set(packageText ${CMAKE_BINARY_DIR}/package)
configure_file(${PROJECT_SOURCE_DIR}/package/README.txt ${packageText}/README.txt @ONLY
               NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${packageText}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${packageText}/README.txt ${packageText}/LICENSE.txt DESTINATION .)

# The manual that Setup points to, rendered from docs/windows.md, with its pictures, and the
# user's guide to recording and replay it links to, from package/recording.md (docs/recording.md
# is the developer's and stays out).
find_program(CMARK_GFM cmark-gfm REQUIRED)
configure_file(${PROJECT_SOURCE_DIR}/package/recording.md ${packageText}/recording.md @ONLY)
set(pages "")
foreach(page ${PROJECT_SOURCE_DIR}/docs/windows.md:Manual ${packageText}/recording.md:recording)
  string(REPLACE ":" ";" page ${page})
  list(GET page 0 source)
  list(GET page 1 name)
  set(output ${packageText}/${name}.html)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DCMARK=${CMARK_GFM} -DSOURCE=${source} -DOUTPUT=${output}
            -P ${PROJECT_SOURCE_DIR}/cmake/Manual.cmake
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/Manual.cmake
    COMMENT "Rendering ${name}.html")
  list(APPEND pages ${output})
endforeach()
add_custom_target(manual ALL DEPENDS ${pages})
install(FILES ${pages} DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/screenshots DESTINATION . FILES_MATCHING
        PATTERN "*.png")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME IrqPanel)
set(CPACK_PACKAGE_VENDOR IrqPanel)
set(CPACK_PACKAGE_FILE_NAME IrqPanel-${PROJECT_VERSION}-win32)
# Run on the staged files of every folder, whichever CMakeLists installed them.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripPackage.cmake)
set(CPACK_IRQPANEL_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_IRQPANEL_DEBUG_FILE_NAME IrqPanel-${PROJECT_VERSION}-win32-debug)
include(CPack)
