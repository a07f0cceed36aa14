#pragma once
// Runs the real tavrin-params (and its bootstrap) in a fresh folder per test.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_folder.h"

namespace tavrin {

class ParamsToolTest : public testing::TempFolderTest {
 protected:
  // Runs the tool with `args` (already quoted), stdout to out.txt and stderr to err.txt.
  int Run(const std::string& args, const std::string& tool = TAVRIN_PARAMS_TOOL) const {
    const std::string command = "'" + tool + "' " + args + " >'" + Path("out.txt") + "' 2>'" + Path("err.txt") + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

}  // namespace tavrin
