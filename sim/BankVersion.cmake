# bank_version_resource(TARGET WHAT): gives a Windows binary of the simulated card bank its
# version resource, described as "Simulated card bank of IrqPanel: WHAT".
function(bank_version_resource target what)
  set(bankDescription "Simulated card bank of IrqPanel: ${what}")
  set(bankName ${target})
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "EXECUTABLE")
    set(bankFile ${target}.exe)
    set(bankFileType VFT_APP)
  else()
    set(bankFile ${target}.dll)
    set(bankFileType VFT_DLL)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/sim/BankVersion.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
endfunction()
