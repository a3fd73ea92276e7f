// What the audio costs the machine while the game plays: the castle tune and four sound effects
// at once (two of them at rates that need converting), kept going by restarting the sounds as
// they end, through SDL's dummy driver, which takes samples at real-time pace. Measured as the
// process's CPU time over wall time, so the share of one core the audio threads use, against
//   - the device open with nothing playing (SDL's own cost: the peer), and
//   - the limit of 2 % of one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "tools/mo3/mo3.h"
#include "tools/sound/soundgen.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double coreShareLimit = 0.02;  // share of one core
constexpr auto soundLength = 2.0;

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

struct Material {
    fs::path directory;
    std::string tune;
    std::vector<std::string> sounds;

    Material() {
        directory = fs::temp_directory_path() / ("brask-audio-bench-" + std::to_string(::getpid()));
        fs::create_directories(directory);
        tune = (directory / "tombreel.mo3").string();
        brask::soundgen::writeFile(tune, brask::mo3::writeMo3(brask::mo3::castleTune()));
        using namespace brask::soundgen;
        const Sound made[] = {
            chirp(200, 4000, soundLength, 44100, 0.3f),
            stereo(noise(1, soundLength, 44100, 0.2f), noise(2, soundLength, 44100, 0.2f)),
            tone(Waveform::square, 330, soundLength, 22050, 0.2f),
            stereo(chirp(3000, 300, soundLength, 48000, 0.3f), tone(Waveform::sine, 440, soundLength, 48000, 0.3f)),
        };
        for (std::size_t i = 0; i < std::size(made); ++i) {
            sounds.push_back((directory / ("sound" + std::to_string(i) + ".ogg")).string());
            writeFile(sounds.back(), encodeOggVorbis(made[i]));
        }
    }
    ~Material() {
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }
};

// CPU share of one core over `rounds` rounds of `soundLength` seconds: `startRound` runs at the
// start of each, and the thread sleeps between them, as the game's thread costs the audio nothing
// while it waits for keys.
template <typename StartRound>
double cpuShare(int rounds, StartRound startRound) {
    double cpuStart = processSeconds();
    auto wallStart = std::chrono::steady_clock::now();
    auto round = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(soundLength));
    for (int i = 0; i < rounds; ++i) {
        startRound();
        std::this_thread::sleep_until(wallStart + round * (i + 1));
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return (processSeconds() - cpuStart) / wall;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Also the time each playSoundFile takes on the calling thread (opening the file and reading its
// headers). Three measurements of each, taken in turn, and their medians: other work on the machine makes
// single runs of a few seconds vary by a third.
void BM_AudioCpuShare(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Material material;
    std::vector<double> silent, playing;
    std::vector<double> callMs;  // what each playSoundFile cost the game's thread
    int soundsStarted = 0;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            brask::initAudio();
            silent.push_back(cpuShare(2, [] {}));
            brask::shutdownAudio();

            brask::initAudio();
            brask::ChannelHandle music = brask::loadMusic(material.tune);
            if (music == 0) state.SkipWithError("the tune did not load (no audio device?)");
            brask::playChannel(music);
            playing.push_back(cpuShare(4, [&] {
                for (const std::string& sound : material.sounds) {
                    auto before = std::chrono::steady_clock::now();
                    soundsStarted += brask::playSoundFile(sound) != 0;
                    callMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
                }
            }));
            brask::shutdownAudio();
        }
        state.SetIterationTime(3 * 6 * soundLength);
    }
    double silentShare = median(silent), playingShare = median(playing);
    state.counters["silent_share"] = silentShare;
    state.counters["playing_share"] = playingShare;
    state.counters["playing_over_silent"] = silentShare > 0 ? playingShare / silentShare : 0;
    state.counters["playing_over_limit"] = playingShare / coreShareLimit;
    state.counters["sounds_started"] = soundsStarted;
    state.counters["play_call_median_ms"] = median(callMs);
    state.counters["play_call_max_ms"] = *std::max_element(callMs.begin(), callMs.end());
    std::printf("audio CPU (median of 3): %.2f %% of one core with the tune and four sounds "
                "(runs %.2f, %.2f, %.2f), %.2f %% with the device open and silent; %.2f x the 2 %% limit\n",
                playingShare * 100, playing[0] * 100, playing[1] * 100, playing[2] * 100,
                silentShare * 100, playingShare / coreShareLimit);
    std::printf("playSoundFile on the game's thread: median %.3f ms, longest %.3f ms of %zu calls\n",
                median(callMs), *std::max_element(callMs.begin(), callMs.end()), callMs.size());
}
BENCHMARK(BM_AudioCpuShare)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
