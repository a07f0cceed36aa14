#pragma once
// Runs the real tavrin-render in a fresh folder per test, as a user would from a shell.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_folder.h"

namespace tavrin::testing {

class RenderToolTest : public TempFolderTest {
 protected:
  // Exit status of the tool run with `args` (which may redirect its stdout); its stderr lands in
  // err.txt, read back by Err() for a failing assertion's message.
  int Run(const std::string& args) const {
    const std::string command =
        std::string(TAVRIN_BINARY_DIR) + "/tools/tavrin-render " + args + " 2>" + Path("err.txt");
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Err() const { return ReadText(Path("err.txt")); }
};

}  // namespace tavrin::testing
