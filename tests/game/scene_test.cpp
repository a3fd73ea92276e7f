// One frame of play, checked through the calls it makes: the view, the minimap, the panel, the
// matched event's text and sound.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/scene.h"
#include "tests/support/recording_platform.h"

namespace brask {
namespace {

using testing::recording;
using testing::resetRecording;

// Draws single frames with drawScene and compares the calls left in the shared recording, in
// order, with the expected text. SetUp makes two walkable cells, (2, 7) and (2, 6), with pictures
// for all four facings; the other cells stay walls without pictures. A test fills event slots
// through slot, then calls frame, which empties the recording before it draws, so a result holds
// that frame alone. The test framework builds a new fixture for each test, so slots filled in one
// do not reach another.
class Scene : public ::testing::Test {
protected:
    void SetUp() override {
        resetRecording("/castle");
        data.grid.set(2, 7, 1);
        data.grid.set(2, 6, 1);
        for (int facing = 0; facing < 4; ++facing) {
            for (const auto& [x, y] : {std::pair{2, 7}, std::pair{2, 6}}) {
                auto image = std::make_unique<Image>();
                loadBitmap(viewPicturePath(x, y, facing), image.get());
                views.images[x][y][facing] = std::move(image);
            }
        }
    }

    EventRecord& slot(int i, int x, int y, Direction facing, std::string trigger, std::string text,
                      std::string sound = "-", bool fatal = false) {
        EventRecord& record = data.events.slots[i];
        record = EventRecord{x, y, facing, std::move(trigger), std::move(text), fatal, std::move(sound)};
        // The count only grows: refilling slot 0 after slot 3 keeps it at 4.
        data.events.count = std::max(data.events.count, i + 1);
        return record;
    }

    // The calls of one drawScene, without the setup's loads.
    std::vector<std::string> frame(PlayerState player, std::string_view key, bool* fatal = nullptr) {
        // This must come before drawScene, or calls from SetUp or an earlier frame would be mixed
        // into the result.
        recording().calls.clear();
        const bool result = drawScene(player, key, data, views);
        if (fatal) *fatal = result;
        return recording().calls;
    }

    std::vector<std::string> callsStartingWith(const std::vector<std::string>& calls, const std::string& prefix) {
        std::vector<std::string> selected;
        for (const auto& call : calls) {
            // Searching backwards from position 0 can match only at the start, so a prefix found
            // later in a call does not count.
            if (call.rfind(prefix, 0) == 0) selected.push_back(call);
        }
        return selected;
    }

    GameData data;
    ViewImages views;
};

TEST_F(Scene, FrameDrawsViewMinimapPanelAndWelcomeInOrder) {
    // Starts as true so that the check below fails unless drawScene really returned false.
    bool fatal = true;
    const auto calls = frame(PlayerState{2, 7, 0}, "", &fatal);
    EXPECT_FALSE(fatal);
    // The picture's name puts y before x: 7_2_n is cell (2, 7) with facing 0.
    std::vector<std::string> expected = {"putImage 0 0 7_2_n.bmp opaque"};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 6; ++x) {
            const char* colour = "0x80000000";
            // The order of these two tests matters: the player's cell is walkable too, and its
            // yellow must replace the blue. Cell (2, 7) ends up as the box 25 75 33 83 in
            // 0x8cffff00.
            if (x == 2 && (y == 6 || y == 7)) colour = "0x800000ff";
            if (x == 2 && y == 7) colour = "0x8cffff00";
            expected.push_back("fillBox " + std::to_string(5 + 10 * x) + " " + std::to_string(5 + 10 * y) + " " +
                               std::to_string(13 + 10 * x) + " " + std::to_string(13 + 10 * y) + " " + colour);
        }
    }
    expected.push_back("fillBox 0 400 639 479 0xc8000000");
    // No event matches at (2, 7) with an empty key while the slots are unfilled, so the welcome
    // message takes the panel.
    expected.push_back("drawText 5 405 0xffffffff \"" + std::string(welcomeMessage) + "\"");
    EXPECT_EQ(calls, expected);
}

TEST_F(Scene, PlayersCellIsYellowEvenOnAWall) {
    const auto calls = frame(PlayerState{4, 1, 0}, "");
    EXPECT_EQ(calls[0], "fillBox 0 0 639 479 0xff000000") << "a cell without pictures shows a black view";
    // Cell (4, 1) starts at 5 + 40 = 45 across and 5 + 10 = 15 down.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "fillBox 45 15 53 23 0x8cffff00"), calls.end());
}

TEST_F(Scene, PositionsWithoutPicturesShowABlackView) {
    for (const PlayerState player : {PlayerState{2, 7, 4}, PlayerState{2, 7, -1}, PlayerState{-1, 3, 0},
                                     PlayerState{6, 0, 0}, PlayerState{0, 8, 2}, PlayerState{2147483647, 0, 0}}) {
        const auto calls = frame(player, "");
        EXPECT_EQ(calls.front(), "fillBox 0 0 639 479 0xff000000")
            << "player " << player.x << "," << player.y << " facing " << player.facing;
        // One box for the black view, 48 for the 6 by 8 minimap and one for the panel: a bad
        // position drops no minimap cell.
        EXPECT_EQ(callsStartingWith(calls, "fillBox").size(), 1u + 48u + 1u);
    }
}

// Each ^ ends a line even when nothing stands beside it, so n of them give n + 1 drawText calls,
// the line with index i at y = 405 + 8 * i. The empty line in "a^^b" still takes its step, which
// puts b at 421.
TEST_F(Scene, EventTextLinesAtEightPixelSteps) {
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"one^two^three", {"drawText 5 405 0xffffffff \"one\"", "drawText 5 413 0xffffffff \"two\"",
                           "drawText 5 421 0xffffffff \"three\""}},
        {"^below", {"drawText 5 405 0xffffffff \"\"", "drawText 5 413 0xffffffff \"below\""}},
        {"above^", {"drawText 5 405 0xffffffff \"above\"", "drawText 5 413 0xffffffff \"\""}},
        {"", {"drawText 5 405 0xffffffff \"\""}},
        {"a^^b", {"drawText 5 405 0xffffffff \"a\"", "drawText 5 413 0xffffffff \"\"",
                  "drawText 5 421 0xffffffff \"b\""}},
    };
    for (const auto& c : cases) {
        // The trigger _ accepts any key, here the empty one. Comparing all drawText calls also
        // shows that the event's text takes the place of the welcome message.
        slot(0, 2, 7, 0, "_", c.text);
        EXPECT_EQ(callsStartingWith(frame(PlayerState{2, 7, 0}, ""), "drawText"), c.lines) << c.text;
    }
}

TEST_F(Scene, MatchingTakesTheFirstSlotWithLowerCasedKey) {
    slot(0, 2, 7, 0, "o", "letter");
    slot(1, 2, 7, 0, "_", "any");
    slot(2, 2, 6, 0, "B", "capital trigger");
    slot(3, 2, 6, 0, "", "empty trigger");
    // The key is lower-cased but the trigger is not, so "O" finds slot 0 while the trigger "B" can
    // match neither "b" nor "B". Slot 0 wins over the any-key slot 1 by coming first. An empty
    // trigger matches only an empty key. Slot 4 was never filled: its zero position and facing and
    // its empty trigger match a player at (0, 0, 0), although the count is 4.
    const struct {
        PlayerState player;
        std::string key;
        int slot;
    } cases[] = {
        {{2, 7, 0}, "o", 0},  {{2, 7, 0}, "O", 0},       {{2, 7, 0}, "x", 1},       {{2, 7, 0}, "", 1},
        {{2, 7, 0}, "\x1b", 1}, {{2, 7, 1}, "o", -1},    {{2, 6, 0}, "b", -1},      {{2, 6, 0}, "B", -1},
        {{2, 6, 0}, "", 3},   {{2, 6, 0}, "\xff" "H", -1}, {{0, 0, 0}, "", 4},     {{0, 0, 0}, "a", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchEvent(c.player, c.key, data.events), c.slot)
            << "player " << c.player.x << "," << c.player.y << "," << c.player.facing << " key of "
            << c.key.size() << " bytes";
    }
}

TEST_F(Scene, CursorKeysLowerCaseToTheirLetters) {
    slot(0, 2, 7, 0, "\xff" "h", "up arrow trigger");
    // Lower-casing changes the letter and leaves the 0xff byte as it is, so an arrow trigger has
    // to be written with a small letter.
    EXPECT_EQ(matchEvent(PlayerState{2, 7, 0}, "\xff" "H", data.events), 0);
}

TEST_F(Scene, EmptyEventTextLeavesThePanelEmpty) {
    const auto calls = frame(PlayerState{0, 0, 0}, "");  // unfilled slots match the empty key here
    // The matched empty text still makes one drawText call, and the welcome message does not
    // appear.
    EXPECT_EQ(callsStartingWith(calls, "drawText"), std::vector<std::string>{"drawText 5 405 0xffffffff \"\""});
    EXPECT_TRUE(callsStartingWith(calls, "playSoundFile").empty());
}

// A sound of "-" means silence for an ordinary event but die for a fatal one, while an empty name
// is silent for both. Names with a slash or backslash, and the name "..", play nothing. The test
// is not for dots or a dash as such: "..x" and "- " are played as ordinary names.
TEST_F(Scene, SoundNames) {
    const struct {
        bool fatal;
        const char* sound;
        const char* played;  // empty: nothing
    } cases[] = {{false, "-", ""},           {false, "creak", "$DIR/sfx/creak.ogg"}, {false, "", ""},
                 {true, "-", "$DIR/sfx/die.ogg"}, {true, "scream", "$DIR/sfx/scream.ogg"}, {true, "", ""},
                 {false, "../../etc/x", ""}, {false, "a/b", ""}, {false, "..", ""}, {false, "a\\b", ""},
                 {false, "..x", "$DIR/sfx/..x.ogg"}, {false, "- ", "$DIR/sfx/- .ogg"}};
    for (const auto& c : cases) {
        resetRecording("/castle");
        slot(0, 2, 7, 0, "_", "text", c.sound, c.fatal);
        bool fatal = false;
        const auto played = callsStartingWith(frame(PlayerState{2, 7, 0}, "", &fatal), "playSoundFile");
        // An empty string's first character is the terminating zero, which selects the empty list.
        const std::vector<std::string> expected =
            *c.played ? std::vector<std::string>{std::string("playSoundFile ") + c.played} : std::vector<std::string>{};
        EXPECT_EQ(played, expected) << "fatal " << c.fatal << " sound \"" << c.sound << "\"";
        // The result follows the event's fatal flag even when no sound is played.
        EXPECT_EQ(fatal, c.fatal);
    }
}

TEST_F(Scene, FatalEventStopsBeforeTheWelcomeMessage) {
    slot(0, 2, 7, 0, "_", "You fall.", "-", true);
    bool fatal = false;
    const auto calls = frame(PlayerState{2, 7, 0}, "", &fatal);
    EXPECT_TRUE(fatal);
    // Taking the last two calls checks the order, text before sound, and also that nothing is
    // drawn after them.
    const std::vector<std::string> tail(calls.end() - 2, calls.end());
    EXPECT_EQ(tail[0], "drawText 5 405 0xffffffff \"You fall.\"");
    EXPECT_EQ(tail[1], "playSoundFile $DIR/sfx/die.ogg");
}

}  // namespace
}  // namespace brask
