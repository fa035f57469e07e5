# The programs' icon, drawn by ImageMagick from IrqPanel/win32/IrqPanel.mvg at the sizes Windows
# XP shows (a 256-pixel image would be PNG inside the icon, which XP cannot read).
#   program_icon(TARGET RC_FILE): TARGET's resource file RC_FILE includes the icon as
#   @PROGRAM_ICON@.
find_program(IMAGEMAGICK_CONVERT convert REQUIRED)
set(PROGRAM_ICON ${CMAKE_BINARY_DIR}/icons/IrqPanel.ico)
set(iconSource ${PROJECT_SOURCE_DIR}/IrqPanel/win32/IrqPanel.mvg)
add_custom_command(
  OUTPUT ${PROGRAM_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
  COMMAND ${IMAGEMAGICK_CONVERT} -background none mvg:${iconSource}
          -define icon:auto-resize=48,32,16 ${PROGRAM_ICON}
  DEPENDS ${iconSource}
  COMMENT "Drawing the programs' icon")
add_custom_target(program_icon DEPENDS ${PROGRAM_ICON})

function(program_icon target rcFile)
  set_source_files_properties(${rcFile} PROPERTIES OBJECT_DEPENDS ${PROGRAM_ICON})
  add_dependencies(${target} program_icon)
endfunction()
