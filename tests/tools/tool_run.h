// Runs the real brask-tool as a game author would, capturing its standard output and exit status.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace brask::testing {

struct ToolRun {
    int status = -1;
    std::string out;
};

// `arguments` go through the shell as written; standard error is dropped unless redirected there.
inline ToolRun runBraskTool(const std::string& arguments) {
    ToolRun run;
    const std::string command = std::string(BRASK_TOOL) + " " + arguments;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

}  // namespace brask::testing
