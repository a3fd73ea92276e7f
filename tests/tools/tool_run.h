// Runs the real brask-tool as a game author would, through the shell: `arguments` as written, so
// that they may redirect standard error (by default it is kept apart, in `err`).
#pragma once

#include <string>

#include "tests/support/child_process.h"

namespace brask::test {

using ToolRun = CommandRun;

inline ToolRun runBraskTool(const std::string& arguments) { return runCommand(std::string(BRASK_TOOL) + " " + arguments); }

}  // namespace brask::test
