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
#include "game/zip_castle.h"

namespace {

int refuse(const std::string& complaint) {
    const std::string line = "brask: " + complaint;
    std::fprintf(stderr, "%s\n", line.c_str());
    brask::showFailureNotice(line);
    return brask::commandLineRefused;
}

// A castle that cannot be played ends as the game's own start-up failures do: its line, status 1.
int castleFails(const std::string& line) {
    brask::printLine(line);
    brask::showFailureNotice(line);
    return 1;
}

// The castle named on the command line for this run, a folder or a zip: its files, and its name
// on the window.
int playCastle(const std::string& castle) {
    std::error_code error;
    if (std::filesystem::is_directory(castle, error)) {
        brask::chooseCastleDir(castle);
    } else if (error && error != std::errc::no_such_file_or_directory) {
        // A link loop or a name too long says so; "no castle" would send the player looking.
        return refuse(castle + ": " + error.message());
    } else if (!std::filesystem::exists(castle, error)) {
        return refuse("there is no castle folder or zip " + castle);
    } else if (const std::string failure = brask::holdCastleZip(castle); !failure.empty()) {
        return castleFails(castle + ": " + failure);
    }
    const auto absolute = std::filesystem::absolute(castle, error);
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
    return line.castleDir.empty() ? brask::runGame() : playCastle(line.castleDir);
}
