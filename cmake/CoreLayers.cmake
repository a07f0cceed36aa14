# The core's layers: one static library per folder, linked only downward.
#
#   tavrin_core_layer(<folder> [DEPENDS <folder>...])
#       makes the library tavrin_<folder> from <folder>/*.cpp, linking the named layers.
#   tavrin_check_core_layers()
#       stops the configuration when the layers' links form a circle, and writes
#       ${CMAKE_BINARY_DIR}/core_layers.txt: each folder and every folder it may include from
#       (itself and everything it links, directly or not). tests/layering reads it to check
#       that no core file includes a header of a folder its library does not link.

set_property(GLOBAL PROPERTY TAVRIN_CORE_LAYERS "")

function(tavrin_core_layer folder)
  cmake_parse_arguments(LAYER "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  set(target tavrin_${folder})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    foreach(dependency IN LISTS LAYER_DEPENDS)
      target_link_libraries(${target} PUBLIC tavrin_${dependency})
    endforeach()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    foreach(dependency IN LISTS LAYER_DEPENDS)
      target_link_libraries(${target} INTERFACE tavrin_${dependency})
    endforeach()
  endif()
  set_property(GLOBAL APPEND PROPERTY TAVRIN_CORE_LAYERS ${folder})
  set_property(GLOBAL PROPERTY TAVRIN_LAYER_DEPENDS_${folder} "${LAYER_DEPENDS}")
endfunction()

# Every layer `folder` reaches through its links; a circle back to `start` is an error.
function(_tavrin_layer_closure start folder seen_var)
  set(seen ${${seen_var}})
  get_property(direct GLOBAL PROPERTY TAVRIN_LAYER_DEPENDS_${folder})
  foreach(dependency IN LISTS direct)
    if(dependency STREQUAL start)
      message(FATAL_ERROR "Core layers link in a circle: ${start} reaches itself through ${folder}")
    endif()
    if(NOT dependency IN_LIST seen)
      list(APPEND seen ${dependency})
      _tavrin_layer_closure(${start} ${dependency} seen)
    endif()
  endforeach()
  set(${seen_var} ${seen} PARENT_SCOPE)
endfunction()

function(tavrin_check_core_layers)
  get_property(layers GLOBAL PROPERTY TAVRIN_CORE_LAYERS)
  set(text "")
  foreach(layer IN LISTS layers)
    set(reachable "")
    _tavrin_layer_closure(${layer} ${layer} reachable)
    list(SORT reachable)
    list(JOIN reachable " " allowed)
    string(APPEND text "${layer}: ${allowed}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/core_layers.txt "${text}")
endfunction()
