// Exec to the title picture of the real game, beside its floor, measured side by side in one run
// under Xvfb at 1920 x 1080, without a window manager and under openbox.
//
//   x11_startup_bench [runs] [game] [WIDTHxHEIGHT]
//
// (game: another build of brask to time in the same way, for a before-and-after; the screen is
// 1920 x 1080 unless given.)
//
// The castle is a full grid (48 cells, 192 view pictures of 640 x 480 at 24 bits) with the sample
// castle's tune and sounds, the game run with audio on (SDL's dummy driver). The floor is what no
// game can beat: a minimal Xlib client showing one picture (x11_minimal_client), plus reading
// every file of the castle into memory. Both are timed from just before the fork to the moment a
// second client reads the picture's colour at the screen's centre; the root is white (-wr), so the
// moment the window itself appears (black) is seen too. Medians of `runs`; the target is
// game <= 2 x floor. To say where the rest goes, the game's processor time up to its title is read
// from /proc, and the cost of bringing 192 pictures' worth of fresh memory (640 x 480 x 4 bytes
// each, filled once as a new Image is) into the process is measured here too.
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/x11/bench_castle.h"
#include "tests/support/temp_dir.h"
#include "tests/x11/xvfb_fixture.h"

namespace {

using namespace std::chrono_literals;
using brask::test::ChildProcess;
using brask::test::XServer;
using Clock = std::chrono::steady_clock;

constexpr double targetRatio = 2.0;
constexpr std::uint32_t white = 0xFFFFFF;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Every file of the castle read into memory with plain reads, in milliseconds.
double readCastleMs(const std::filesystem::path& dir) {
    std::vector<char> buffer(1 << 20);
    const auto start = Clock::now();
    std::size_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().filename() == "brask") continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::size_t>(got);
        ::close(fd);
    }
    const double ms = msSince(start);
    return total > 0 ? ms : -1;
}

struct Shown {
    double windowMs = -1;  // the centre stopped being the white root
    double pictureMs = -1;
    double cpuMs = -1;  // the program's user and system time when the picture was seen
};

// User plus system time of a process, in milliseconds (clock-tick resolution).
double cpuMsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.rfind(')') == std::string::npos) return -1;
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value;) values.push_back(value);
    if (values.size() < 13) return -1;
    return 1e3 * static_cast<double>(std::stoull(values[11]) + std::stoull(values[12])) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Fresh memory for 192 pictures, filled once: processor time in milliseconds.
double freshPictureMemoryMs() {
    timespec before{}, after{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    {
        std::vector<std::vector<std::uint32_t>> pictures(192);
        for (auto& pixels : pictures) pixels.assign(640 * 480, 0xFFFF00FFu);
    }
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    return static_cast<double>(after.tv_sec - before.tv_sec) * 1e3 +
           static_cast<double>(after.tv_nsec - before.tv_nsec) / 1e6;
}

// Starts `path` and polls the screen's centre until it shows `colour`.
Shown timeToPicture(const XServer& server, const std::string& path, const std::vector<std::string>& args,
                    std::uint32_t colour, std::unique_ptr<ChildProcess>& child) {
    const ::Window root = DefaultRootWindow(server.client());
    int width = 0, height = 0;
    server.screenSize(width, height);
    Shown shown;
    std::uint32_t pixel = 0;
    const auto start = Clock::now();
    child = std::make_unique<ChildProcess>(path, args, std::vector<std::string>{"DISPLAY=" + server.displayName(),
                                                                                 "SDL_AUDIODRIVER=dummy"});
    while (msSince(start) < 20000) {
        pixel = server.pixel(root, width / 2, height / 2);
        if (pixel != white && shown.windowMs < 0) shown.windowMs = msSince(start);
        if (pixel == colour) {
            shown.pictureMs = msSince(start);
            shown.cpuMs = cpuMsOf(child->pid());
            break;
        }
    }
    if (shown.pictureMs < 0) std::fprintf(stderr, "%s: the screen's centre stayed %06x\n", path.c_str(), pixel);
    return shown;
}

void endAndWaitForWhite(const XServer& server, std::unique_ptr<ChildProcess>& child) {
    child->signal(SIGKILL);
    int status = 0;
    child->wait(status, 5s);
    child.reset();
    int width = 0, height = 0;
    server.screenSize(width, height);
    server.waitForPixel(DefaultRootWindow(server.client()), width / 2, height / 2, white, 5s);
}

struct Figures {
    std::vector<double> floorWindow, floorPicture, gameWindow, gameTitle, gameCpu;
};

bool measure(const XServer& server, const std::string& game, int runs, Figures& figures) {
    std::unique_ptr<ChildProcess> child;
    for (int run = 0; run < runs; ++run) {
        const Shown floor = timeToPicture(server, MINIMAL_CLIENT, {"404040"}, brask::bench::titleColour, child);
        endAndWaitForWhite(server, child);
        const Shown title = timeToPicture(server, game, {}, brask::bench::titleColour, child);
        const std::string errors = child->errorOutput();
        endAndWaitForWhite(server, child);
        if (floor.pictureMs < 0 || title.pictureMs < 0) {
            std::fprintf(stderr, "no picture within 20 s (floor %.1f, game %.1f): %s\n", floor.pictureMs,
                         title.pictureMs, errors.c_str());
            return false;
        }
        figures.floorWindow.push_back(floor.windowMs);
        figures.floorPicture.push_back(floor.pictureMs);
        figures.gameWindow.push_back(title.windowMs);
        figures.gameTitle.push_back(title.pictureMs);
        figures.gameCpu.push_back(title.cpuMs);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    brask::test::TempDir castle;
    const std::filesystem::path dir(castle.path());
    brask::bench::writeCastle(dir, true, argc > 2 ? argv[2] : BRASK_BINARY, SAMPLE_SFX);
    int width = 1920, height = 1080;
    if (argc > 3 && std::sscanf(argv[3], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "screen size %s is not WIDTHxHEIGHT\n", argv[3]);
        return 1;
    }
    const std::string game = (dir / "brask").string();

    readCastleMs(dir);  // into the page cache, as a castle played before
    std::vector<double> reads;
    for (int run = 0; run < std::max(runs, 5); ++run) reads.push_back(readCastleMs(dir));
    const double readMs = median(reads);
    std::vector<double> fresh;
    for (int run = 0; run < 3; ++run) fresh.push_back(freshPictureMemoryMs());
    const double freshMs = median(fresh);

    bool allMet = true;
    std::printf("Exec to the title under Xvfb %d x %d (median of %d; castle of 192 pictures):\n", width, height, runs);
    for (bool withManager : {false, true}) {
        auto server = XServer::startXvfb({.width = width, .height = height, .depth = 24, .extraArgs = {"-wr"}});
        std::unique_ptr<brask::test::WindowManager> manager;
        if (withManager) manager = std::make_unique<brask::test::WindowManager>(*server);
        Figures figures;
        if (!measure(*server, game, runs, figures)) return 1;
        const double floorMs = median(figures.floorPicture) + readMs;
        const double gameMs = median(figures.gameTitle);
        const bool met = gameMs <= targetRatio * floorMs;
        allMet = allMet && met;
        std::printf("  %s:\n", withManager ? "under openbox" : "no window manager");
        std::printf("    minimal client: window %.1f ms, picture %.1f ms\n", median(figures.floorWindow),
                    median(figures.floorPicture));
        std::printf("    reading the castle's files: %.1f ms\n", readMs);
        std::printf("    floor (client + reading): %.1f ms\n", floorMs);
        std::printf("    brask: window %.1f ms, title %.1f ms (after its window: %.1f ms)\n", median(figures.gameWindow),
                    gameMs, gameMs - median(figures.gameWindow));
        std::printf("    brask / floor = %.2f (target <= %.1f) %s\n", gameMs / floorMs, targetRatio, met ? "met" : "NOT met");
        std::printf("    where the rest goes: brask's processor time to its title %.0f ms; fresh memory for\n"
                    "      192 pictures, filled once, costs %.0f ms of processor time on this machine by itself\n",
                    median(figures.gameCpu), freshMs);
    }
    std::printf("Targets %s\n", allMet ? "met" : "NOT met");
    return allMet ? 0 : 2;
}
