# Boost's header-only libraries for a target, in the native and the cross builds alike.
#
#   tavrin_boost_headers(<target>)
#       finds the Debian headers (libboost-dev) and gives <target> an include folder that holds
#       only a link named `boost` to them. The MinGW-w64 compiler must not see /usr/include
#       itself (the host's C library headers would shadow its own), so the link is all it gets.

function(tavrin_boost_headers target)
  find_path(TAVRIN_BOOST_ROOT boost/multiprecision/cpp_bin_float.hpp PATHS /usr/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT TAVRIN_BOOST_ROOT)
    message(FATAL_ERROR "Boost.Multiprecision headers not found (Debian: libboost-dev)")
  endif()
  set(folder ${CMAKE_BINARY_DIR}/boost_headers)
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${TAVRIN_BOOST_ROOT}/boost ${folder}/boost SYMBOLIC)
  target_include_directories(${target} SYSTEM PRIVATE ${folder})
endfunction()
