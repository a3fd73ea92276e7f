// brask-tool sound: the files it writes decode as Ogg Vorbis, last as long as they should, are
// loud enough without clipping, and sound like what they are meant to be: measured by spectrum
// and envelope, not by ear. The castle's own sounds are exactly what the tool writes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "tests/audio/signal_analysis.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr double rate = 44100.0;

int runTool(const std::string& arguments) {
    const int raw = std::system((std::string(BRASK_TOOL) + " " + arguments + " 2>/dev/null").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The left channel (the sounds are mono, put on both sides) of `seconds` from `from`, Hann-windowed.
std::vector<double> window(const brask::audiotest::DecodedSound& sound, double from, double seconds) {
    const std::size_t first = static_cast<std::size_t>(from * rate);
    const std::size_t count = static_cast<std::size_t>(seconds * rate);
    std::vector<double> out(count, 0.0);
    for (std::size_t i = 0; i < count && 2 * (first + i) < sound.frames.size(); ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (count - 1));
        out[i] = sound.frames[2 * (first + i)] * hann;
    }
    return out;
}

// Power at one frequency (Goertzel).
double powerAt(const std::vector<double>& samples, double frequency) {
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
    double s1 = 0.0, s2 = 0.0;
    for (const double x : samples) {
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

double dominantFrequency(const std::vector<double>& samples, double low, double high) {
    double best = low, bestPower = -1.0;
    for (double f = low; f <= high; f += 2.0) {
        const double p = powerAt(samples, f);
        if (p > bestPower) {
            bestPower = p;
            best = f;
        }
    }
    return best;
}

// The power-weighted mean frequency, up to 16 kHz.
double spectralCentroid(const std::vector<double>& samples) {
    double weighted = 0.0, total = 0.0;
    for (double f = 50.0; f <= 16000.0; f += 50.0) {
        const double p = powerAt(samples, f);
        weighted += f * p;
        total += p;
    }
    return total > 0.0 ? weighted / total : 0.0;
}

// Clicks: peaks of the 2 ms envelope above an eighth of the loudest, at least 8 ms apart.
int countClicks(const brask::audiotest::DecodedSound& sound) {
    const std::size_t frames = sound.frames.size() / 2;
    const std::size_t span = static_cast<std::size_t>(0.002 * rate);
    std::vector<double> envelope;
    for (std::size_t start = 0; start + span <= frames; start += span) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + span; ++i) sum += std::abs(sound.frames[2 * i]);
        envelope.push_back(sum / span);
    }
    const double loudest = *std::max_element(envelope.begin(), envelope.end());
    int clicks = 0;
    std::size_t last = 0;
    for (std::size_t i = 1; i + 1 < envelope.size(); ++i) {
        const bool peak = envelope[i] > envelope[i - 1] && envelope[i] >= envelope[i + 1];
        if (peak && envelope[i] > loudest / 8.0 && (clicks == 0 || i - last >= 4)) {
            ++clicks;
            last = i;
        }
    }
    return clicks;
}

struct Expected {
    const char* name;
    double seconds;
    double minimumRms;
};

const Expected castleSounds[] = {
    {"die", 1.4, 0.05}, {"creak", 1.1, 0.02}, {"trap", 1.0, 0.03}, {"fanfare", 1.8, 0.05}, {"splash", 1.6, 0.03}};

class CastleSound : public ::testing::Test {
protected:
    brask::audiotest::DecodedSound make(const std::string& name) {
        const std::string path = dir.str() + "/" + name + ".ogg";
        EXPECT_EQ(runTool("sound " + name + " " + path), 0) << name;
        return brask::audiotest::decodeOggFile(path);
    }
    brask::testing::TempDir dir;
};

TEST_F(CastleSound, LastAsLongAsMeantAndAreLoudWithoutClipping) {
    for (const auto& c : castleSounds) {
        const auto sound = make(c.name);
        ASSERT_EQ(sound.rate, 44100) << c.name;
        EXPECT_EQ(sound.channels, 1) << c.name;
        EXPECT_NEAR(sound.frames.size() / 2.0 / rate, c.seconds, 0.01) << c.name;
        double sum = 0.0;
        float peak = 0.0f;
        for (const float v : sound.frames) {
            sum += v * v;
            peak = std::max(peak, std::abs(v));
        }
        const double rms = std::sqrt(sum / static_cast<double>(sound.frames.size()));
        std::printf("%-8s %.2f s  rms %.3f (%.1f dBFS)  peak %.3f\n", c.name, sound.frames.size() / 2.0 / rate, rms,
                    20.0 * std::log10(rms), peak);
        EXPECT_GT(rms, c.minimumRms) << c.name << " is too quiet";
        EXPECT_LT(peak, 0.99f) << c.name << " clips";
    }
}

// The fall's pitch sinks from about 690 Hz to about 140 Hz within a second.
TEST_F(CastleSound, DieFallsInPitch) {
    const auto sound = make("die");
    const double early = dominantFrequency(window(sound, 0.0, 0.1), 60.0, 2000.0);
    const double late = dominantFrequency(window(sound, 0.95, 0.1), 60.0, 2000.0);
    std::printf("die: dominant %.0f Hz at 0.05 s, %.0f Hz at 1.0 s\n", early, late);
    EXPECT_NEAR(early, 680.0, 60.0);
    EXPECT_NEAR(late, 140.0, 25.0);
}

// About 35 clicks a second, sped up and slowed down: the door's creak, not a tone.
TEST_F(CastleSound, CreakIsASeriesOfClicks) {
    const int clicks = countClicks(make("creak"));
    std::printf("creak: %d clicks in 1.1 s\n", clicks);
    EXPECT_GE(clicks, 28);
    EXPECT_LE(clicks, 48);
}

// Steel: the blades ring at their lowest partial, and the sound is bright.
TEST_F(CastleSound, TrapRingsLikeSteel) {
    const auto sound = make("trap");
    const auto ring = window(sound, 0.1, 0.3);
    const double dominant = dominantFrequency(ring, 100.0, 6000.0);
    const double centroid = spectralCentroid(ring);
    std::printf("trap: dominant %.0f Hz, centroid %.0f Hz\n", dominant, centroid);
    EXPECT_NEAR(dominant, 1480.0, 15.0);
    EXPECT_GT(centroid, 1500.0);
}

// C, E and G rising, then a held chord whose top C is the loudest note.
TEST_F(CastleSound, FanfareRisesThroughTheMajorChord) {
    const auto sound = make("fanfare");
    const struct {
        double at;
        double note;
    } notes[] = {{0.03, 523.25}, {0.21, 659.26}, {0.39, 783.99}, {1.0, 1046.5}};
    for (const auto& n : notes) {
        const double dominant = dominantFrequency(window(sound, n.at, 0.12), 200.0, 2000.0);
        std::printf("fanfare: dominant %.0f Hz at %.2f s\n", dominant, n.at);
        EXPECT_NEAR(dominant, n.note, n.note * 0.015) << "at " << n.at << " s";
    }
}

// A plop, then the shaft's echoes 73 ms apart: the loudness envelope repeats at that lag far more
// than half-way between, and each echo is weaker than the one before.
TEST_F(CastleSound, SplashEchoesUpTheShaft) {
    const auto sound = make("splash");
    const std::size_t span = static_cast<std::size_t>(0.004 * rate);
    std::vector<double> envelope;
    for (std::size_t start = 0; 2 * (start + span) <= sound.frames.size(); start += span) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + span; ++i) sum += std::abs(sound.frames[2 * i]);
        envelope.push_back(sum / span);
    }
    auto correlation = [&](double lagSeconds) {
        const std::size_t lag = static_cast<std::size_t>(std::lround(lagSeconds / 0.004));
        double sum = 0.0;
        for (std::size_t i = 0; i + lag < envelope.size(); ++i) sum += envelope[i] * envelope[i + lag];
        return sum;
    };
    const double atEcho = correlation(0.072);
    const double between = correlation(0.036);
    std::printf("splash: envelope correlation %.3f at the echo, %.3f half-way\n", atEcho, between);
    EXPECT_GT(atEcho, 1.3 * between);
    const auto echoPeak = [&](int echo) {
        const std::size_t from = static_cast<std::size_t>((0.073 * echo - 0.02) / 0.004);
        const std::size_t to = static_cast<std::size_t>((0.073 * echo + 0.02) / 0.004);
        return *std::max_element(envelope.begin() + static_cast<std::ptrdiff_t>(from),
                                 envelope.begin() + static_cast<std::ptrdiff_t>(to));
    };
    EXPECT_GT(echoPeak(1), echoPeak(4));
    EXPECT_GT(echoPeak(4), echoPeak(10));
}

std::vector<char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(CastleSound, TheCastlesSoundsAreTheToolsOwn) {
    for (const auto& c : castleSounds) {
        const std::string path = dir.str() + "/" + c.name + ".ogg";
        ASSERT_EQ(runTool(std::string("sound ") + c.name + " " + path), 0);
        const auto committed = fileBytes(std::string(BRASK_SOURCE_DIR) + "/data/sfx/" + c.name + ".ogg");
        ASSERT_FALSE(committed.empty()) << c.name;
        EXPECT_TRUE(committed == fileBytes(path)) << "data/sfx/" << c.name << ".ogg differs from the tool's";
    }
}

// ---- the sample castle's balance ------------------------------------------------------------

double rmsOf(const brask::audiotest::StereoFloat& frames) {
    double sum = 0.0;
    for (const float v : frames) sum += static_cast<double>(v) * v;
    return frames.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(frames.size()));
}

double decibels(double ratio) { return 20.0 * std::log10(ratio); }

// Seconds of one pass of a module, as libopenmpt (through brask-tool mo3 info) reports it.
double moduleSeconds(const std::string& path) {
    FILE* pipe = ::popen((std::string(BRASK_TOOL) + " mo3 info " + path).c_str(), "r");
    if (pipe == nullptr) return 0.0;
    char line[256];
    double seconds = 0.0;
    while (std::fgets(line, sizeof line, pipe) != nullptr) std::sscanf(line, "duration: %lf", &seconds);
    ::pclose(pipe);
    return seconds;
}

// An event sound heard over the tune is neither lost under it nor a shock: the RMS over the whole
// sound lies within 6 dB of the RMS over one pass of the tune, both as the game's decoders give them
// (the mixer adds both at unit gain).
TEST(SampleCastle, EveryEventSoundIsWithin6dBOfTheTune) {
    const std::string sfx = std::string(BRASK_SOURCE_DIR) + "/data/sfx/";
    const double seconds = moduleSeconds(sfx + "tombreel.mo3");
    ASSERT_GT(seconds, 10.0);
    const double tune = rmsOf(brask::audiotest::renderModuleFile(sfx + "tombreel.mo3", static_cast<std::size_t>(seconds * rate)));
    std::printf("tune     %.1f s  rms %.4f (%.1f dBFS)\n", seconds, tune, decibels(tune));
    int sounds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sfx)) {
        if (entry.path().extension() != ".ogg") continue;
        ++sounds;
        const double sound = rmsOf(brask::audiotest::decodeOggFile(entry.path().string()).frames);
        const double against = decibels(sound / tune);
        std::printf("%-8s rms %.4f (%.1f dBFS), %+.1f dB against the tune\n", entry.path().stem().string().c_str(), sound,
                    decibels(sound), against);
        EXPECT_LE(std::abs(against), 6.0) << entry.path().filename();
    }
    EXPECT_GE(sounds, 5) << "die, creak, trap, fanfare and splash";
}

TEST(SoundCommand, RefusesUnknownNamesAndUnwritablePaths) {
    brask::testing::TempDir dir;
    EXPECT_EQ(runTool("sound thunder " + dir.str() + "/x.ogg"), 2);
    EXPECT_EQ(runTool("sound die"), 2);
    EXPECT_EQ(runTool("sound die " + dir.str() + "/no/such/dir/x.ogg"), 1);
}

}  // namespace
