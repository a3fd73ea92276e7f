// The command line, read in order: options until "--", and at most one castle folder or zip.
#include "game/command_line.h"

#include <filesystem>

#include "game/castle_layout.h"

namespace brask {
namespace {

bool isSeparator(char c) {
    // "/" everywhere, and the system's own separator ("\\" on Windows).
    return c == '/' || c == static_cast<char>(std::filesystem::path::preferred_separator);
}

// "castles/dungeon//" as "castles/dungeon"; a folder that is only a root ("/", "C:\\") as given,
// since without its separator it would name another folder.
std::string withoutTrailingSeparators(const std::string& folder) {
    if (!std::filesystem::path(folder).has_relative_path()) return folder;
    std::size_t end = folder.size();
    while (end > 0 && isSeparator(folder[end - 1])) --end;
    return folder.substr(0, end);
}

// "Dark Tower.zip" and "CASTLE.ZIP" without their ending; a name that is nothing but it stays.
std::string withoutZipEnding(const std::string& name) {
    constexpr std::string_view ending = ".zip";
    if (name.size() <= ending.size()) return name;
    const std::size_t stem = name.size() - ending.size();
    return layout::lowerCased(std::string_view(name).substr(stem)) == ending ? name.substr(0, stem) : name;
}

CommandLine refusal(std::string complaint) {
    return {CommandLine::Action::refuse, {}, std::move(complaint) + " (brask --help shows how to start)"};
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    bool folderGiven = false;
    for (const std::string& argument : arguments) {
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (isOption) {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
                return {CommandLine::Action::showHelp, {}, {}};
            } else if (argument == "--version" || argument == "-V") {
                return {CommandLine::Action::showVersion, {}, {}};
            } else {
                return refusal("unknown option " + argument);
            }
            continue;
        }
        if (folderGiven) return refusal("one castle at most, but " + argument + " follows " + line.castleDir);
        if (argument.empty()) return refusal("an empty castle name");
        line.castleDir = withoutTrailingSeparators(argument);
        folderGiven = true;
    }
    return line;
}

std::string helpText() {
    return "Usage: brask [DIR | ZIP]\n"
           "Plays Castle Brask: the castle in the folder DIR (its game.txt, img/ and sfx/) or in the\n"
           "zip file ZIP (those at its top or in one folder), or without either the castle beside the\n"
           "program.\n"
           "\n"
           "  -h, --help     show this help and end\n"
           "  -V, --version  show the version and end\n"
           "\n"
           "In the game the cursor keys walk and turn, a letter acts where the panel names it,\n"
           "Alt+Enter switches between full screen and a window, and Escape ends the game.\n"
           "Exit status: 0 after Escape, 1 when the castle cannot be played, 2 for a command line\n"
           "it refuses.\n";
}

std::string versionLine() { return std::string("brask ") + BRASK_VERSION; }

std::string castleTitle(std::string_view folder) {
    std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
    // "/games/dungeon/" normalises to itself, and its last name is then empty.
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    const std::string name = path.filename().string();
    return name == "." || name == ".." ? std::string() : withoutZipEnding(name);
}

}  // namespace brask
