// The Linux build's frames for a list of keys, for the browser's end-to-end test to compare with its
// canvas pixel for pixel. The game runs as it does in brask (runGame, the real key queue, audio on
// SDL's dummy driver) with the headless display, whose visible frame is what a window would show.
//
//   web_reference_frames CASTLE_DIR OUT_DIR KEY...
//
// KEY is a key code in decimal as the X11 build posts it (97 'a', 257 Up, ...). Writes OUT_DIR/0.rgba
// (the title) and OUT_DIR/N.rgba after the N-th key: 640 x 480 pixels, bytes red, green, blue, 255,
// the layout of a canvas's getImageData. A frame is taken once the game has answered the key with a
// frame and then been quiet for a while. Exit status 0 when every frame was written and the game ended.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "display/headless/headless.h"
#include "files/files.h"
#include "game/game_flow.h"
#include "keyboard/key_post.h"

namespace brask {
namespace {

std::string castleDir;

using Clock = std::chrono::steady_clock;
constexpr auto quietFor = std::chrono::milliseconds(600);
constexpr auto giveUpAfter = std::chrono::seconds(20);

// Waits until a frame after the first `presentsBefore` was presented and then none for quietFor:
// the game answers every key with a frame, and may still be loading when a key arrives. False on
// giving up.
bool waitForQuiet(int presentsBefore) {
    const Clock::time_point deadline = Clock::now() + giveUpAfter;
    int seen = -1;
    Clock::time_point since = Clock::now();
    while (Clock::now() < deadline) {
        const int presents = headless::presentCount();
        if (presents != seen || presents <= presentsBefore) {
            seen = presents;
            since = Clock::now();
        } else if (Clock::now() - since >= quietFor) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool writeFrame(const std::string& path) {
    const Image& frame = headless::visibleFrame();
    std::vector<unsigned char> rgba;
    rgba.reserve(static_cast<std::size_t>(frame.width) * frame.height * 4);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const Colour c = frame.at(x, y);
            rgba.insert(rgba.end(), {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                     static_cast<unsigned char>(c), 255});
        }
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(rgba.data()), static_cast<std::streamsize>(rgba.size()));
    return static_cast<bool>(out);
}

}  // namespace

// The game finds its castle beside its program.
std::string files::executablePath() { return castleDir + "/brask"; }

}  // namespace brask

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CASTLE_DIR OUT_DIR KEY...\n", argv[0]);
        return 2;
    }
    brask::castleDir = argv[1];
    const std::string out = argv[2];
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::atomic<bool> ended{false};
    std::thread game([&ended] {
        brask::runGame();
        ended = true;
    });
    bool ok = brask::waitForQuiet(0) && brask::writeFrame(out + "/0.rgba");
    for (int i = 3; ok && i < argc; ++i) {
        const int presents = brask::headless::presentCount();
        brask::postKey(std::atoi(argv[i]));
        ok = brask::waitForQuiet(presents) && brask::writeFrame(out + "/" + std::to_string(i - 2) + ".rgba");
    }
    // Escape ends the game from the title or a walk alike; a game that does not end is a failure.
    brask::postKey(27);
    const auto deadline = brask::Clock::now() + std::chrono::seconds(10);
    while (!ended && brask::Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
        std::fprintf(stderr, "the game did not end on Escape\n");
        std::_Exit(1);
    }
    game.join();
    return ok ? 0 : 1;
}
