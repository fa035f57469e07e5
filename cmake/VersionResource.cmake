# version_resource(TARGET PRODUCT DESCRIPTION): gives a Windows binary of ours its version
# resource, so that its properties say what it is and tell it apart from the maker's library of
# the same file name.
function(version_resource target product description)
  set(versionProduct ${product})
  set(versionDescription ${description})
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(versionName ${name})
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "EXECUTABLE")
    set(versionFile ${name}.exe)
    set(versionFileType VFT_APP)
  else()
    set(versionFile ${name}.dll)
    set(versionFileType VFT_DLL)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionResource.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
endfunction()
