// brask-tool check DIR: the castle's lint, in the form compilers use, so that editors can jump to
// each line. Exit status 0 clean, 1 when a warning was given, 2 when DIR cannot be read.
#include <cstdio>

#include "files/files.h"
#include "game/castle_layout.h"
#include "tools/check/castle_check.h"
#include "tools/commands.h"

namespace brask::tool {

namespace {

std::string plural(std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

int runCheck(const Args& args) {
    if (args.size() != 1) {
        std::fprintf(stderr,
                     "usage: brask-tool check DIR\n"
                     "  reads DIR/%s as the game does and warns about what the game accepts\n"
                     "  silently: unreachable spots, triggers no key gives, missing pictures and sounds\n",
                     std::string(layout::gameFileName).c_str());
        return 2;
    }
    check::Report report = check::checkCastle(args[0]);
    if (!report.readable) {
        const std::string gameFile = args[0] + "/" + std::string(layout::gameFileName);
        std::fprintf(stderr, "%s: error: cannot be read: %s\n", gameFile.c_str(),
                     files::whyCannotOpen(gameFile).reason.c_str());
        return 2;
    }
    check::orderForReading(report.warnings);
    for (const check::Warning& warning : report.warnings) std::puts(check::formatWarning(warning).c_str());
    std::printf("%s: %s, %s, %s\n", args[0].c_str(), plural(report.walkableCells, "walkable cell").c_str(),
                plural(report.eventSpots, "event spot").c_str(), plural(report.warnings.size(), "warning").c_str());
    return report.warnings.empty() ? 0 : 1;
}

}  // namespace brask::tool
