// Key-to-screen latency, quitting and idle CPU of the game under Xvfb, as a player would meet them:
// full screen at 1920 x 1080 and at 3840 x 2160, beside the same game in its window.
//
//   x11_latency_bench [presses] [idle seconds] [quits] [game binary, to compare another build]
//   x11_latency_bench --uhd|--hd [presses] [game binary] [another game binary, to compare in turns]
//
// A castle of one walkable cell whose four views are solid colours is written beside a copy of the
// game (audio on, SDL's dummy driver). A second client presses Left through XTest and polls one
// pixel with XGetImage (every 0.2 ms) until the next view's colour shows; the presses fall at
// random points of the game's 10 ms beat. The same is measured first against a
// minimal client that paints on KeyPress at once: the floor of this way of measuring. A press counts
// as shown once the picture's last row has changed too (a frame may reach the window in bands, top
// to bottom, and is only whole then); that row is under the translucent text panel, so it is
// watched for any change and the pixel above for the view's colour. The window
// is the full-screen game switched with Alt+Enter. Idle CPU is the game's user and system time from
// /proc/PID/stat on the title picture, once the castle has loaded behind it, and in play without
// keys, full screen at 1920 x 1080.
// Quitting: Escape in play to the end of the process (its window closed and its sound stopped), on
// a castle of 192 pictures (as the sample's), with the machine quiet and with it busy (two
// spinning processes per core beside the game); the floor is a minimal client that ends on a key.
// Targets: median 3 ms in the window and 5 ms full screen (both sizes), p95 8 ms, 1 % of one core,
// and every quit within 100 ms.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/x11/bench_castle.h"
#include "tests/support/temp_dir.h"
#include "tests/x11/xvfb_fixture.h"

namespace {

using namespace std::chrono_literals;
using brask::test::ChildProcess;
using brask::test::XServer;
using Clock = std::chrono::steady_clock;

constexpr double targetWindowMedianMs = 3.0;
constexpr double targetFullScreenMedianMs = 5.0;
constexpr double targetP95Ms = 8.0;
constexpr double targetIdlePercent = 1.0;
constexpr double targetQuitMs = 100.0;

using brask::bench::titleColour;
using brask::bench::viewColours;

// Where picture pixel (400, 200), clear of the minimap and the panel, shows in the game's window
// (x, y), and the window row of the picture's last row (lastY), under the panel.
struct Sample {
    int x, y, lastY;
};
constexpr Sample windowSample{400, 200, 479};

struct Figures {
    std::vector<double> ms;
    int missed = 0;
    double median() const { return ms.empty() ? 0 : ms[ms.size() / 2]; }
    double p95() const { return ms.empty() ? 0 : ms[(ms.size() * 95 + 99) / 100 - 1]; }
    double max() const { return ms.empty() ? 0 : ms.back(); }
};

// Between reads of the pixel: reading without a pause would keep one of the machine's cores busy
// (this client and the X server answering it) and slow down the game being measured.
constexpr auto pollPause = 200us;

// The pause before the next press, 20 to 43 ms in any fraction of a millisecond. The game polls
// its keys every 10 ms, so the press must fall at any point of that beat alike: pauses in whole
// milliseconds would meet it at a few points only, the same few in every run.
std::chrono::duration<double, std::milli> nextPause(std::mt19937& random) {
    return std::chrono::duration<double, std::milli>(std::uniform_real_distribution<double>(20.0, 43.0)(random));
}

// Presses Left `presses` times; after each, waits for the picture's last row to change and then
// for the sample pixel to show the next colour (at once when the frame is whole).
Figures measure(const XServer& server, ::Window window, Sample sample, int presses, int firstColour,
                const std::array<std::uint32_t, 4>& colours, std::mt19937& random) {
    Figures figures;
    int colour = firstColour;
    for (int i = 0; i < presses; ++i) {
        colour = (colour + 1) % 4;
        const std::uint32_t lastRowBefore = server.pixel(window, sample.x, sample.lastY);
        const auto start = Clock::now();
        server.pressKey(XK_Left);
        bool seen = false;
        while (Clock::now() - start < 1s) {
            if (server.pixel(window, sample.x, sample.lastY) != lastRowBefore &&
                server.pixel(window, sample.x, sample.y) == colours[colour]) {
                seen = true;
                break;
            }
            std::this_thread::sleep_for(pollPause);
        }
        if (seen) {
            figures.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        } else {
            ++figures.missed;
            if (!server.waitForPixel(window, sample.x, sample.y, colours[colour], 2s)) break;
        }
        std::this_thread::sleep_for(nextPause(random));
    }
    std::sort(figures.ms.begin(), figures.ms.end());
    return figures;
}

Figures measure(const XServer& server, ::Window window, Sample sample, int presses, int firstColour,
                const std::array<std::uint32_t, 4>& colours) {
    std::mt19937 random(20261217);
    return measure(server, window, sample, presses, firstColour, colours, random);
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
    server.waitForPixel(found, windowSample.x, windowSample.y, viewColours[0], 2s);
    Figures figures = measure(server, found, windowSample, presses, 0, viewColours);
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

double idlePercent(pid_t pid, double span) {
    const double before = cpuSeconds(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(span));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return 100.0 * (cpuSeconds(pid) - before) / seconds;
}

// Waits until the process's processor time stops growing (no clock tick in 200 ms, or 10 s at
// most); returns the seconds waited.
double waitUntilSettled(pid_t pid) {
    const auto start = Clock::now();
    double before = cpuSeconds(pid);
    while (Clock::now() - start < 10s) {
        std::this_thread::sleep_for(200ms);
        const double now = cpuSeconds(pid);
        if (now == before) break;
        before = now;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void printLatency(const char* what, const Figures& f, int presses) {
    std::printf("%s: %zu of %d presses seen (%d late), median %.2f ms, p95 %.2f ms, max %.2f ms\n", what,
                f.ms.size(), presses, f.missed, f.median(), f.p95(), f.max());
}

}  // namespace

// The game started full screen on `server`, in play facing north: its window and where the
// sample pixel shows in it.
struct Game {
    std::unique_ptr<ChildProcess> process;
    ::Window window = 0;
    Sample sample{};
};

bool startPlaying(const XServer& server, const std::string& path, Game& game, double idleSeconds,
                  double& titleIdle, double& playIdle) {
    std::vector<std::string> environment{"DISPLAY=" + server.displayName(), "SDL_AUDIODRIVER=dummy"};
    if (const char* scaling = std::getenv("BRASK_X11_SCALING"); scaling != nullptr) {
        environment.push_back(std::string("BRASK_X11_SCALING=") + scaling);  // to compare the two ways
    }
    game.process = std::make_unique<ChildProcess>(path, std::vector<std::string>{}, environment);
    game.window = server.findWindow("brask", 20s);
    int width = 0, height = 0;
    server.screenSize(width, height);
    const int factor = std::min(width / 640, height / 480);
    const int top = (height - 480 * factor) / 2;
    game.sample = {(width - 640 * factor) / 2 + windowSample.x * factor, top + windowSample.y * factor,
                   top + (windowSample.lastY + 1) * factor - 1};
    if (game.window == 0 || !server.waitForPixel(game.window, game.sample.x, game.sample.y, titleColour, 20s)) {
        std::fprintf(stderr, "the game did not show its title picture: %s\n", game.process->errorOutput().c_str());
        return false;
    }
    // The title shows at once and the castle loads behind it; a player reads the title meanwhile.
    const double loading = waitUntilSettled(game.process->pid());
    if (idleSeconds > 0) {
        std::printf("Loading behind the title: %.2f s after the title appeared\n", loading);
        titleIdle = idlePercent(game.process->pid(), idleSeconds);
    }
    server.pressKey(XK_space);
    if (!server.waitForPixel(game.window, game.sample.x, game.sample.y, viewColours[0], 30s)) {  // the castle loads first
        std::fprintf(stderr, "the game did not start playing\n");
        return false;
    }
    if (idleSeconds > 0) playIdle = idlePercent(game.process->pid(), idleSeconds);
    return true;
}

// Alt+Enter: the centred window replaces the full-screen one.
bool switchToWindow(const XServer& server, Game& game) {
    const ::Window before = game.window;
    server.pressKey(XK_Return, {XK_Alt_L});
    const auto giveUp = Clock::now() + 5s;
    while (Clock::now() < giveUp) {
        const ::Window found = server.findWindow("brask", 100ms);
        if (found != 0 && found != before) {
            game.window = found;
            game.sample = windowSample;
            server.focus(found);
            return true;
        }
    }
    return false;
}

bool endWithEscape(const XServer& server, Game& game) {
    server.pressKey(XK_Escape);
    int status = 0;
    return game.process->wait(status, 10s) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool hasEnded(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// When a quit's steps were seen, in milliseconds from the key press; -1: not within 10 s.
struct QuitTimes {
    double windowGone = -1;
    double ended = -1;
};

// Polls until process `pid` has ended (it stays to be reaped by its owner), noting when no window
// named `title` is left.
QuitTimes timeQuit(const XServer& server, pid_t pid, const std::string& title, Clock::time_point start) {
    QuitTimes times;
    const auto since = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    while (Clock::now() - start < 10s) {
        if (times.windowGone < 0 && server.windowsNamed(title).empty()) times.windowGone = since();
        if (hasEnded(pid)) {
            times.ended = since();
            if (times.windowGone < 0) times.windowGone = times.ended;
            break;
        }
        std::this_thread::sleep_for(100us);
    }
    return times;
}

// Two spinning processes per core beside the game, for the object's life: a busy machine.
class BusyMachine {
public:
    BusyMachine() {
        const unsigned spinners = 2 * std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < spinners; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                std::atomic<unsigned long> spins{0};
                for (;;) spins.fetch_add(1, std::memory_order_relaxed);
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~BusyMachine() {
        for (pid_t pid : pids_) kill(pid, SIGKILL);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

private:
    std::vector<pid_t> pids_;
};

// The floor of quitting: a process with a mapped, focused window that closes its connection and
// ends the moment a key arrives, holding `heldBytes` of touched memory as the game holds its
// pictures (the kernel frees it before the end is reported, at a cost that grows with it).
QuitTimes referenceQuit(const XServer& server, std::size_t heldBytes) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char> held(heldBytes, 1);
        Display* display = XOpenDisplay(server.displayName().c_str());
        if (display == nullptr) _exit(1);
        const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 640, 480, 0, 0, 0);
        XStoreName(display, window, "reference-quit");
        XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
        XMapRaised(display, window);
        for (XEvent event;;) {
            XNextEvent(display, &event);
            if (event.type == MapNotify) XSetInputFocus(display, window, RevertToParent, CurrentTime);
            if (event.type == KeyPress) break;
        }
        XCloseDisplay(display);
        _exit(held[heldBytes / 2] == 1 ? 0 : 1);
    }
    QuitTimes times;
    if (server.findWindow("reference-quit", 5s) != 0) {
        std::this_thread::sleep_for(100ms);  // mapped and focused
        const auto start = Clock::now();
        server.pressKey(XK_Escape);
        times = timeQuit(server, pid, "reference-quit", start);
    }
    if (times.ended < 0) kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return times;
}

// Escape in play to the game's end.
QuitTimes gameQuit(const XServer& server, const std::string& path) {
    Game game;
    double unused = 0;
    if (!startPlaying(server, path, game, 0, unused, unused)) return {};
    std::this_thread::sleep_for(300ms);  // playing, the music on
    const auto start = Clock::now();
    server.pressKey(XK_Escape);
    const QuitTimes times = timeQuit(server, game.process->pid(), "brask", start);
    int status = 0;
    game.process->wait(status, 10s);
    return times;
}

struct QuitFigures {
    std::vector<double> windowGone;  // sorted; -1 for a quit that failed
    std::vector<double> ended;
    static double median(const std::vector<double>& ms) { return ms.empty() ? 0 : ms[ms.size() / 2]; }
    double max() const { return ended.empty() ? 0 : ended.back(); }
    bool failed() const { return ended.empty() || ended.front() < 0; }
};

QuitFigures measureQuits(const std::function<QuitTimes()>& quitOnce, int quits) {
    QuitFigures figures;
    for (int i = 0; i < quits; ++i) {
        const QuitTimes times = quitOnce();
        figures.windowGone.push_back(times.windowGone);
        figures.ended.push_back(times.ended);
    }
    std::sort(figures.windowGone.begin(), figures.windowGone.end());
    std::sort(figures.ended.begin(), figures.ended.end());
    return figures;
}

void printQuits(const char* what, const QuitFigures& game, const QuitFigures& bare, const QuitFigures& holding) {
    const auto median = QuitFigures::median;
    std::printf("  %s: window gone median %.1f ms; process ended median %.1f ms, max %.1f ms of %zu%s\n", what,
                median(game.windowGone), median(game.ended), game.max(), game.ended.size(),
                game.failed() ? " (A QUIT FAILED)" : "");
    std::printf("    max / target %.0f ms = %.3f; ended median / floor's: bare %.1f ms = %.2f, holding the "
                "same memory %.1f ms = %.2f\n",
                targetQuitMs, game.max() / targetQuitMs, median(bare.ended),
                median(bare.ended) > 0 ? median(game.ended) / median(bare.ended) : 0.0, median(holding.ended),
                median(holding.ended) > 0 ? median(game.ended) / median(holding.ended) : 0.0);
}

// Full screen alone (--uhd: 3840 x 2160, --hd: 1920 x 1080), beside the floor on the same screen
// size; given a second build, the two games run on two servers of that size and take the presses in
// turns of 20, so that the machine's load falls on both alike.
struct FullScreenGame {
    std::string path;
    std::unique_ptr<XServer> server;
    Game game;
    Figures figures;
    int colour = 0;
};

int measureFullScreenOnly(int width, int height, int presses, const std::vector<std::string>& binaries) {
    constexpr int turn = 20;
    std::vector<brask::test::TempDir> castles(binaries.size());
    std::vector<FullScreenGame> games(binaries.size());
    Figures reference;
    for (std::size_t i = 0; i < binaries.size(); ++i) {
        brask::bench::writeCastle(castles[i].path(), false, binaries[i], SAMPLE_SFX);
        games[i].path = binaries[i];
        games[i].server = XServer::startXvfb({.width = width, .height = height, .depth = 24, .extraArgs = {}});
        if (i == 0) reference = measureReference(*games[i].server, presses);
        double unused = 0;
        const std::string game = (std::filesystem::path(castles[i].path()) / "brask").string();
        if (!startPlaying(*games[i].server, game, games[i].game, 0, unused, unused)) return 1;
    }
    std::mt19937 random(20261217);
    for (int done = 0; done < presses; done += turn) {
        for (FullScreenGame& g : games) {
            const int count = std::min(turn, presses - done);
            Figures part = measure(*g.server, g.game.window, g.game.sample, count, g.colour, viewColours, random);
            g.colour = (g.colour + count) % 4;
            g.figures.ms.insert(g.figures.ms.end(), part.ms.begin(), part.ms.end());
            g.figures.missed += part.missed;
        }
    }
    bool met = true;
    std::printf("Key-to-screen latency under Xvfb %d x %d, full screen (XTest press to the whole frame read back):\n",
                width, height);
    printLatency("  reference client", reference, presses);
    for (FullScreenGame& g : games) {
        std::sort(g.figures.ms.begin(), g.figures.ms.end());
        const bool ended = endWithEscape(*g.server, g.game);
        std::printf("  %s%s\n", g.path.c_str(), ended ? "" : " (did not end on Escape)");
        printLatency("    brask", g.figures, presses);
        std::printf("    median / target %.0f ms = %.3f, p95 / target %.0f ms = %.3f, median / reference = %.2f\n",
                    targetFullScreenMedianMs, g.figures.median() / targetFullScreenMedianMs, targetP95Ms,
                    g.figures.p95() / targetP95Ms,
                    reference.median() > 0 ? g.figures.median() / reference.median() : 0.0);
        met = met && ended && g.figures.missed == 0 && g.figures.median() <= targetFullScreenMedianMs &&
              g.figures.p95() <= targetP95Ms;
    }
    if (games.size() == 2 && games[1].figures.median() > 0) {
        std::printf("  first / second: median %.2f, p95 %.2f\n", games[0].figures.median() / games[1].figures.median(),
                    games[0].figures.p95() / games[1].figures.p95());
    }
    std::printf("Targets %s\n", met ? "met" : "NOT met");
    return met ? 0 : 2;
}

int main(int argc, char** argv) {
    if (argc > 1 && (std::string(argv[1]) == "--uhd" || std::string(argv[1]) == "--hd")) {
        const bool uhd = std::string(argv[1]) == "--uhd";
        std::vector<std::string> binaries{argc > 3 ? argv[3] : BRASK_BINARY};
        if (argc > 4) binaries.emplace_back(argv[4]);
        return measureFullScreenOnly(uhd ? 3840 : 1920, uhd ? 2160 : 1080, argc > 2 ? std::max(20, std::atoi(argv[2])) : 120,
                                     binaries);
    }
    const int presses = argc > 1 ? std::max(20, std::atoi(argv[1])) : 120;
    const double idleSeconds = argc > 2 ? std::atof(argv[2]) : 10.0;
    const int quitCount = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    const std::string binary = argc > 4 ? argv[4] : BRASK_BINARY;
    brask::test::TempDir castle;
    brask::bench::writeCastle(castle.path(), false, binary, SAMPLE_SFX);
    const std::string game = (std::filesystem::path(castle.path()) / "brask").string();
    brask::test::TempDir bigCastle;
    brask::bench::writeCastle(bigCastle.path(), true, binary, SAMPLE_SFX);
    const std::string bigGame = (std::filesystem::path(bigCastle.path()) / "brask").string();

    auto hd = XServer::startXvfb({.width = 1920, .height = 1080, .depth = 24, .extraArgs = {}});
    const Figures reference = measureReference(*hd, presses);
    double titleIdle = 0, playIdle = 0, unused = 0;
    Game atHd;
    if (!startPlaying(*hd, game, atHd, idleSeconds, titleIdle, playIdle)) return 1;
    int colour = 0;
    const Figures fullHd = measure(*hd, atHd.window, atHd.sample, presses, colour, viewColours);
    colour = (colour + presses) % 4;
    if (!switchToWindow(*hd, atHd)) {
        std::fprintf(stderr, "Alt+Enter gave no window\n");
        return 1;
    }
    const Figures windowed = measure(*hd, atHd.window, atHd.sample, presses, colour, viewColours);
    const bool endedHd = endWithEscape(*hd, atHd);

    // The pictures the game holds: 192 views, the title and the game over, 640 x 480 x 4 bytes.
    constexpr std::size_t picturesHeld = std::size_t(194) * 640 * 480 * 4;
    QuitFigures floor[2], holding[2], quits[2];  // quiet, busy
    for (int busy = 0; busy < 2; ++busy) {
        std::unique_ptr<BusyMachine> load = busy ? std::make_unique<BusyMachine>() : nullptr;
        floor[busy] = measureQuits([&] { return referenceQuit(*hd, 0); }, quitCount);
        holding[busy] = measureQuits([&] { return referenceQuit(*hd, picturesHeld); }, quitCount);
        quits[busy] = measureQuits([&] { return gameQuit(*hd, bigGame); }, quitCount);
    }
    hd.reset();

    auto uhd = XServer::startXvfb({.width = 3840, .height = 2160, .depth = 24, .extraArgs = {}});
    Game atUhd;
    if (!startPlaying(*uhd, game, atUhd, 0, unused, unused)) return 1;
    const Figures fullUhd = measure(*uhd, atUhd.window, atUhd.sample, presses, 0, viewColours);
    const bool endedUhd = endWithEscape(*uhd, atUhd);

    std::printf("Key-to-screen latency under Xvfb (XTest press to the changed pixel read back):\n");
    printLatency("  full screen 1920 x 1080", fullHd, presses);
    printLatency("  full screen 3840 x 2160", fullUhd, presses);
    printLatency("  window on 1920 x 1080  ", windowed, presses);
    printLatency("  reference client       ", reference, presses);
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    bool met = true;
    for (const auto& [what, f, targetMedian] :
         {std::tuple{"full screen 1920 x 1080", &fullHd, targetFullScreenMedianMs},
          std::tuple{"full screen 3840 x 2160", &fullUhd, targetFullScreenMedianMs},
          std::tuple{"window on 1920 x 1080  ", &windowed, targetWindowMedianMs}}) {
        std::printf("  %s: median / target %.0f ms = %.3f, p95 / target %.0f ms = %.3f, median / reference = %.2f, "
                    "median / window's = %.2f\n",
                    what, targetMedian, f->median() / targetMedian, targetP95Ms, f->p95() / targetP95Ms,
                    ratio(f->median(), reference.median()), ratio(f->median(), windowed.median()));
        met = met && f->missed == 0 && f->median() <= targetMedian && f->p95() <= targetP95Ms;
    }
    std::printf("Escape in play to the end of the process (192 pictures loaded):\n");
    printQuits("quiet machine", quits[0], floor[0], holding[0]);
    printQuits("busy machine ", quits[1], floor[1], holding[1]);
    for (const QuitFigures& q : quits) met = met && !q.failed() && q.max() <= targetQuitMs;
    if (idleSeconds > 0) {
        std::printf("Idle CPU of brask full screen at 1920 x 1080 over %.0f s (share of one core):\n", idleSeconds);
        std::printf("  title picture  %.3f %%, / target %.0f %% = %.3f\n", titleIdle, targetIdlePercent, titleIdle / targetIdlePercent);
        std::printf("  play, no keys  %.3f %%, / target %.0f %% = %.3f\n", playIdle, targetIdlePercent, playIdle / targetIdlePercent);
        met = met && titleIdle <= targetIdlePercent && playIdle <= targetIdlePercent;
    }
    std::printf("Game ended on Escape: %s\n", endedHd && endedUhd ? "yes, status 0" : "NO");
    std::printf("Targets %s\n", met ? "met" : "NOT met");
    return met ? 0 : 2;
}
