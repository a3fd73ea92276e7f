// The real brask heard through SDL's disk driver: the castle's tune from the start, and an event
// spot's sound in the output once its frame is drawn.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/castle.h"
#include "tests/audio/signal_analysis.h"
#include "tools/sound/soundgen.h"
#include "tests/support/temp_dir.h"
#include "tests/x11/xvfb_fixture.h"

namespace {

using namespace std::chrono_literals;
using brask::test::ChildProcess;
using brask::test::XServer;
using brask::test::TempDir;

constexpr std::uint32_t titleColour = 0x303070;
constexpr std::uint32_t viewColour = 0x806040;

// The game beside a castle of one cell whose view facing north fires a chirp on the first frame,
// with the real castle's tune.
void writeChirpCastle(const TempDir& dir) {
    brask::test::installGame(dir.path(), BRASK_BINARY, CASTLE_TUNE);
    dir.write("game.txt", brask::test::oneCellGameText("--\n3,2,n,_,chirp\nA chirp!\n"));
    brask::test::writeViews(dir.path(), 2, 3, {viewColour, viewColour, viewColour, viewColour});
    brask::test::writeSolidPicture(dir.path(), "img/kestrand.bmp", titleColour);
    const auto chirp = brask::soundgen::chirp(500, 4000, 0.6, 44100, 0.5f);
    ASSERT_TRUE(brask::soundgen::writeFile((dir.path() / "sfx/chirp.ogg").string(),
                                           brask::soundgen::encodeOggVorbis(chirp)));
}

TEST(SoundEndToEnd, EventSoundPlaysOverTheTune) {
    TempDir dir;
    writeChirpCastle(dir);
    ASSERT_FALSE(HasFatalFailure());

    auto server = XServer::startXvfb({.width = 800, .height = 600, .depth = 24, .extraArgs = {}});
    const std::filesystem::path output = dir.path() / "heard.raw";
    ChildProcess brask((dir.path() / "brask").string(), {},
                       {"DISPLAY=" + server->displayName(), "SDL_AUDIODRIVER=disk",
                        "SDL_DISKAUDIOFILE=" + output.string()});
    const ::Window window = server->findWindow("brask", 10s);
    ASSERT_NE(window, 0u) << brask.errorOutput();
    ASSERT_TRUE(server->waitForPixel(window, 300, 300, titleColour, 10s));
    std::this_thread::sleep_for(500ms);  // the tune alone for a while
    server->focus(window);
    server->pressKey(XK_space);
    ASSERT_TRUE(server->waitForPixel(window, 320, 200, viewColour, 5s));
    std::this_thread::sleep_for(1200ms);  // the sound is 0.6 s long
    server->focus(window);
    server->pressKey(XK_Escape);
    int status = -1;
    ASSERT_TRUE(brask.wait(status, 10s));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << brask.errorOutput();

    const auto heard = brask::test::readRecording(output.string());
    const std::size_t frames = heard.size() / 2;
    ASSERT_GT(frames, 44100u) << "at least a second of output";
    const auto sound = brask::test::decodeOggFile((dir.path() / "sfx/chirp.ogg").string());
    ASSERT_FALSE(sound.frames.empty());
    const auto placement = brask::test::locate(heard, sound.frames);
    EXPECT_NEAR(placement.gain, 1.0, 0.15) << "the chirp at frame " << placement.offset;
    EXPECT_GT(placement.offset, 44100u / 4) << "the sound starts with its frame, after the title";
    EXPECT_GT(brask::test::rms(heard, 0, placement.offset), 0.01) << "the tune plays before the sound";
}

// SDL is opened only when audio starts. Where it cannot be opened (here a damaged file found first
// under its name) the game plays on without sound: title, view, event and Escape as ever.
TEST(SoundEndToEnd, WithoutTheSoundLibraryTheGamePlaysSilently) {
    TempDir dir;
    writeChirpCastle(dir);
    ASSERT_FALSE(HasFatalFailure());
    dir.write("lib/libSDL2-2.0.so.0", "not a library");

    auto server = XServer::startXvfb({.width = 800, .height = 600, .depth = 24, .extraArgs = {}});
    const std::filesystem::path output = dir.path() / "heard.raw";
    ChildProcess brask((dir.path() / "brask").string(), {},
                       {"DISPLAY=" + server->displayName(), "SDL_AUDIODRIVER=disk",
                        "SDL_DISKAUDIOFILE=" + output.string(), "LD_LIBRARY_PATH=" + (dir.path() / "lib").string()});
    const ::Window window = server->findWindow("brask", 10s);
    ASSERT_NE(window, 0u) << brask.errorOutput();
    ASSERT_TRUE(server->waitForPixel(window, 300, 300, titleColour, 10s));
    server->focus(window);
    server->pressKey(XK_space);
    ASSERT_TRUE(server->waitForPixel(window, 320, 200, viewColour, 5s));
    std::this_thread::sleep_for(300ms);
    server->focus(window);
    server->pressKey(XK_Escape);
    int status = -1;
    ASSERT_TRUE(brask.wait(status, 10s));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << brask.errorOutput();
    EXPECT_EQ(brask.errorOutput(), "");
    EXPECT_FALSE(std::filesystem::exists(output)) << "no sound device was opened";
}

}  // namespace
