// The program's command line: `brask [DIR | ZIP]`, `brask --help`, `brask --version`. Plain values in and
// out: nothing here reads the file system or writes anything, so that main acts on the result and
// tests call these with plain strings. Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brask {

// The status of a command line the program refuses (an unknown option, more than one castle, a
// castle folder or zip that is not there).
inline constexpr int commandLineRefused = 2;

struct CommandLine {
    enum class Action { play, showHelp, showVersion, refuse };
    Action action = Action::play;
    // play: the castle's folder or zip as given, without trailing separators ("/" stays "/");
    // empty for the castle beside the executable.
    std::string castleDir;
    // refuse: one line saying why, without the program's name or a newline.
    std::string complaint;
};

// `arguments` are those after the program's own name, in order. "--" ends the options, so that a
// castle's name may start with "-". The first of --help (-h) and --version (-V) decides, unless an
// unknown option or a second castle comes before it.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The text of --help, lines ending in "\n".
std::string helpText();

// The line of --version, without its newline: "brask 1.0.0".
std::string versionLine();

// The window title for a castle played from `folder`, an absolute path of a folder or a zip: its
// last name ("/games/dungeon/" gives "dungeon"), after "." and ".." are resolved by name, without
// a ".zip" ending in any case ("/games/Dark Tower.zip" gives "Dark Tower"). Empty when the folder
// has no name of its own (the root), so that the window takes the program's name.
std::string castleTitle(std::string_view folder);

}  // namespace brask
