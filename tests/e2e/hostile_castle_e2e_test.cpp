// Castles made to hurt: the real brask in a game directory whose files are empty, junk, huge,
// cut short, or not files at all. Whatever it holds, the game must end cleanly within seconds:
// with its message and status where there is one, otherwise playing on and quitting on Escape
// with status 0. Peak memory stays near that of a plain castle measured in the same run (nothing
// is sized by a file), and an idle game uses a fraction of one core however its files look.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "tests/support/bmp_writer.h"
#include "tests/e2e/castle_run.h"
#include "tests/support/temp_dir.h"
#include "tests/x11/xvfb_fixture.h"

namespace {

using namespace std::chrono_literals;
using brask::test::XServer;
using brask::testing::CastleEnd;
using brask::testing::CastleRun;
using brask::testing::TempDir;

constexpr std::uint32_t titleColour = 0x406080;
constexpr std::uint32_t viewColour = 0x60A040;
constexpr std::uint32_t black = 0x000000;
constexpr long peakAllowanceKilobytes = 64 * 1024;  // above the plain castle's own peak
constexpr double idleCoreShare = 0.5;               // CPU seconds per second while waiting for keys

// Loading, start-up and the end may each take this long, even under the sanitizers.
constexpr auto loadingLimit = 20s;

// One walkable cell, (2, 3); its north view fires the creak sound and a text on every frame.
std::string gridAndStart(const std::string& start = "2,3,0") {
    std::string game;
    for (int y = 0; y < 8; ++y) game += y == 3 ? "0,0,1,0,0,0\n" : "0,0,0,0,0,0\n";
    return game + start + "\n";
}
const std::string plainEvents = "--\n3,2,n,_,creak\nA small room.^Nothing moves.\n";

void writeFifo(const TempDir& dir, const std::string& name) {
    std::filesystem::create_directories((dir.path() / name).parent_path());
    std::filesystem::remove(dir.path() / name);
    if (::mkfifo((dir.path() / name).c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + name);
}

void writeDirectory(const TempDir& dir, const std::string& name) {
    std::filesystem::remove(dir.path() / name);
    std::filesystem::create_directories(dir.path() / name);
}

void writeLinkLoop(const TempDir& dir, const std::string& name) {
    std::filesystem::remove(dir.path() / name);
    std::filesystem::create_symlink(dir.path() / (name + ".loop"), dir.path() / name);
    std::filesystem::create_symlink(dir.path() / name, dir.path() / (name + ".loop"));
}

// A sparse file of `bytes` zeros: costs no disk, reads as zeros.
void writeSparseZeros(const TempDir& dir, const std::string& name, std::uintmax_t bytes) {
    dir.write(name, "");
    std::filesystem::resize_file(dir.path() / name, bytes);
}

std::string junk(std::size_t bytes, bool withDigits) {
    std::mt19937 random(11);
    std::string text(bytes, '\0');
    for (char& c : text) {
        auto b = static_cast<unsigned char>(random());
        // Without digits (or the characters that start a number) no grid value is non-zero, so
        // the junk names no view picture.
        if (!withDigits && b >= 32 && b < 128) b = static_cast<unsigned char>(b | 0x80);
        c = static_cast<char>(b);
    }
    return text;
}

// A 24-bit BMP header for `width` x `height`, followed by `dataBytes` bytes of grey.
std::string bmpHeaderOnly(std::int32_t width, std::int32_t height, std::size_t dataBytes) {
    std::string file = brask::testing::solidBmp24(1, 1, 0x808080).substr(0, 54);
    auto put32 = [&file](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(2, static_cast<std::uint32_t>(54 + dataBytes));
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    put32(34, 0);
    return file + std::string(dataBytes, '\x80');
}

// What the game must do with the castle.
enum class Ending { playsOn, cannotLocateGameFile, viewPictureNotFound };

struct HostileCase {
    const char* name;
    std::function<void(const TempDir&)> spoil;  // applied to the plain castle
    Ending ending = Ending::playsOn;
    std::optional<std::uint32_t> view = viewColour;  // at (320, 200) after the title, when known
    bool titleShown = true;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

void writePlainCastle(const TempDir& dir) {
    std::filesystem::copy_file(BRASK_BINARY, dir.path() / "brask");
    dir.write("game.txt", gridAndStart() + plainEvents);
    for (const char* letter : {"n", "w", "s", "e"}) {
        dir.write(std::string("img/3_2_") + letter + ".bmp", brask::testing::solidBmp24(640, 480, viewColour));
    }
    dir.write("img/kestrand.bmp", brask::testing::solidBmp24(640, 480, titleColour));
    dir.write("img/gameover.bmp", brask::testing::solidBmp24(640, 480, 0xFF00FF));
    std::filesystem::create_directories(dir.path() / "sfx");
    std::filesystem::copy_file(CASTLE_TUNE, dir.path() / "sfx/tombreel.mo3");
    std::filesystem::copy_file(CASTLE_SOUND, dir.path() / "sfx/creak.ogg");
}

const std::string viewPicture = "img/3_2_n.bmp";

const HostileCase cases[] = {
    {"PlainCastle", [](const TempDir&) {}},
    // game.txt
    {"GameFileEmpty", [](const TempDir& d) { d.write("game.txt", ""); }, Ending::playsOn, black},
    {"GameFileBinaryJunk", [](const TempDir& d) { d.write("game.txt", junk(1 << 16, false)); }, Ending::playsOn, black},
    {"GameFileOneHugeLine",
     [](const TempDir& d) {
         d.write("game.txt", gridAndStart() + "--\n3,2,n,_,-\n" + std::string(100u << 20, 'A') + "\n");
     }},
    {"GameFileHundredThousandRecords",
     [](const TempDir& d) {
         std::string game = gridAndStart();
         for (int i = 0; i < 100000; ++i) game += "-- spot " + std::to_string(i) + "\n3,2,n,k,creak\nA text.\n";
         d.write("game.txt", game);
     }},
    {"GameFileNulBytesInTexts",
     [](const TempDir& d) {
         d.write("game.txt", gridAndStart() + std::string("--\0\n3,2,n,_,cr\0ak\nA\0B^\0\0C\n", 26));
     }},
    {"StartOutsideTheGrid", [](const TempDir& d) { d.write("game.txt", gridAndStart("99,-5,0") + plainEvents); },
     Ending::playsOn, black},
    {"StartFacingNine", [](const TempDir& d) { d.write("game.txt", gridAndStart("2,3,9") + plainEvents); },
     Ending::playsOn, black},
    {"StartFacingMinusOne", [](const TempDir& d) { d.write("game.txt", gridAndStart("2,3,-1") + plainEvents); },
     Ending::playsOn, black},
    {"EventsAtRow99",
     [](const TempDir& d) { d.write("game.txt", gridAndStart() + "--\n99,2,n,_,creak\nFar.\n--\n2,99,n,_%,-\nFar.\n"); }},
    {"GameFileIsADirectory", [](const TempDir& d) { writeDirectory(d, "game.txt"); }, Ending::cannotLocateGameFile},
    {"GameFileIsAFifo", [](const TempDir& d) { writeFifo(d, "game.txt"); }, Ending::cannotLocateGameFile},
    {"GameFileIsALinkLoop", [](const TempDir& d) { writeLinkLoop(d, "game.txt"); }, Ending::cannotLocateGameFile},
    // pictures
    {"ViewPictureIsADirectory", [](const TempDir& d) { writeDirectory(d, viewPicture); }, Ending::viewPictureNotFound},
    {"ViewPictureIsAFifo", [](const TempDir& d) { writeFifo(d, viewPicture); }, Ending::viewPictureNotFound},
    {"ViewPictureIsALinkLoop", [](const TempDir& d) { writeLinkLoop(d, viewPicture); }, Ending::viewPictureNotFound},
    {"ViewPictureTruncated",
     [](const TempDir& d) { d.write(viewPicture, brask::testing::solidBmp24(640, 480, viewColour).substr(0, 460854 / 2)); },
     Ending::playsOn, std::nullopt},
    {"ViewPictureZeroLength", [](const TempDir& d) { d.write(viewPicture, ""); }, Ending::playsOn, 0xFF00FF},
    {"ViewPictureThreeMillionWide", [](const TempDir& d) { d.write(viewPicture, bmpHeaderOnly(3000000, 480, 1 << 16)); },
     Ending::playsOn, std::nullopt},
    {"TitleThreeMillionWide", [](const TempDir& d) { d.write("img/kestrand.bmp", bmpHeaderOnly(3000000, -480, 1 << 16)); },
     Ending::playsOn, viewColour, false},
    {"TitleIsAFifo", [](const TempDir& d) { writeFifo(d, "img/kestrand.bmp"); }, Ending::playsOn, viewColour, false},
    {"TitleIsADirectory", [](const TempDir& d) { writeDirectory(d, "img/kestrand.bmp"); }, Ending::playsOn, viewColour,
     false},
    {"GameOverIsAFifo", [](const TempDir& d) { writeFifo(d, "img/gameover.bmp"); }},
    {"GameOverIsALinkLoop", [](const TempDir& d) { writeLinkLoop(d, "img/gameover.bmp"); }},
    // the tune
    {"TuneIsADirectory", [](const TempDir& d) { writeDirectory(d, "sfx/tombreel.mo3"); }},
    {"TuneIsAFifo", [](const TempDir& d) { writeFifo(d, "sfx/tombreel.mo3"); }},
    {"TuneIsJunk", [](const TempDir& d) { d.write("sfx/tombreel.mo3", junk(1 << 20, true)); }},
    {"TuneIsEmpty", [](const TempDir& d) { d.write("sfx/tombreel.mo3", ""); }},
    {"TuneIsAGigabyteOfZeros", [](const TempDir& d) { writeSparseZeros(d, "sfx/tombreel.mo3", 1ull << 30); }},
    // an event sound, played on every frame of the start view
    {"SoundIsADirectory", [](const TempDir& d) { writeDirectory(d, "sfx/creak.ogg"); }},
    {"SoundIsAFifo", [](const TempDir& d) { writeFifo(d, "sfx/creak.ogg"); }},
    {"SoundIsJunk", [](const TempDir& d) { d.write("sfx/creak.ogg", junk(1 << 20, true)); }},
    {"SoundIsEmpty", [](const TempDir& d) { d.write("sfx/creak.ogg", ""); }},
    {"SoundIsAGigabyteOfZeros", [](const TempDir& d) { writeSparseZeros(d, "sfx/creak.ogg", 1ull << 30); }},
};

struct Outcome {
    CastleEnd end;
    double idleCpuSeconds = -1;  // over one second of waiting for keys; -1 when it never waited
    std::string output;
    std::string errors;
};

// Plays the castle in `dir`: waits for the title, leaves it, looks at the first frame, measures a
// second of idling, then quits with Escape. A game that ends by itself is simply waited for.
Outcome play(const TempDir& dir, const HostileCase& c) {
    auto server = XServer::startXvfb({.width = 800, .height = 600, .depth = 24, .extraArgs = {}});
    CastleRun game(dir.path() / "brask", {"DISPLAY=" + server->displayName(), "SDL_AUDIODRIVER=dummy"});
    Outcome outcome;
    if (c.ending == Ending::playsOn) {
        const ::Window window = server->findWindow("brask", loadingLimit);
        EXPECT_NE(window, 0u) << "no window";
        if (window != 0) {
            if (c.titleShown) {
                EXPECT_TRUE(server->waitForPixel(window, 300, 300, titleColour, loadingLimit)) << "the title";
            }
            server->focus(window);
            server->pressKey(XK_space);
            if (c.view) {
                EXPECT_TRUE(server->waitForPixel(window, 320, 200, *c.view, loadingLimit))
                    << "the first frame's view; seen " << std::hex << server->pixel(window, 320, 200);
            } else {
                std::this_thread::sleep_for(500ms);
            }
            const double before = game.cpuSecondsSoFar();
            std::this_thread::sleep_for(1s);
            outcome.idleCpuSeconds = game.cpuSecondsSoFar() - before;
            server->focus(window);
            server->pressKey(XK_Escape);
        }
    }
    outcome.end = game.waitForEnd(loadingLimit);
    outcome.output = game.output();
    outcome.errors = game.errorOutput();
    return outcome;
}

// The plain castle's peak memory, measured once per run: the peer of every case.
long plainCastlePeakKilobytes() {
    static const long peak = [] {
        TempDir dir;
        writePlainCastle(dir);
        return play(dir, cases[0]).end.peakKilobytes;
    }();
    return peak;
}

class HostileCastle : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileCastle, EndsCleanlyWithinSeconds) {
    const HostileCase& c = GetParam();
    const long peerPeak = plainCastlePeakKilobytes();
    TempDir dir;
    writePlainCastle(dir);
    c.spoil(dir);
    const Outcome outcome = play(dir, c);
    const CastleEnd& end = outcome.end;
    std::printf("hostile castle %s: ended in %lld ms, %.2f CPU s, idle %.3f CPU s/s, peak %ld KB (plain castle %ld KB, %.2fx)\n",
                c.name, static_cast<long long>(end.took.count()), end.cpuSeconds, outcome.idleCpuSeconds,
                end.peakKilobytes, peerPeak, static_cast<double>(end.peakKilobytes) / static_cast<double>(peerPeak));

    ASSERT_TRUE(end.ended) << "still running; stderr: " << outcome.errors;
    EXPECT_EQ(end.signal, 0) << "ended by signal " << end.signal << "; stderr: " << outcome.errors;
    switch (c.ending) {
        case Ending::playsOn:
            EXPECT_EQ(end.exitStatus, 0) << outcome.errors;
            EXPECT_GE(outcome.idleCpuSeconds, 0.0);
            EXPECT_LT(outcome.idleCpuSeconds, idleCoreShare) << "the idle game spins";
            break;
        case Ending::cannotLocateGameFile:
            EXPECT_EQ(end.exitStatus, 1);
            EXPECT_EQ(outcome.output, "Can't locate game file!\n");
            break;
        case Ending::viewPictureNotFound:
            EXPECT_EQ(end.exitStatus, 1);
            EXPECT_EQ(outcome.output, (dir.path() / viewPicture).string() + " not found!\n") << outcome.errors;
            break;
    }
    // A game that ends at start-up may be gone before its memory is looked at (peak 0).
    EXPECT_LT(end.peakKilobytes, peerPeak + peakAllowanceKilobytes) << "memory sized by a file";
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileCastle, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace
