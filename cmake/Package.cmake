# The Windows package (cpack, or the "package" target): a zip with the two programs at its top
# and the simulated card bank with its cardctl in a folder of its own, sim/, so that it never
# shadows the maker's libraries unless a user puts it in their place.

install(TARGETS IrqPanel Setup RUNTIME DESTINATION .)
install(FILES $<TARGET_FILE:TALWDM> $<TARGET_FILE:KEVRA32> $<TARGET_FILE:cardsim>
              $<TARGET_FILE:cardctl> DESTINATION sim)
install(FILES ${PROJECT_SOURCE_DIR}/sim/scenarios/sample.toml DESTINATION sim/scenarios)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME IrqPanel)
set(CPACK_PACKAGE_VENDOR IrqPanel)
set(CPACK_PACKAGE_FILE_NAME IrqPanel-${PROJECT_VERSION}-win32)
include(CPack)
