# Packs the download: NAME/x64 and NAME/x86, each with Tavrin.scr and Tavrin.fs1, and the notes
# NAME/INSTALL.txt and NAME/INSTALL.ja.txt (from NOTES_DIR). The other architecture's build is
# taken when it has been built. With SETUP set (the x64 build), also the setup program, made by
# MAKENSIS from NSIS_SCRIPT with this build's files.
file(REMOVE_RECURSE ${STAGE})
set(root ${STAGE}/${NAME})
file(MAKE_DIRECTORY ${root})
file(COPY ${NOTES_DIR}/INSTALL.txt ${NOTES_DIR}/INSTALL.ja.txt DESTINATION ${root})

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

if(NOT SETUP)
  return()
endif()
if(NOT MAKENSIS)
  message(FATAL_ERROR "No makensis for ${SETUP}: install the Debian package nsis (scripts/install-deps.sh)")
endif()
file(REMOVE ${SETUP})
get_filename_component(build_dir ${THIS_SCR} DIRECTORY)
execute_process(COMMAND ${MAKENSIS} -V2 -DVERSION=${VERSION} -DBUILD_DIR=${build_dir}
                        -DNOTES_DIR=${NOTES_DIR} -DOUTFILE=${SETUP} ${NSIS_SCRIPT}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "makensis could not write ${SETUP}")
endif()
message(STATUS "Wrote ${SETUP}")
