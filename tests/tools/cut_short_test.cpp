// check's framing tests for sounds and tunes cut short, on the sample castle's own files and on a
// small ProTracker module made here, each whole and cut at the places a full disk cuts.
#include "tools/check/cut_short.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace brask::check {
namespace {

std::vector<std::uint8_t> sample(const char* name) {
    return test::readBytes(std::string(BRASK_SOURCE_DIR) + "/data/sfx/" + name);
}

std::vector<std::uint8_t> firstBytes(const std::vector<std::uint8_t>& bytes, std::size_t count) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

// Where the last Ogg page starts: the file cut there holds whole pages only.
std::size_t lastPageStart(const std::vector<std::uint8_t>& bytes) {
    for (std::size_t at = bytes.size() - 4; at > 0; --at) {
        if (std::memcmp(bytes.data() + at, "OggS", 4) == 0) return at;
    }
    return 0;
}

TEST(CutShort, OggStreamsMustEndWithTheirLastPageWhole) {
    const std::vector<std::uint8_t> creak = sample("creak.ogg");
    ASSERT_GT(creak.size(), 1000u);
    EXPECT_EQ(oggCutShort(creak), std::nullopt);
    const struct {
        const char* what;
        std::size_t keep;
        const char* said;
    } cases[] = {
        {"one byte short", creak.size() - 1, "ends past the end of the file"},
        {"half", creak.size() / 2, "cut short"},
        {"the last page gone whole", lastPageStart(creak), "ends before its last page"},
        {"inside a page header", lastPageStart(creak) + 10, "no whole Ogg page"},
        {"inside the first page header", 10, "no whole Ogg page at byte 0"},
    };
    for (const auto& c : cases) {
        const auto problem = oggCutShort(firstBytes(creak, c.keep));
        ASSERT_TRUE(problem.has_value()) << c.what;
        EXPECT_NE(problem->find(c.said), std::string::npos) << c.what << ": " << *problem;
    }
    const std::string text = "not an Ogg file at all";
    EXPECT_EQ(oggCutShort({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}), std::nullopt);
}

TEST(CutShort, Mo3FilesHoldWhatTheirHeaderSays) {
    const std::vector<std::uint8_t> tune = sample("tombreel.mo3");
    EXPECT_EQ(moduleCutShort(tune), std::nullopt);
    // One byte short: the last sample frame is missing; in the music block: the block is cut.
    for (const std::size_t keep : {tune.size() - 1, tune.size() / 2, std::size_t{100}}) {
        const auto problem = moduleCutShort(firstBytes(tune, keep));
        ASSERT_TRUE(problem.has_value()) << keep;
        EXPECT_NE(problem->find("the file holds " + std::to_string(keep) + " bytes"), std::string::npos) << *problem;
    }
    const auto oneShort = moduleCutShort(firstBytes(tune, tune.size() - 1));
    EXPECT_NE(oneShort->find("its header says " + std::to_string(tune.size())), std::string::npos) << *oneShort;
}

// A 4-channel module: one pattern, one sample of 100 words (200 bytes).
std::vector<std::uint8_t> smallProTracker() {
    std::vector<std::uint8_t> bytes(1084 + 1024 + 200, 0);
    bytes[20 + 22] = 0;
    bytes[20 + 23] = 100;
    std::memcpy(bytes.data() + 1080, "M.K.", 4);
    return bytes;
}

TEST(CutShort, ProTrackerModulesHoldTheirPatternsAndSamples) {
    const std::vector<std::uint8_t> module = smallProTracker();
    EXPECT_EQ(moduleCutShort(module), std::nullopt);
    const auto cut = moduleCutShort(firstBytes(module, module.size() - 50));
    ASSERT_TRUE(cut.has_value());
    EXPECT_NE(cut->find("its header says " + std::to_string(module.size())), std::string::npos) << *cut;
    // A second pattern in the order table asks for 1024 bytes more.
    std::vector<std::uint8_t> twoPatterns = module;
    twoPatterns[952 + 1] = 1;
    EXPECT_TRUE(moduleCutShort(twoPatterns).has_value());
    // Without a known tag nothing is claimed.
    std::vector<std::uint8_t> unknown = firstBytes(module, 1500);
    std::memcpy(unknown.data() + 1080, "ABCD", 4);
    EXPECT_EQ(moduleCutShort(unknown), std::nullopt);
}

}  // namespace
}  // namespace brask::check
