// The castle tune as the game plays it: the committed file, loaded and rendered by libopenmpt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/mo3/mo3.h"
#include "tests/mo3/openmpt_render.h"
#include "tests/support/files.h"

namespace brask::mo3 {
namespace {

const std::string committedTune = BRASK_SOURCE_DIR "/data/sfx/tombreel.mo3";

TEST(Mo3Tune, CommittedFileIsWhatTheWriterMakesNow) {
    const std::vector<std::uint8_t> committed = test::readBytes(committedTune);
    const std::vector<std::uint8_t> written = writeMo3(castleTune());
    // An empty result stops the test here, so that a missing file is reported as missing and not
    // as stale.
    ASSERT_FALSE(committed.empty()) << committedTune << " is missing";
    EXPECT_EQ(committed.size(), written.size());
    EXPECT_TRUE(committed == written) << committedTune << " is stale: run brask-tool mo3 tune " << committedTune;
}

TEST(Mo3Tune, LoadsAsMo3WithItsChannelsAndLength) {
    // The file is checked against the composed module as well as against fixed numbers, so a
    // change to the tune that alters its length or channels has to be made here too.
    const Module tune = castleTune();
    test::RenderedModule rendered(test::readBytes(committedTune));
    ASSERT_TRUE(rendered.loaded());
    EXPECT_EQ(rendered.type(), "mo3");
    EXPECT_EQ(rendered.title(), "Tombreel");
    EXPECT_EQ(rendered.channels(), 5);
    EXPECT_EQ(rendered.channels(), tune.channels);
    EXPECT_NEAR(rendered.duration(), composedDuration(tune), 1e-3);
    EXPECT_NEAR(rendered.duration(), 40.96, 1e-3) << "four 64-row patterns at 0.16 s a row";
    EXPECT_GE(rendered.duration(), 30.0);
    EXPECT_LE(rendered.duration(), 60.0);
}

// Never silent for long: every half second holds sound, every channel is heard, and looping
// for ever carries the sound on past the end.
TEST(Mo3Tune, SoundsThroughoutAndAroundTheLoop) {
    test::RenderedModule rendered(test::readBytes(committedTune));
    ASSERT_TRUE(rendered.loaded());
    // This must come before rendering. The tune lasts 40.96 s, so the last 4 s of the 45 rendered
    // come from its second pass, and without the repeat the size check below would fail.
    rendered.loopForever();
    const double seconds = 45.0;
    const std::vector<float> audio = rendered.renderMono(seconds);
    ASSERT_EQ(audio.size(), static_cast<std::size_t>(seconds * test::renderRate));
    const std::size_t window = test::renderRate / 2;
    // Windows are 24000 frames and do not overlap, which makes 90 of them. The condition leaves
    // out a partial window at the end.
    for (std::size_t begin = 0; begin + window <= audio.size(); begin += window) {
        const double level = test::rms(audio, begin, begin + window);
        EXPECT_GT(level, 0.02) << "quiet from " << begin / double(test::renderRate) << " s: level " << level;
        EXPECT_LT(level, 0.5) << "too loud from " << begin / double(test::renderRate) << " s: level " << level;
    }
    float peak = 0;
    // An rms over half a second can hide a single loud frame, so the peak is checked separately,
    // on its absolute value.
    for (float frame : audio) peak = std::max(peak, std::abs(frame));
    EXPECT_LT(peak, 0.95f) << "the mix should leave headroom";

    // A fresh module starts from the beginning, whereas the first one has already been played to
    // 45 s.
    test::RenderedModule again(test::readBytes(committedTune));
    const std::vector<bool> heard = again.channelsHeard(12.0);
    ASSERT_EQ(heard.size(), 5u);
    for (std::size_t channel = 0; channel < heard.size(); ++channel) {
        EXPECT_TRUE(heard[channel]) << "channel " << channel << " never sounded in the first 12 s";
    }
}

}  // namespace
}  // namespace brask::mo3
