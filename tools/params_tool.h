#pragma once
// The commands of tavrin-params, for its two programs: tavrin-params itself, and the build's
// tavrin-params-bootstrap, which makes the built-in parameters and so has to go without them.
#include <cstdint>
#include <optional>
#include <span>

namespace tavrin {

// Runs tavrin-params with its command line. `builtinFile` is the built-in parameter file, the
// starting point of import-palette into a file that does not exist yet (refused without it).
// Returns the exit status.
int RunParamsTool(int argc, char** argv, std::optional<std::span<const uint8_t>> builtinFile);

}  // namespace tavrin
