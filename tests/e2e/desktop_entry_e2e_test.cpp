// The menu entry the Debian package installs (packaging/brask.desktop), opened on a castle zip the way
// a file manager opens a file with it: GLib's launcher expands the entry's Exec line for the zip, and
// the real brask plays the castle in it.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/castle.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/x11/xvfb_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using brask::test::TempDir;
using brask::test::XServer;

constexpr std::uint32_t titleColour = 0x2050A0;
constexpr std::uint32_t viewColour = 0x50A020;

// Launches the entry found as a desktop finds it (by its id on XDG_DATA_DIRS) for one file, as a
// file manager's "Open With" does, and prints the started program's process id.
constexpr const char* launch = R"PY(
import sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib
app = Gio.DesktopAppInfo.new("brask.desktop")
if app is None:
    raise SystemExit("no entry")
if "application/zip" not in app.get_supported_types():
    raise SystemExit("the entry does not take zips: %s" % app.get_supported_types())
# GLib adds a file to an Exec line without a field code; other launchers need the %f.
if not app.get_commandline().endswith(" %f"):
    raise SystemExit("the Exec line takes no file: %s" % app.get_commandline())
pids = []
app.launch_uris_as_manager([Gio.File.new_for_path(sys.argv[1]).get_uri()], None,
                           GLib.SpawnFlags.SEARCH_PATH | GLib.SpawnFlags.DO_NOT_REAP_CHILD,
                           None, None, lambda _app, pid, *rest: pids.append(pid), None)
print(pids[0])
)PY";

bool running(int pid) {
    const std::string stat = brask::test::readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && stat.substr(end + 2, 1) != "Z";
}

TEST(DesktopEntryEndToEnd, OpensACastleZipGivenToIt) {
    TempDir work;
    // The entry as installed, pointing at the program under test.
    std::string entry = brask::test::readFile(fs::path(BRASK_SOURCE_DIR) / "packaging/brask.desktop");
    for (std::size_t at; (at = entry.find("/usr/games/brask")) != std::string::npos;) entry.replace(at, 16, BRASK_BINARY);
    work.write("share/applications/brask.desktop", entry);
    work.write("launch.py", launch);

    const fs::path castle = work.path() / "castle";
    brask::test::writeFile(castle / "game.txt", brask::test::oneCellGameText());
    brask::test::writeViews(castle, brask::test::oneCellColumn, brask::test::oneCellRow,
                            {viewColour, viewColour, viewColour, viewColour});
    brask::test::writeSolidPicture(castle, "img/kestrand.bmp", titleColour);
    const fs::path zip = work.path() / "The Sunken Keep.zip";
    const brask::test::CommandRun zipped =
        brask::test::runCommand("cd '" + castle.string() + "' && zip -q -r '" + zip.string() + "' game.txt img");
    ASSERT_EQ(zipped.status, 0) << zipped.err;

    auto server = XServer::startXvfb({.width = 640, .height = 480, .depth = 24, .extraArgs = {}});
    // The launcher's output (and the game's, which inherits it) goes to a file: a pipe would stay
    // open as long as the game runs.
    const fs::path launched = work.path() / "launched.txt";
    const brask::test::CommandRun run = brask::test::runCommand(
        "XDG_DATA_DIRS='" + (work.path() / "share").string() + "' DISPLAY=" + server->displayName() +
        " SDL_AUDIODRIVER=dummy " + BRASK_PYTHON + " '" + (work.path() / "launch.py").string() + "' '" + zip.string() +
        "' > '" + launched.string() + "' 2>&1");
    const std::string said = brask::test::readFile(launched);
    ASSERT_EQ(run.status, 0) << said;
    const int pid = std::stoi(said);

    const ::Window window = server->findWindow("The Sunken Keep", 20s);
    ASSERT_NE(window, 0u) << "no window named after the zip: " << brask::test::readFile(launched);
    EXPECT_TRUE(server->waitForPixel(window, 300, 300, titleColour, 10s)) << "the zip's title picture";
    server->focus(window);
    server->pressKey(XK_space);
    EXPECT_TRUE(server->waitForPixel(window, 320, 200, viewColour, 10s)) << "the zip's view";
    server->pressKey(XK_Escape);
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (running(pid) && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(running(pid)) << "Escape did not end the game";
    if (running(pid)) ::kill(pid, SIGKILL);
}

}  // namespace
