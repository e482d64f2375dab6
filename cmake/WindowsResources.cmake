# SPDX-License-Identifier: GPL-3.0-or-later
# Icons and version information in the Windows programs. The icons are rendered from the SVG
# drawings of desktop/icons by rsvg-convert and packed into .ico files by ImageMagick.
find_program(KIT_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(KIT_IMAGEMAGICK NAMES convert REQUIRED)

function(kit_windows_icon name svg out_var)
  set(ico ${CMAKE_BINARY_DIR}/windows/${name}.ico)
  set(pngs)
  set(commands)
  foreach(size 16 20 24 32 40 48 64 128 256)
    set(png ${CMAKE_BINARY_DIR}/windows/${name}-${size}.png)
    list(APPEND pngs ${png})
    list(APPEND commands COMMAND ${KIT_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg})
  endforeach()
  add_custom_command(OUTPUT ${ico}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows
    ${commands}
    COMMAND ${KIT_IMAGEMAGICK} ${pngs} ${ico}
    DEPENDS ${svg}
    COMMENT "Rendering ${name}.ico"
    VERBATIM)
  set(${out_var} ${ico} PARENT_SCOPE)
endfunction()

# kit_windows_resources(TARGET DESCRIPTION ICON_SVG [DOCUMENT_ICON_SVG]), in the directory of
# TARGET.
function(kit_windows_resources target description svg)
  set(KIT_RC_NAME ${target})
  set(KIT_RC_FILE ${target}.exe)
  set(KIT_RC_DESCRIPTION ${description})
  kit_windows_icon(${target} ${svg} ico)
  set(KIT_RC_ICON ${ico})
  set(KIT_RC_SECOND_ICON "")
  set(depends ${ico})
  if(ARGC GREATER 3)
    kit_windows_icon(${target}-document ${ARGV3} document_ico)
    set(KIT_RC_SECOND_ICON "IDI_ICON2 ICON \"${document_ico}\"")
    list(APPEND depends ${document_ico})
  endif()
  set(rc ${CMAKE_BINARY_DIR}/windows/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/desktop/windows/program.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${depends}")
  # The icons as sources too, so that the target's own directory builds them before the .rc.
  target_sources(${target} PRIVATE ${rc} ${depends})
endfunction()
