// One frame as the game draws it (a full-screen opaque putImage, 48 blended 9 x 9 minimap boxes, the
// blended 640 x 80 text panel and one line of text, between lockScreen and unlockScreen) against a plain
// memcpy of the same 1,228,800 bytes, in the same run. Prints the ratio of the two at the end.
//
// GameFrame times the drawing and the bookkeeping of presentation with the headless window's row copy
// turned off (a real window's cost is the platform's); GameFrameWithHeadlessCopy includes that copy.
// The ratio is taken from CPU time, which other work on the machine disturbs less than wall time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/headless/headless.h"

namespace {

using namespace brask;

constexpr std::size_t frameBytes = 640 * 480 * 4;

void drawFrame(const Image& view) {
    lockScreen();
    putImage(0, 0, &view, PutMode::opaque);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 6; ++x) {
            const Colour colour = (x == 2 && y == 3) ? 0x8CFFFF00 : ((x + y) % 3 != 0 ? 0x800000FF : 0x80000000);
            fillBox(5 + 10 * x, 5 + 10 * y, 13 + 10 * x, 13 + 10 * y, colour);
        }
    }
    fillBox(0, 400, 639, 479, 0xC8000000);
    drawText(5, 405, "Welcome to Castle Brask. Use the cursor keys to walk around. Find the exit!", 0xFFFFFFFF);
    unlockScreen(-1, -1);
}

std::unique_ptr<Image> viewPicture() {
    auto view = createImage(640, 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            view->row(y)[x] = 0xFF000000u | static_cast<Colour>((x * 7 + y * 3) & 0xFF) << 16 |
                              static_cast<Colour>((x ^ y) & 0xFF) << 8 | static_cast<Colour>((x + y) & 0xFF);
        }
    }
    return view;
}

void runFrames(benchmark::State& state, bool copyRows) {
    if (openScreen(640, 480, 32, 2, fullScreen | alphaPrimitives, 0) != 0) {
        state.SkipWithError("the screen did not open");
        return;
    }
    headless::setCopyOnPresent(copyRows);
    const auto view = viewPicture();
    for (auto _ : state) {
        drawFrame(*view);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * frameBytes);
    headless::setCopyOnPresent(true);
    closeScreen();
}

void GameFrame(benchmark::State& state) { runFrames(state, false); }
void GameFrameWithHeadlessCopy(benchmark::State& state) { runFrames(state, true); }

void Memcpy(benchmark::State& state) {
    std::vector<Colour> from(frameBytes / 4, 0xFF102030), to(frameBytes / 4);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), frameBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * frameBytes);
}

BENCHMARK(Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(GameFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(GameFrameWithHeadlessCopy)->Unit(benchmark::kMicrosecond);

// The console report, remembering each benchmark's CPU time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
    }
    double time(const std::string& name) const {
        auto it = times_.find(name);
        return it == times_.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double copy = reporter.time("Memcpy");
    for (const char* name : {"GameFrame", "GameFrameWithHeadlessCopy"}) {
        const double frame = reporter.time(name);
        if (copy > 0 && frame > 0) {
            std::printf("%s / memcpy of %zu bytes: %.2f (%.1f us against %.1f us of CPU time)\n", name, frameBytes,
                        frame / copy, frame, copy);
        }
    }
    return 0;
}
