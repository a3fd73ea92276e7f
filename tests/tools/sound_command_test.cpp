// brask-tool sound: the files it writes decode as Ogg Vorbis and are sounds, not silence.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "signal_analysis.h"
#include "temp_dir.h"

namespace {

int runTool(const std::string& arguments) {
    const int raw = std::system((std::string(BRASK_TOOL) + " " + arguments + " 2>/dev/null").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(SoundCommand, WritesAudibleOggFiles) {
    const struct {
        const char* name;
        double seconds;
    } cases[] = {{"die", 1.4}, {"creak", 1.1}};
    brask::testing::TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.str() + "/" + c.name + ".ogg";
        ASSERT_EQ(runTool(std::string("sound ") + c.name + " " + path), 0) << c.name;
        const auto sound = brask::audiotest::decodeOggFile(path);
        EXPECT_EQ(sound.rate, 44100) << c.name;
        const double seconds = sound.frames.size() / 2.0 / 44100.0;
        EXPECT_NEAR(seconds, c.seconds, 0.01) << c.name;
        double sum = 0.0;
        float peak = 0.0f;
        for (const float v : sound.frames) {
            sum += v * v;
            peak = std::max(peak, std::abs(v));
        }
        const double rms = std::sqrt(sum / static_cast<double>(sound.frames.size()));
        EXPECT_GT(rms, 0.02) << c.name << " is too quiet";
        EXPECT_LE(peak, 1.0f) << c.name << " clips";
    }
}

TEST(SoundCommand, RefusesUnknownNamesAndUnwritablePaths) {
    brask::testing::TempDir dir;
    EXPECT_EQ(runTool("sound thunder " + dir.str() + "/x.ogg"), 2);
    EXPECT_EQ(runTool("sound die"), 2);
    EXPECT_EQ(runTool("sound die " + dir.str() + "/no/such/dir/x.ogg"), 1);
}

}  // namespace
