#pragma once
// The built-in parameter file: the same bytes as the shipped Tavrin.fs1, compiled into the
// program. The show falls back on it when the file beside the executable cannot serve, and
// tavrin-render uses it unless told otherwise.
//
// The definition is generated at build time from the built Tavrin.fs1 (library
// tavrin_builtin_params); link that library into every program that calls this or LoadParamFile.
#include <cstdint>
#include <span>

namespace tavrin {

std::span<const uint8_t> BuiltinParamFile();

}  // namespace tavrin
