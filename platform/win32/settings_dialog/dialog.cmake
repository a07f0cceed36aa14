# Build settings of the settings dialog, included by platform/win32/CMakeLists.txt after the
# Tavrin target exists.

# The web link's address is the cache variable TAVRIN_HOMEPAGE_URL (set beside the Tavrin target,
# passed to the Windows layer as a define). The dialog opens only an http:// or https:// address
# (and checks again before opening it); refuse anything else here already.
if(DEFINED TAVRIN_HOMEPAGE_URL AND NOT TAVRIN_HOMEPAGE_URL MATCHES "^[Hh][Tt][Tt][Pp][Ss]?://[!#-~]+$")
  message(FATAL_ERROR "TAVRIN_HOMEPAGE_URL must be an http:// or https:// address without blanks or quotes: "
                      "'${TAVRIN_HOMEPAGE_URL}'")
endif()

# The 14 scene thumbnails (80 x 60) on the scene buttons, rendered by our own engine with the
# native tavrin-render at build time and kept as RCDATA resources 3100..3113 (BMP files). Without
# the native renderer the buttons show the scene numbers instead.
set(dialog_render_tool ${TAVRIN_HOST_TOOLS}/tavrin-render)
if(TARGET Tavrin AND TAVRIN_HOST_TOOLS AND EXISTS ${dialog_render_tool})
  set(thumbnail_dir ${CMAKE_CURRENT_BINARY_DIR}/dialog_thumbnails)
  file(MAKE_DIRECTORY ${thumbnail_dir})
  set(thumbnail_rc ${thumbnail_dir}/thumbnails.rc)
  set(thumbnail_lines "// Made by the build (platform/win32/settings_dialog/dialog.cmake).\n")
  set(thumbnail_files)
  foreach(scene RANGE 13)
    math(EXPR resource_id "3100 + ${scene}")
    set(bmp ${thumbnail_dir}/scene_${scene}.bmp)
    add_custom_command(
      OUTPUT ${bmp}
      COMMAND ${dialog_render_tool} --size 80x60 --scene ${scene} --bmp ${bmp}
      DEPENDS ${dialog_render_tool}
      COMMENT "Rendering the thumbnail of scene ${scene}"
      VERBATIM)
    list(APPEND thumbnail_files ${bmp})
    string(APPEND thumbnail_lines "${resource_id} RCDATA \"${bmp}\"\n")
  endforeach()
  file(CONFIGURE OUTPUT ${thumbnail_rc} CONTENT "${thumbnail_lines}")
  set_source_files_properties(${thumbnail_rc} PROPERTIES OBJECT_DEPENDS "${thumbnail_files}")
  target_sources(Tavrin PRIVATE ${thumbnail_rc})
else()
  message(STATUS "No native tavrin-render at '${dialog_render_tool}': the scene buttons show numbers")
endif()
