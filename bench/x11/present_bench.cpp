// Processor time of presenting one whole frame (all 480 rows) on Xvfb at 3840 x 2160: full screen,
// scaled 4 x by the server (Render), by this process, the way the game chooses by itself, and
// without Render, beside the centred window's unscaled present on the same screen size.
//
//   x11_present_bench [frames]
//
// A present here is an empty frame, lockScreen() and unlockScreen(-1, -1): every row marked changed
// and sent at the last unlock, which returns once the server has them on the screen (XSync). This process's processor time
// (all threads) and the X server's (from /proc) are both counted: a scaling server does the work
// a scaling client saves.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "display/display.h"
#include "tests/x11/xvfb_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// User plus system time of another process, in milliseconds (clock-tick resolution).
double otherCpuMs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value;) values.push_back(value);
    if (values.size() < 13) return 0;
    return 1e3 * static_cast<double>(std::stoull(values[11]) + std::stoull(values[12])) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct PerPresent {
    double clientMs = 0;
    double serverMs = 0;
    double wallMs = 0;
};

// scaling: BRASK_X11_SCALING for the screen ("server", "client"), or nullptr for the game's own
// choice: the cheaper way, timed over its first whole frames once the screen has been quiet for a
// moment (here the warm-up frames after the pause).
PerPresent measure(const std::vector<std::string>& serverArgs, int flags, const char* scaling, int frames) {
    auto server = brask::test::XServer::startXvfb({.width = 3840, .height = 2160, .depth = 24, .extraArgs = serverArgs});
    setenv("DISPLAY", server->displayName().c_str(), 1);
    if (scaling != nullptr) {
        setenv("BRASK_X11_SCALING", scaling, 1);
    } else {
        unsetenv("BRASK_X11_SCALING");
    }
    PerPresent result;
    if (brask::openScreen(640, 480, 32, 2, flags | brask::alphaPrimitives, 0) != 0) return result;
    brask::fillBox(0, 0, 639, 479, 0xFF336699);
    const auto present = [] {
        brask::lockScreen();
        brask::unlockScreen(-1, -1);
    };
    for (int i = 0; i < 10; ++i) present();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 10; ++i) present();
    const double client = processCpuMs();
    const double serverCpu = otherCpuMs(server->pid());
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) present();
    result.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
    result.clientMs = (processCpuMs() - client) / frames;
    result.serverMs = (otherCpuMs(server->pid()) - serverCpu) / frames;
    brask::closeScreen();
    return result;
}

void print(const char* what, const PerPresent& p) {
    std::printf("  %-44s client %.3f ms, server %.3f ms, together %.3f ms, wall %.3f ms\n", what, p.clientMs,
                p.serverMs, p.clientMs + p.serverMs, p.wallMs);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    const PerPresent window = measure({}, 0, nullptr, frames);
    const PerPresent byServer = measure({}, brask::fullScreen, "server", frames);
    const PerPresent byClient = measure({}, brask::fullScreen, "client", frames);
    const PerPresent cheaper = measure({}, brask::fullScreen, nullptr, frames);
    const PerPresent noRender = measure({"-extension", "RENDER"}, brask::fullScreen, nullptr, frames);
    if (window.wallMs <= 0 || byServer.wallMs <= 0 || byClient.wallMs <= 0 || cheaper.wallMs <= 0 ||
        noRender.wallMs <= 0) {
        std::fprintf(stderr, "a screen did not open\n");
        return 1;
    }
    std::printf("One present of a whole frame on Xvfb 3840 x 2160 (mean of %d):\n", frames);
    print("window, 640 x 480 unscaled", window);
    print("full screen 4 x, scaled by the server", byServer);
    print("full screen 4 x, scaled here", byClient);
    print("full screen 4 x, the cheaper way (chosen)", cheaper);
    print("full screen 4 x, no Render (scaled here)", noRender);
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    for (const auto& [what, p] : {std::pair{"by the server", &byServer}, std::pair{"here", &byClient},
                                  std::pair{"the cheaper way", &cheaper}}) {
        std::printf("  full screen %s / window: client %.2f, together %.2f, wall %.2f\n", what,
                    ratio(p->clientMs, window.clientMs),
                    ratio(p->clientMs + p->serverMs, window.clientMs + window.serverMs), ratio(p->wallMs, window.wallMs));
    }
    std::printf("  the cheaper way / the faster of the two, wall: %.2f\n",
                ratio(cheaper.wallMs, std::min(byServer.wallMs, byClient.wallMs)));
    return 0;
}
