# Tests that are shell scripts, one test per script.
#
#   tavrin_add_script_tests(<prefix> <environment-variable> <result-variable>)
#       makes every *_test.sh of the calling folder the test <prefix>_<name> (<name>_test.sh, run
#       with bash) with the environment held in the list <environment-variable>, and puts the
#       tests' names in <result-variable> for the caller's further properties.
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
