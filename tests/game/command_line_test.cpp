// The command line as plain values: what each set of arguments asks for, and the window title a
// castle's folder gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/command_line.h"

namespace brask {
namespace {

using Action = CommandLine::Action;

struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::string castleDir;  // play
    std::string complaint;  // refuse: the start of the line
};

const Case cases[] = {
    {{}, Action::play, "", ""},
    {{"castles/dungeon"}, Action::play, "castles/dungeon", ""},
    {{"castles/dungeon///"}, Action::play, "castles/dungeon", ""},
    {{"/"}, Action::play, "/", ""},  // a root keeps its separator: without it, it names no folder
    {{"."}, Action::play, ".", ""},
    {{"-"}, Action::play, "-", ""},  // a lone "-" is a name, as for most programs
    {{"--", "-odd"}, Action::play, "-odd", ""},
    {{"--", "--help"}, Action::play, "--help", ""},
    {{"--help"}, Action::showHelp, "", ""},
    {{"-h"}, Action::showHelp, "", ""},
    {{"--version"}, Action::showVersion, "", ""},
    {{"-V"}, Action::showVersion, "", ""},
    {{"dungeon", "--help"}, Action::showHelp, "", ""},
    {{"--version", "--bogus"}, Action::showVersion, "", ""},  // the first that decides wins
    {{"--bogus"}, Action::refuse, "", "unknown option --bogus"},
    {{"--bogus", "--help"}, Action::refuse, "", "unknown option --bogus"},
    {{"-v"}, Action::refuse, "", "unknown option -v"},
    {{"--help=all"}, Action::refuse, "", "unknown option --help=all"},
    {{"one", "two"}, Action::refuse, "", "one castle at most, but two follows one"},
    {{"one", "two", "--help"}, Action::refuse, "", "one castle at most"},
    {{"castle.zip", "castle"}, Action::refuse, "", "one castle at most, but castle follows castle.zip"},
    {{"castles/Dark Tower.zip"}, Action::play, "castles/Dark Tower.zip", ""},
    {{""}, Action::refuse, "", "an empty castle name"},
};

TEST(CommandLine, EachArgumentListAsksForOneThing) {
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += "[" + a + "] ";
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action) << shown;
        EXPECT_EQ(line.castleDir, c.castleDir) << shown;
        if (c.action == Action::refuse) {
            EXPECT_EQ(line.complaint.rfind(c.complaint, 0), 0u) << shown << "gave: " << line.complaint;
            EXPECT_NE(line.complaint.find("brask --help"), std::string::npos) << "the way on: " << line.complaint;
            EXPECT_EQ(line.complaint.find('\n'), std::string::npos) << "one line: " << line.complaint;
        } else {
            EXPECT_EQ(line.complaint, "") << shown;
        }
    }
}

TEST(CommandLine, VersionIsTheBuildsOwn) {
    EXPECT_EQ(versionLine(), std::string("brask ") + PROJECT_VERSION);
}

TEST(CommandLine, HelpNamesTheFolderOrZipArgumentAndBothOptions) {
    const std::string help = helpText();
    EXPECT_EQ(help.rfind("Usage: brask [DIR | ZIP]\n", 0), 0u) << help;
    EXPECT_NE(help.find("--help"), std::string::npos);
    EXPECT_NE(help.find("--version"), std::string::npos);
    EXPECT_EQ(help.back(), '\n');
}

TEST(CastleTitle, TheFoldersOrZipsOwnName) {
    const struct {
        const char* folder;
        const char* title;
    } titles[] = {
        {"/home/me/castles/dungeon", "dungeon"},
        {"/home/me/castles/dungeon/", "dungeon"},
        {"/home/me/castles/Dark Tower", "Dark Tower"},
        {"/home/me/castles/dungeon/.", "dungeon"},
        {"/home/me/castles/dungeon/img/..", "dungeon"},
        {"/home/me/castles/v1.2", "v1.2"},  // a folder's dot is part of its name
        {"/home/me/castles/dungeon/./", "dungeon"},
        {"/", ""},  // no name of its own: the window takes the program's name
        {"/..", ""},
        {"/home/me/castles/Dark Tower.zip", "Dark Tower"},  // a zip: its name without the ending
        {"/home/me/Downloads/CASTLE.ZIP", "CASTLE"},
        {"/home/me/castles/tower.zip/", "tower"},
        {"/home/me/castles/.zip", ".zip"},  // nothing before the ending: the name as it is
        {"/home/me/castles/tower.zip.bak", "tower.zip.bak"},
    };
    for (const auto& t : titles) EXPECT_EQ(castleTitle(t.folder), t.title) << t.folder;
}

}  // namespace
}  // namespace brask
