// The castle's names and rules, each written once in castle_layout.h: the names built from their
// parts, the turns, the facing letters and the event sound names.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "game/castle_layout.h"
#include "game/game_file.h"

namespace brask {
namespace {

// The two coordinates differ in each view case, so swapping them would show: column 2, row 7,
// facing 0 must give 7_2_n. The death sound goes through the same soundFileName as an event's
// sound, so "die" becomes sfx/die.ogg.
TEST(CastleLayout, NamesAreBuiltFromTheirParts) {
    EXPECT_EQ(layout::titlePictureName, "img/kestrand.bmp");
    EXPECT_EQ(layout::gameOverPictureName, "img/gameover.bmp");
    EXPECT_EQ(layout::musicName, "sfx/tombreel.mo3");
    EXPECT_EQ(layout::viewPictureName(2, 7, 0), "img/7_2_n.bmp") << "the row before the column";
    EXPECT_EQ(layout::viewPictureName(5, 0, 3), "img/0_5_e.bmp");
    EXPECT_EQ(layout::soundFileName("creak"), "sfx/creak.ogg");
    EXPECT_EQ(layout::soundFileName(layout::deathSoundName), "sfx/die.ogg");
}

// Any facing, even one read out of range from the start line, lands in 0..3 after a turn.
TEST(CastleLayout, TurnsAddOneToTheLeftAndTakeOneToTheRight) {
    // The two ends of the range are where adding or subtracting one before reducing would overflow
    // a signed 32-bit value. The lowest is a multiple of 4, so it turns like facing 0 (left 1,
    // right 3); the highest leaves 3, so it turns like facing 3 (left 0, right 2).
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    // Negative facings wrap upward, not toward zero: -1 and -5 both count as 3, so left gives 0
    // and right gives 2. A plain % would keep the minus sign.
    const struct {
        std::int32_t facing, left, right;
    } cases[] = {{0, 1, 3}, {1, 2, 0}, {2, 3, 1}, {3, 0, 2},        {4, 1, 3},
                 {-1, 0, 2}, {-5, 0, 2}, {lowest, 1, 3}, {highest, 0, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(layout::leftOf(c.facing), c.left) << "facing " << c.facing;
        EXPECT_EQ(layout::rightOf(c.facing), c.right) << "facing " << c.facing;
    }
}

TEST(CastleLayout, FacingLettersInEitherCaseWithSpacesAround) {
    // Only spaces are trimmed, so a tab before the letter makes the field invalid. What remains
    // must be exactly one known letter: "nw" and "north" give no facing rather than that of their
    // first letter.
    const struct {
        const char* field;
        std::optional<Direction> facing;
    } cases[] = {{"n", 0}, {"w", 1}, {"s", 2}, {"e", 3}, {"N", 0}, {"W", 1}, {"S", 2}, {"E", 3},
                 {"  e ", 3}, {"", std::nullopt}, {"   ", std::nullopt}, {"x", std::nullopt},
                 {"nw", std::nullopt}, {"\te", std::nullopt}, {"north", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(facingOfField(c.field), c.facing) << "field \"" << c.field << "\"";
}

TEST(CastleLayout, EventSoundNames) {
    // A lone "-" means no named sound: silence for an ordinary event, "die" for a fatal one. An
    // empty field stays silent even when fatal, and nothing is trimmed, so " - " is taken as a
    // name.
    const struct {
        bool fatal;
        const char* field;
        const char* sound;
    } cases[] = {{false, "-", ""}, {true, "-", "die"}, {true, "trap", "trap"}, {false, "creak", "creak"},
                 {true, "", ""}, {false, " - ", " - "}};
    for (const auto& c : cases) {
        EXPECT_EQ(layout::eventSoundName(c.fatal, c.field), c.sound) << c.fatal << " \"" << c.field << "\"";
    }
}

TEST(CastleLayout, SafeSoundNamesStayInsideTheSoundFolder) {
    // Either kind of slash refuses a name wherever it stands, as do the empty name and exactly
    // "..". Other dots are allowed, so "creak.old" and "..." pass.
    const struct {
        const char* name;
        bool safe;
    } cases[] = {{"die", true}, {"creak.old", true}, {"...", true}, {".", true}, {"", false},
                 {"..", false}, {"../x", false}, {"a/b", false}, {"a\\b", false}, {"/", false}};
    for (const auto& c : cases) EXPECT_EQ(layout::isSafeSoundName(c.name), c.safe) << "\"" << c.name << "\"";
}

}  // namespace
}  // namespace brask
