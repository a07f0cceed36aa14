# Turns a file into a C++ source whose function returns the file's bytes:
#
#   cmake -DINPUT=<file> -DOUTPUT=<source.cpp> -DHEADER=<header to include>
#         -DNAMESPACE=<namespace> -DFUNCTION=<name> -P EmbedFile.cmake
#
# The function has the signature std::span<const uint8_t> FUNCTION() and is declared in HEADER.
foreach(var INPUT OUTPUT HEADER NAMESPACE FUNCTION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedFile.cmake: ${var} is not set")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
# Sixteen bytes to a line, then each byte as 0x.., (CMake's regular expressions have no {n}).
string(REPEAT "[0-9a-f]" 32 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\n" bytes "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
get_filename_component(input_name "${INPUT}" NAME)

# A trailing 0 keeps the array non-empty for an empty file; the span leaves it out.
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${input_name} by cmake/EmbedFile.cmake. Do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE} {

namespace {
alignas(8) constexpr uint8_t kEmbeddedBytes[] = {
${bytes}0};
}  // namespace

std::span<const uint8_t> ${FUNCTION}() { return {kEmbeddedBytes, ${size}}; }

}  // namespace ${NAMESPACE}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
