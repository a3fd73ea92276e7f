// Key-to-screen latency and idle CPU of the game under Xvfb, as a player would meet them.
//
//   x11_latency_bench [path/to/brask] [presses]
//
// A temporary castle (one walkable cell whose four views are solid colours) is written beside a
// copy of the game. A second client presses Left through XTest and polls one pixel with XGetImage
// until the next view's colour shows. The same is measured first against a minimal client that
// paints on KeyPress at once: the floor of this way of measuring. Idle CPU is the game's user and
// system time from /proc/PID/stat over 10 s on the title picture and 10 s in play without keys.
// Figures are printed with their ratio to the targets (median 8 ms, p95 14 ms, 1 % of one core).
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bmp_writer.h"
#include "xvfb_fixture.h"

namespace {

using namespace std::chrono_literals;
using brask::test::ChildProcess;
using brask::test::XServer;
using Clock = std::chrono::steady_clock;

constexpr double targetMedianMs = 8.0;
constexpr double targetP95Ms = 14.0;
constexpr double targetIdlePercent = 1.0;

// The views of the one cell, by facing: north, west, south, east (a left turn goes one on).
constexpr std::array<std::uint32_t, 4> viewColours = {0xC00000, 0x00C000, 0x0000C0, 0xC0C000};
constexpr std::uint32_t titleColour = 0x404040;
constexpr int sampleX = 400;  // clear of the minimap (top left) and the text panel (bottom rows)
constexpr int sampleY = 200;

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// One walkable cell, x 2, y 3, start facing north, no event spots.
void writeCastle(const std::filesystem::path& dir) {
    std::ostringstream game;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 6; ++x) game << (x == 2 && y == 3 ? 1 : 0) << (x < 5 ? "," : "\n");
    }
    game << "2,3,0\n";
    writeFile(dir / "game.txt", game.str());
    const char letters[] = {'n', 'w', 's', 'e'};
    for (int facing = 0; facing < 4; ++facing) {
        writeFile(dir / "img" / (std::string("3_2_") + letters[facing] + ".bmp"),
                  brask::testing::solidBmp24(640, 480, viewColours[facing]));
    }
    writeFile(dir / "img" / "kestrand.bmp", brask::testing::solidBmp24(640, 480, titleColour));
    writeFile(dir / "img" / "gameover.bmp", brask::testing::solidBmp24(640, 480, 0x800080));
}

struct Figures {
    std::vector<double> ms;
    int missed = 0;
    double median() const { return ms.empty() ? 0 : ms[ms.size() / 2]; }
    double p95() const { return ms.empty() ? 0 : ms[(ms.size() * 95 + 99) / 100 - 1]; }
    double max() const { return ms.empty() ? 0 : ms.back(); }
};

// Presses Left `presses` times; after each, waits for the pixel to take the next colour.
Figures measure(const XServer& server, ::Window window, int presses, int firstColour,
                const std::array<std::uint32_t, 4>& colours) {
    Figures figures;
    int colour = firstColour;
    for (int i = 0; i < presses; ++i) {
        colour = (colour + 1) % 4;
        const auto start = Clock::now();
        server.pressKey(XK_Left);
        bool seen = false;
        while (Clock::now() - start < 1s) {
            if (server.pixel(window, sampleX, sampleY) == colours[colour]) {
                seen = true;
                break;
            }
        }
        if (seen) {
            figures.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        } else {
            ++figures.missed;
            if (!server.waitForPixel(window, sampleX, sampleY, colours[colour], 2s)) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + (i * 7) % 23));  // off the game's 10 ms beat
    }
    std::sort(figures.ms.begin(), figures.ms.end());
    return figures;
}

// The floor: a client that paints its whole window the moment a KeyPress arrives.
Figures measureReference(const XServer& server, int presses) {
    Display* display = XOpenDisplay(server.displayName().c_str());
    const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 640, 480, 0, 0, viewColours[0]);
    XStoreName(display, window, "reference");
    XSelectInput(display, window, KeyPressMask | ExposureMask);
    XMapRaised(display, window);
    XSync(display, False);
    const ::Window found = server.findWindow("reference", 5s);
    server.focus(found);
    GC gc = XCreateGC(display, window, 0, nullptr);
    std::thread painter([&] {
        int colour = 0;
        for (int handled = 0; handled < presses;) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != KeyPress) continue;
            colour = (colour + 1) % 4;
            XSetForeground(display, gc, viewColours[colour]);
            XFillRectangle(display, window, gc, 0, 0, 640, 480);
            XFlush(display);
            ++handled;
        }
    });
    server.waitForPixel(found, sampleX, sampleY, viewColours[0], 2s);
    Figures figures = measure(server, found, presses, 0, viewColours);
    painter.join();
    XFreeGC(display, gc);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return figures;
}

// User plus system time of the process, in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value;) values.push_back(value);
    if (values.size() < 13) return 0;
    // After the name: state is field 3, so utime (14) and stime (15) are at 11 and 12.
    return static_cast<double>(std::stoull(values[11]) + std::stoull(values[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double idlePercent(pid_t pid, std::chrono::seconds span) {
    const double before = cpuSeconds(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(span);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return 100.0 * (cpuSeconds(pid) - before) / seconds;
}

void printLatency(const char* what, const Figures& f, int presses) {
    std::printf("%s: %zu of %d presses seen (%d late), median %.2f ms, p95 %.2f ms, max %.2f ms\n", what,
                f.ms.size(), presses, f.missed, f.median(), f.p95(), f.max());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string brask = argc > 1 ? argv[1] : BRASK_BINARY;
    const int presses = argc > 2 ? std::max(20, std::atoi(argv[2])) : 120;
    if (!std::filesystem::exists(brask)) {
        std::fprintf(stderr, "no game at %s\n", brask.c_str());
        return 1;
    }
    brask::test::XvfbOptions options;
    auto server = XServer::startXvfb(options);
    brask::test::TempDir castle;
    writeCastle(castle.path());
    const std::filesystem::path game = std::filesystem::path(castle.path()) / "brask";
    std::filesystem::copy_file(brask, game);

    const Figures reference = measureReference(*server, presses);

    ChildProcess child(game.string(), {}, {"DISPLAY=" + server->displayName()});
    const ::Window window = server->findWindow("brask", 20s);
    if (window == 0 || !server->waitForPixel(window, sampleX, sampleY, titleColour, 20s)) {
        std::fprintf(stderr, "the game did not show its title picture: %s\n", child.errorOutput().c_str());
        return 1;
    }
    const double titleIdle = idlePercent(child.pid(), 10s);
    server->pressKey(XK_space);
    if (!server->waitForPixel(window, sampleX, sampleY, viewColours[0], 5s)) {
        std::fprintf(stderr, "the game did not start playing\n");
        return 1;
    }
    const double playIdle = idlePercent(child.pid(), 10s);
    const Figures game_ = measure(*server, window, presses, 0, viewColours);
    server->pressKey(XK_Escape);
    int status = 0;
    const bool ended = child.wait(status, 10s);

    std::printf("Key-to-screen latency under Xvfb (XTest press to the changed pixel read back):\n");
    printLatency("  brask    ", game_, presses);
    printLatency("  reference", reference, presses);
    std::printf("  brask median / target %.0f ms = %.3f\n", targetMedianMs, game_.median() / targetMedianMs);
    std::printf("  brask p95    / target %.0f ms = %.3f\n", targetP95Ms, game_.p95() / targetP95Ms);
    std::printf("  brask median / reference median = %.2f\n",
                reference.median() > 0 ? game_.median() / reference.median() : 0.0);
    std::printf("Idle CPU of brask over 10 s (share of one core):\n");
    std::printf("  title picture  %.3f %%, / target %.0f %% = %.3f\n", titleIdle, targetIdlePercent, titleIdle / targetIdlePercent);
    std::printf("  play, no keys  %.3f %%, / target %.0f %% = %.3f\n", playIdle, targetIdlePercent, playIdle / targetIdlePercent);
    std::printf("Game ended on Escape: %s\n", ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "yes, status 0" : "NO");
    const bool met = game_.missed == 0 && game_.median() <= targetMedianMs && game_.p95() <= targetP95Ms &&
                     titleIdle <= targetIdlePercent && playIdle <= targetIdlePercent;
    std::printf("Targets %s\n", met ? "met" : "NOT met");
    return met ? 0 : 2;
}
