// tavrin-params-bootstrap: tavrin-params without the built-in parameters, which the build makes
// with it (data/CMakeLists.txt). Only import-palette into a new file needs them and says so.
#include "tools/params_tool.h"

int main(int argc, char** argv) { return tavrin::RunParamsTool(argc, argv, std::nullopt); }
