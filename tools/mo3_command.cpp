// Placeholder until this command lands.
#include <cstdio>
#include "commands.h"
namespace brask::tool {
int runMo3(const Args&) {
    std::fputs("brask-tool: this command is not built yet\n", stderr);
    return 2;
}
}  // namespace brask::tool
