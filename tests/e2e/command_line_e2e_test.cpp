// The real brask started as a player or a launcher starts it: `brask DIR` with the castle in another
// folder, --help and --version, the command lines it refuses, and standard streams closed at start.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/bmp_writer.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/x11/xvfb_fixture.h"

namespace {

using namespace std::chrono_literals;
using brask::test::ChildProcess;
using brask::test::XServer;
using brask::test::TempDir;

constexpr std::uint32_t titleColour = 0x305070;
constexpr std::uint32_t viewColour = 0x70a040;

// One floor cell, the start, facing north.
const char* const gameText =
    "1,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\n"
    "0,0,0\n";

void writeCastle(const TempDir& root, const std::string& folder) {
    root.write(folder + "/game.txt", gameText);
    for (const char* letter : {"n", "w", "s", "e"}) {
        root.write(folder + "/img/0_0_" + letter + ".bmp", brask::test::solidBmp24(640, 480, viewColour));
    }
    root.write(folder + "/img/kestrand.bmp", brask::test::solidBmp24(640, 480, titleColour));
    root.write(folder + "/img/gameover.bmp", brask::test::solidBmp24(640, 480, 0xFF00FF));
}

struct Ending {
    int status = -1;  // the exit status, or -1000 - the signal, or -1 when it did not end
    std::string output;
    std::string errors;
};

Ending waitForEnd(ChildProcess& program, std::chrono::milliseconds timeout) {
    Ending end;
    std::string line;
    while (program.readLine(line, timeout)) end.output += line + "\n";
    int status = 0;
    if (program.wait(status, timeout)) end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
    end.errors = program.errorOutput();
    return end;
}

// The binary alone in a folder of its own: no castle beside it.
class CommandLineEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::copy_file(BRASK_BINARY, programDir.path() / "brask"); }

    std::string program() const { return (programDir.path() / "brask").string(); }

    TempDir programDir;
    TempDir castles;
};

TEST_F(CommandLineEndToEnd, PlaysTheCastleInTheFolderNamedUnderThatFoldersName) {
    writeCastle(castles, "Dark Tower");
    auto server = XServer::startXvfb({.width = 640, .height = 480, .depth = 24, .extraArgs = {}});
    ChildProcess game(program(), {(castles.path() / "Dark Tower").string() + "/"},
                      {"DISPLAY=" + server->displayName(), "SDL_AUDIODRIVER=dummy"});
    const ::Window window = server->findWindow("Dark Tower", 10s);
    ASSERT_NE(window, 0u) << "no window titled with the castle's folder; stderr: " << game.errorOutput();
    EXPECT_TRUE(server->waitForPixel(window, 300, 300, titleColour, 10s)) << "the castle's own title picture";
    server->focus(window);
    server->pressKey(XK_space);
    EXPECT_TRUE(server->waitForPixel(window, 320, 200, viewColour, 5s)) << "the castle's own view";
    server->pressKey(XK_Escape);
    const Ending end = waitForEnd(game, 10s);
    EXPECT_EQ(end.status, 0) << end.errors;
}

// Each without a display: what they answer comes before any window would be tried.
TEST_F(CommandLineEndToEnd, AnswersHelpAndVersionAndRefusesWhatItCannotPlay) {
    writeCastle(castles, "castle");
    const std::string notAFolder = (castles.path() / "castle/game.txt").string();
    const std::string missing = (castles.path() / "nowhere").string();
    // Names that say more than "no folder": a link that leads to itself, a name past the system's limit.
    const std::string loop = (castles.path() / "loop").string();
    std::filesystem::create_symlink("loop", loop);
    const std::string tooLong = (castles.path() / std::string(300, 'x')).string();
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string output;  // the start of standard output
        std::string error;   // the start of the one line on standard error; empty: none
    } cases[] = {
        {{"--help"}, 0, "Usage: brask [DIR | ZIP]\n", ""},
        {{"--version"}, 0, std::string("brask ") + PROJECT_VERSION + "\n", ""},
        {{"--bogus"}, 2, "", "brask: unknown option --bogus"},
        {{missing}, 2, "", "brask: there is no castle folder or zip " + missing},
        {{loop}, 2, "", "brask: " + loop + ": Too many levels of symbolic links"},
        {{tooLong}, 2, "", "brask: " + tooLong + ": File name too long"},
        {{"one", "two"}, 2, "", "brask: one castle at most"},
        // A file that is no folder is read as a zip: a castle that cannot be played.
        {{notAFolder}, 1, notAFolder + ": This is not a zip file (no zip directory at its end).\n", ""},
    };
    for (const auto& c : cases) {
        ChildProcess run(program(), c.arguments, {"DISPLAY", "SDL_AUDIODRIVER=dummy"});
        const Ending end = waitForEnd(run, 10s);
        const std::string shown = c.arguments.front();
        EXPECT_EQ(end.status, c.status) << shown << "; stderr: " << end.errors;
        EXPECT_EQ(end.output.rfind(c.output, 0), 0u) << shown << " wrote: " << end.output;
        if (c.output.empty()) {
            EXPECT_EQ(end.output, "") << shown;
        }
        if (c.error.empty()) {
            EXPECT_EQ(end.errors, "") << shown;
        } else {
            EXPECT_EQ(end.errors.rfind(c.error, 0), 0u) << shown << " said: " << end.errors;
            EXPECT_EQ(std::count(end.errors.begin(), end.errors.end(), '\n'), 1) << shown << " said: " << end.errors;
        }
    }
    // The version line ends there: the version itself, nothing more.
    ChildProcess version(program(), {"--version"}, {"DISPLAY"});
    EXPECT_EQ(waitForEnd(version, 10s).output, std::string("brask ") + PROJECT_VERSION + "\n");
}

// A castle file that is there but does not open keeps the game's own line and adds the system's
// reason on standard error; a file that is simply missing gets the game's line alone. All before
// any window: no display is needed.
TEST_F(CommandLineEndToEnd, SaysWhyAFileThatIsThereDoesNotOpen) {
    const std::string picture = "img/0_0_w.bmp";
    const struct {
        const char* what;
        void (*spoil)(const std::filesystem::path& castle, const std::string& picture);
        std::string output;  // after the castle's folder
        std::string reason;  // the line on standard error after "brask: " and the file; empty: none
    } cases[] = {
        {"game.txt a folder",
         [](const std::filesystem::path& c, const std::string&) {
             std::filesystem::remove(c / "game.txt");
             std::filesystem::create_directory(c / "game.txt");
         },
         "", ""},
        {"picture a FIFO",
         [](const std::filesystem::path& c, const std::string& p) {
             std::filesystem::remove(c / p);
             ASSERT_EQ(::mkfifo((c / p).c_str(), 0600), 0);
         },
         "/img/0_0_w.bmp not found!\n", ": not a regular file"},
        {"picture a folder",
         [](const std::filesystem::path& c, const std::string& p) {
             std::filesystem::remove(c / p);
             std::filesystem::create_directory(c / p);
         },
         "/img/0_0_w.bmp not found!\n", ": Is a directory"},
        {"picture missing",
         [](const std::filesystem::path& c, const std::string& p) { std::filesystem::remove(c / p); },
         "/img/0_0_w.bmp not found!\n", ""},
    };
    int made = 0;
    for (const auto& c : cases) {
        const std::string folder = "castle" + std::to_string(made++);
        writeCastle(castles, folder);
        const std::filesystem::path castle = castles.path() / folder;
        c.spoil(castle, picture);
        ChildProcess run(program(), {castle.string()}, {"DISPLAY", "SDL_AUDIODRIVER=dummy"});
        const Ending end = waitForEnd(run, 10s);
        EXPECT_EQ(end.status, 1) << c.what << "; stderr: " << end.errors;
        if (c.output.empty()) {
            EXPECT_EQ(end.output, "Can't locate game file!\n") << c.what;
            EXPECT_EQ(end.errors, "brask: " + (castle / "game.txt").string() + ": Is a directory\n") << c.what;
            continue;
        }
        EXPECT_EQ(end.output, castle.string() + c.output) << c.what;
        const std::string reasonStart = "brask: " + (castle / picture).string() + ": ";
        if (c.reason.empty()) {
            EXPECT_EQ(end.errors.find(reasonStart), std::string::npos) << c.what << ": " << end.errors;
        } else {
            EXPECT_NE(end.errors.find("brask: " + (castle / picture).string() + c.reason + "\n"), std::string::npos)
                << c.what << ": " << end.errors;
        }
    }
}

// Started with standard streams closed (a launcher, `brask >&- 2>&-`), the game still gets
// /dev/null on them, so nothing it opens (the X connection) takes their numbers: when the display
// goes away the game's last line goes nowhere, and it ends with status 1, not by SIGPIPE from a
// write into the dead connection.
TEST_F(CommandLineEndToEnd, ClosedStandardStreamsAreNeverTheXConnection) {
    writeCastle(castles, "castle");
    const struct {
        const char* redirections;
        std::vector<int> closed;
    } cases[] = {
        {"1>&- 2>&-", {1, 2}},
        {"0<&- 1>&- 2>&-", {0, 1, 2}},
    };
    for (const auto& c : cases) {
        auto server = XServer::startXvfb({.width = 640, .height = 480, .depth = 24, .extraArgs = {}});
        ChildProcess game("/bin/sh", {"-c", std::string("exec \"$0\" \"$1\" ") + c.redirections, program(),
                                      (castles.path() / "castle").string()},
                          {"DISPLAY=" + server->displayName(), "SDL_AUDIODRIVER=dummy"});
        const ::Window window = server->findWindow("castle", 10s);
        ASSERT_NE(window, 0u) << c.redirections;
        ASSERT_TRUE(server->waitForPixel(window, 300, 300, titleColour, 10s)) << c.redirections;
        for (int fd : c.closed) {
            const auto link = std::filesystem::path("/proc") / std::to_string(game.pid()) / "fd" / std::to_string(fd);
            std::error_code error;
            EXPECT_EQ(std::filesystem::read_symlink(link, error), "/dev/null")
                << c.redirections << ": descriptor " << fd << " " << error.message();
        }
        server.reset();  // the display goes away
        int status = 0;
        ASSERT_TRUE(game.wait(status, 10s)) << c.redirections << ": still running without its display";
        EXPECT_TRUE(WIFEXITED(status)) << c.redirections << ": ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.redirections;
    }
}

}  // namespace
