# Packs the download: NAME/x64 and NAME/x86, each with Tavrin.scr and Tavrin.fs1, and
# NAME/INSTALL.txt. The other architecture's build is taken when it has been built.
file(REMOVE_RECURSE ${STAGE})
set(root ${STAGE}/${NAME})
file(MAKE_DIRECTORY ${root})
file(COPY ${INSTALL_TEXT} DESTINATION ${root})

if(NOT EXISTS ${PARAM_FILE})
  message(FATAL_ERROR "No Tavrin.fs1 beside ${THIS_SCR}: build the native preset (its tavrin-params) first")
endif()

function(add_build arch scr)
  file(MAKE_DIRECTORY ${root}/${arch})
  file(COPY ${scr} DESTINATION ${root}/${arch})
  file(COPY ${PARAM_FILE} DESTINATION ${root}/${arch})
endfunction()

add_build(${THIS_ARCH} ${THIS_SCR})
if(EXISTS ${OTHER_SCR})
  add_build(${OTHER_ARCH} ${OTHER_SCR})
else()
  message(WARNING "No ${OTHER_ARCH} build at ${OTHER_SCR}: the package holds ${THIS_ARCH} only")
endif()

file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${NAME}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Could not write ${ZIP}")
endif()
message(STATUS "Wrote ${ZIP}")
