// `brask CASTLE.zip` as a player runs it: the real brask on a real X server with its audio on (SDL's
// disk driver) plays the sample castle from a zip made by `zip` exactly as from its folder, title and
// walk frame for frame; and every zip the page refuses, with the rest a stranger could send, ends
// the desktop game with one line and status 1 before any window.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"
#include "tests/x11/xvfb_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using brask::test::Capture;
using brask::test::ChildProcess;
using brask::test::OutputFiles;
using brask::test::TempDir;
using brask::test::XServer;
using brask::test::ZipEntry;
using brask::test::ZipWriter;

const fs::path sampleCastle = fs::path(BRASK_SOURCE_DIR) / "data";

bool samePixels(const Capture& a, const Capture& b) { return a.width == b.width && a.height == b.height && a.pixels == b.pixels; }

bool oneColour(const Capture& c) {
    return std::all_of(c.pixels.begin(), c.pixels.end(), [&](std::uint32_t p) { return p == c.pixels.front(); });
}

// The window's picture once something is drawn and it has stopped changing (and, when given,
// differs from `before`).
Capture settledFrame(const XServer& server, ::Window window, const Capture* before = nullptr) {
    Capture last = server.captureAll(window);
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(300ms);
        Capture now = server.captureAll(window);
        if (samePixels(now, last) && !oneColour(now) && (before == nullptr || !samePixels(now, *before))) return now;
        last = std::move(now);
    }
    return last;
}

struct Played {
    Capture title;
    Capture gate;      // the first frame of a game
    Capture corridor;  // one step north
    std::size_t loudestSample = 0;
    int status = -1;
    std::string output;
};

// Plays `castle` (a folder or a zip) with brask: the title, a new game and one step, then Escape.
Played play(const TempDir& work, const std::string& castle, const std::string& windowTitle) {
    Played played;
    auto server = XServer::startXvfb({.width = 640, .height = 480, .depth = 24, .extraArgs = {}});
    const fs::path heard = work.path() / "heard.raw";
    fs::remove(heard);
    ChildProcess game(BRASK_BINARY, {castle},
                      {"DISPLAY=" + server->displayName(), "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + heard.string()},
                      OutputFiles{work.path()});
    const ::Window window = server->findWindow(windowTitle, 20s);
    EXPECT_NE(window, 0u) << "no window titled " << windowTitle;
    if (window != 0) {
        played.title = settledFrame(*server, window);
        server->focus(window);
        server->pressKey(XK_space);
        played.gate = settledFrame(*server, window, &played.title);
        server->pressKey(XK_Up);
        played.corridor = settledFrame(*server, window, &played.gate);
        server->pressKey(XK_Escape);
    }
    const brask::test::ChildEnd end = game.waitForEnd(20s);
    played.status = end.ended ? end.exitStatus : -1;
    played.output = game.output();
    const std::string samples = brask::test::readFile(heard);
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(samples[i]) |
                                                      static_cast<unsigned char>(samples[i + 1]) << 8);
        played.loudestSample = std::max<std::size_t>(played.loudestSample, static_cast<std::size_t>(std::abs(sample)));
    }
    return played;
}

// The zip the README tells authors to make: `zip -r - game.txt img sfx` in the castle's folder.
TEST(CastleZipEndToEnd, PlaysTheSampleCastleFromAZipAsFromItsFolder) {
    TempDir work;
    const fs::path zip = work.path() / "Castle Brask.zip";
    const brask::test::CommandRun made =
        brask::test::runCommand("cd '" + sampleCastle.string() + "' && zip -q -r - game.txt img sfx > '" + zip.string() + "'");
    ASSERT_EQ(made.status, 0) << made.err;

    const Played fromFolder = play(work, sampleCastle.string(), "data");
    const Played fromZip = play(work, zip.string(), "Castle Brask");
    ASSERT_FALSE(fromZip.title.pixels.empty());
    EXPECT_EQ(fromZip.status, 0) << fromZip.output;
    EXPECT_EQ(fromFolder.status, 0) << fromFolder.output;
    EXPECT_TRUE(samePixels(fromZip.title, fromFolder.title)) << "the title";
    EXPECT_TRUE(samePixels(fromZip.gate, fromFolder.gate)) << "the gate, the first frame of a game";
    EXPECT_TRUE(samePixels(fromZip.corridor, fromFolder.corridor)) << "one step north";
    EXPECT_FALSE(samePixels(fromZip.gate, fromZip.corridor)) << "the step moved nothing";
    // The tune is the zip's own file, held in memory: it sounds.
    EXPECT_GT(fromZip.loudestSample, 1000u) << "the tune from the zip is silent";
    EXPECT_GT(fromFolder.loudestSample, 1000u);
    if (::testing::Test::HasFailure()) {
        XServer::saveScreenshot(fromZip.gate, (fs::path(SCREENSHOT_DIR) / "zip-gate.png").string());
        XServer::saveScreenshot(fromFolder.gate, (fs::path(SCREENSHOT_DIR) / "folder-gate.png").string());
    }
}

// The sample castle's files as zip entries (stored), leaving out `without`.
std::vector<ZipEntry> sampleEntries(const std::string& without = "") {
    std::vector<ZipEntry> entries;
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(sampleCastle)) {
        const std::string name = fs::relative(file.path(), sampleCastle).generic_string();
        if (file.is_regular_file() && name != without) entries.push_back({name, brask::test::readFile(file.path())});
    }
    return entries;
}

// A raw deflate stream of `bytes` zeros, made by Python's zlib: a few hundred kilobytes that unpack
// to hundreds of megabytes.
std::string deflatedZeros(const TempDir& work, std::size_t bytes) {
    const fs::path out = work.path() / "zeros.deflate";
    const brask::test::CommandRun run = brask::test::runCommand(
        std::string(BRASK_PYTHON) + " -c 'import sys, zlib; c = zlib.compressobj(9, zlib.DEFLATED, -15); "
        "open(sys.argv[1], \"wb\").write(c.compress(bytes(" + std::to_string(bytes) + ")) + c.flush())' '" + out.string() + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    return brask::test::readFile(out);
}

struct HostileZip {
    const char* what;
    // Writes the zip at `zip`; `work` holds anything else it needs.
    std::function<void(const TempDir& work, const fs::path& zip)> make;
    // The one line on standard output; "ZIP" stands for the zip's path as given.
    std::string line;
};

void writeZip(const fs::path& path, const std::vector<ZipEntry>& entries) {
    brask::test::writeFile(path, [&] {
        const std::vector<std::uint8_t> zip = ZipWriter::write(entries);
        return std::string(zip.begin(), zip.end());
    }());
}

const HostileZip hostileZips[] = {
    // The page's own cases.
    {"a bomb: 256 MB of zeros said to be 1000 bytes",
     [](const TempDir& work, const fs::path& zip) {
         writeZip(zip, {{"game.txt", deflatedZeros(work, 256u << 20), 8, 0, 1000}});
     },
     "ZIP: game.txt in this zip unpacks to more than the zip says (1000 bytes): refused."},
    {"large entries that together pass the total",
     [](const TempDir&, const fs::path& zip) {
         std::vector<ZipEntry> entries;
         for (int i = 0; i < 9; ++i) entries.push_back({"img/" + std::to_string(i) + "_1_n.bmp", "", 8, 0, 60 << 20, 0});
         writeZip(zip, entries);
     },
     "ZIP: This zip's castle files unpack to more than 512 MB."},
    {"a ../ name", [](const TempDir&, const fs::path& zip) { writeZip(zip, {{"../game.txt", "x"}}); },
     "ZIP: This zip names a file outside its own folder (\"../game.txt\"); it was not opened."},
    {"a truncated zip",
     [](const TempDir&, const fs::path& zip) {
         const std::vector<std::uint8_t> whole = ZipWriter::write(sampleEntries());
         brask::test::writeFile(zip, std::string(whole.begin(), whole.begin() + 100000));
     },
     "ZIP: This is not a zip file (no zip directory at its end)."},
    {"a 6 GB claimed entry",
     [](const TempDir&, const fs::path& zip) { writeZip(zip, {{"img/1_1_n.bmp", "x", 8, 0, 0xFFFFFFFF, 0xFFFFFFFF}}); },
     "ZIP: img/1_1_n.bmp in this zip is larger than 4 GB; a castle file may be 64 MB."},
    {"a text file, no zip", [](const TempDir&, const fs::path& zip) { brask::test::writeFile(zip, "Just notes.\n"); },
     "ZIP: This is not a zip file (no zip directory at its end)."},
    {"no game.txt", [](const TempDir&, const fs::path& zip) { writeZip(zip, sampleEntries("game.txt")); },
     "Can't locate game file!"},
    // Names, counts and sizes.
    {"an absolute name", [](const TempDir&, const fs::path& zip) { writeZip(zip, {{"/etc/game.txt", "x"}}); },
     "ZIP: This zip names a file outside its own folder (\"/etc/game.txt\"); it was not opened."},
    {"a backslashed name", [](const TempDir&, const fs::path& zip) { writeZip(zip, {{"img\\..\\..\\game.txt", "x"}}); },
     "ZIP: This zip names a file outside its own folder (\"img\\..\\..\\game.txt\"); it was not opened."},
    {"too many entries",
     [](const TempDir&, const fs::path& zip) {
         std::vector<ZipEntry> entries;
         for (int i = 0; i < 4097; ++i) entries.push_back({"f" + std::to_string(i), ""});
         writeZip(zip, entries);
     },
     "ZIP: This zip lists 4097 files; a castle zip may hold 4096."},
    {"a picture past its own limit",
     [](const TempDir&, const fs::path& zip) { writeZip(zip, {{"img/1_1_n.bmp", "", 8, 0, (64 << 20) + 1, 10}}); },
     "ZIP: img/1_1_n.bmp in this zip unpacks to 67108865 bytes; a castle file of its kind may be 64 MB."},
    {"a zip larger than 512 MB (not read at all)",
     [](const TempDir&, const fs::path& zip) {
         brask::test::writeFile(zip, "");
         fs::resize_file(zip, (512u << 20) + 1);
     },
     "ZIP: This zip is larger than 512 MB; a castle is far smaller."},
    {"a FIFO named like a zip (never waited on)",
     [](const TempDir&, const fs::path& zip) { ASSERT_EQ(::mkfifo(zip.c_str(), 0600), 0); },
     "ZIP: This zip cannot be opened."},
    // Contents.
    {"a picture that fails its check sum",
     [](const TempDir&, const fs::path& zip) {
         std::vector<ZipEntry> entries = sampleEntries();
         for (ZipEntry& e : entries) {
             if (e.name == "img/kestrand.bmp") e.claimedCrc = 0;
         }
         writeZip(zip, entries);
     },
     "ZIP: This zip is damaged (img/kestrand.bmp fails its check sum)."},
    {"a view picture missing",
     [](const TempDir&, const fs::path& zip) { writeZip(zip, sampleEntries("img/7_2_n.bmp")); },
     "ZIP/img/7_2_n.bmp not found!"},
};

// Without a display: each ends before any window would be tried (one would fail with another line).
TEST(CastleZipEndToEnd, HostileZipsEndWithOneLineAndStatusOne) {
    for (const HostileZip& c : hostileZips) {
        TempDir work;
        const fs::path zip = work.path() / "castle.zip";
        c.make(work, zip);
        TempDir outputs;
        ChildProcess game(BRASK_BINARY, {zip.string()}, {"DISPLAY", "SDL_AUDIODRIVER=dummy"}, OutputFiles{outputs.path()});
        const brask::test::ChildEnd end = game.waitForEnd(20s);
        ASSERT_TRUE(end.ended) << c.what << ": still running";
        EXPECT_EQ(end.exitStatus, 1) << c.what;
        std::string expected = c.line;
        if (expected.rfind("ZIP", 0) == 0) expected.replace(0, 3, zip.string());
        EXPECT_EQ(game.output(), expected + "\n") << c.what;
        EXPECT_EQ(game.errorOutput(), "") << c.what;
    }
}

}  // namespace
