#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "display/display.h"
#include "game/command_line.h"
#include "game/failure_notice.h"
#include "game/game_flow.h"
#include "game/program_dir.h"
#include "game/standard_streams.h"

namespace {

int refuse(const std::string& complaint) {
    const std::string line = "brask: " + complaint;
    std::fprintf(stderr, "%s\n", line.c_str());
    brask::showFailureNotice(line);
    return brask::commandLineRefused;
}

// The castle in `folder` for this run: its files, and its name on the window.
int playFolder(const std::string& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        // A link loop or a name too long says so; "no folder" would send the player looking.
        if (error && error != std::errc::no_such_file_or_directory) return refuse(folder + ": " + error.message());
        const bool missing = !std::filesystem::exists(folder, error);
        return refuse(missing ? "there is no folder " + folder : folder + " is not a folder");
    }
    brask::chooseCastleDir(folder);
    const auto absolute = std::filesystem::absolute(folder, error);
    if (!error) brask::setWindowTitle(brask::castleTitle(absolute.string()));
    return brask::runGame();
}

}  // namespace

int main(int argc, char** argv) {
    brask::openClosedStandardStreams();
    const brask::CommandLine line = brask::parseCommandLine(std::vector<std::string>(argv + (argc > 0), argv + argc));
    switch (line.action) {
        case brask::CommandLine::Action::showHelp:
            std::fputs(brask::helpText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case brask::CommandLine::Action::showVersion:
            std::printf("%s\n", brask::versionLine().c_str());
            return std::fflush(stdout) == 0 ? 0 : 1;
        case brask::CommandLine::Action::refuse:
            return refuse(line.complaint);
        case brask::CommandLine::Action::play:
            break;
    }
    return line.castleDir.empty() ? brask::runGame() : playFolder(line.castleDir);
}
