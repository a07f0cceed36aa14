# Tests that are shell scripts, one test per script.
#
#   tavrin_add_script_tests(<prefix> <environment-variable> <result-variable>)
#       makes every *_test.sh of the calling folder the test <prefix>_<name> (<name>_test.sh, run
#       with bash) with the environment held in the list <environment-variable>, and puts the
#       tests' names in <result-variable> for the caller's further properties.
#
#   tavrin_script_environment(<variable> <NAME=value> ...)
#       sets <variable> to the environment every script test has, TAVRIN_SOURCE_DIR and
#       TAVRIN_TOOLS_DIR (the native tavrin-render, tavrin-params), and then the entries given.
#
#   tavrin_find_programs(<result-variable> <message> <cache-variable> <program> ...)
#       finds each program into its cache variable and sets <result-variable> to whether all of
#       them were found; when any is missing it says <message> (what is off, and how to get them).
function(tavrin_add_script_tests prefix environment result)
  file(GLOB scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.sh)
  set(tests "")
  foreach(script ${scripts})
    get_filename_component(stem ${script} NAME_WE)
    string(REGEX REPLACE "_test$" "" name ${stem})
    add_test(NAME ${prefix}_${name} COMMAND bash ${script})
    set_tests_properties(${prefix}_${name} PROPERTIES ENVIRONMENT "${${environment}}")
    list(APPEND tests ${prefix}_${name})
  endforeach()
  set(${result} ${tests} PARENT_SCOPE)
endfunction()

function(tavrin_find_programs result message)
  set(found TRUE)
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs variable program)
    find_program(${variable} ${program})
    if(NOT ${variable})
      set(found FALSE)
    endif()
  endwhile()
  if(NOT found)
    message(STATUS "${message}")
  endif()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

function(tavrin_script_environment variable)
  set(${variable} TAVRIN_SOURCE_DIR=${CMAKE_SOURCE_DIR} TAVRIN_TOOLS_DIR=${CMAKE_BINARY_DIR}/tools ${ARGN}
      PARENT_SCOPE)
endfunction()
