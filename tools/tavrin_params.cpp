// tavrin-params: the parameter file Tavrin.fs1 as JSON and back, and its palette as palette files
// and as a picture. The commands are in params_tool.cpp; `tavrin-params --help` lists them.
#include "image/builtin_params.h"
#include "tools/params_tool.h"

int main(int argc, char** argv) { return tavrin::RunParamsTool(argc, argv, tavrin::BuiltinParamFile()); }
