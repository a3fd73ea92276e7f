// The start-up order and the title / play / game-over cycle, driven by scripted keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/game_flow.h"
#include "game/scene.h"
#include "tests/support/recording_platform.h"
#include "tests/support/temp_dir.h"

namespace brask {
namespace {

using testing::recording;
using testing::resetRecording;
using testing::ScriptEnded;
using testing::TempDir;

// Runs the game against a recording platform and compares the calls it makes with hand-built
// lists. The Flow tests get a temporary directory with a game file and empty view pictures, pass a
// list of keys to runGame and then read back the recorded calls. Keys are taken in order, first by
// the title's wait and then by the game loop's polls, so a key's place in the list decides what it
// does. The recording is shared state that run() resets, so the results of one run must be read
// before the next begins.
const std::string escape = "\x1b";
const std::string up = "\xff" "H";
const std::string left = "\xff" "K";
const std::string quitF1 = "\xff" "h";
const std::string windowClose = "\xff" "k";

// A castle of three cells in a column, x 2, y 5 to 7, start at the bottom facing north.
// The corridor's end (2, 5) facing north is a fatal trap; (2, 6) facing north answers "o".
const char* const castle =
    "0,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\n"
    "0,0,1,0,0,0\n0,0,1,0,0,0\n0,0,1,0,0,0\n"
    "2,7,0\n"
    "-- start\n7,2,n,_,-\nThe gate.^Go north.\n"
    "-- door\n6,2,n,o,creak\nA door opens.\n"
    "-- trap\n5,2,n,_%,-\nYou fall!\n";

class Flow : public ::testing::Test {
protected:
    // Also called by hand between cases to put removed pictures back. Picture names give y before
    // x: 7_2_n.bmp is the view north from cell (2, 7).
    void SetUp() override {
        dir.write("game.txt", castle);
        for (int y = 5; y <= 7; ++y) {
            for (const char* letter : {"n", "w", "s", "e"}) dir.write("img/" + std::to_string(y) + "_2_" + letter + ".bmp", "");
        }
    }

    // Runs the game until a quit key (returns the exit status) or the end of the keys (-1).
    int run(std::initializer_list<std::string> keys) {
        auto& rec = resetRecording(dir.str());
        rec.keys.assign(keys.begin(), keys.end());
        try {
            return runGame();
        } catch (const ScriptEnded&) {
            // Running out of keys is the normal end for a game that is not told to quit. It has to
            // differ from 0, a quit, and from 1, a failed start.
            return -1;
        }
    }

    // Returns a copy, so iterators are valid only within one saved result, not across two calls.
    std::vector<std::string> calls() const { return recording().calls; }

    // Matches at position 0 only, so counting "lockScreen" does not take in "unlockScreen".
    std::size_t count(const std::string& prefix) const {
        const auto& all = recording().calls;
        return static_cast<std::size_t>(
            std::count_if(all.begin(), all.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }

    // Gives an empty list if the call was not recorded, which then fails the comparison with the
    // expected calls.
    std::vector<std::string> from(const std::string& first) const {
        const auto& all = recording().calls;
        const auto it = std::find(all.begin(), all.end(), first);
        return std::vector<std::string>(it, all.end());
    }

    TempDir dir;
};

// Two calls per picture, eight per row. The order north, west, south, east is that of the facing
// numbers 0 to 3.
std::vector<std::string> viewLoads(int y) {
    std::vector<std::string> loads;
    for (const char* letter : {"n", "w", "s", "e"}) {
        loads.push_back("createImage 640 480");
        loads.push_back("loadBitmap $DIR/img/" + std::to_string(y) + "_2_" + letter + ".bmp image");
    }
    return loads;
}

// Builds a frame's calls up to its texts: lock, view, 48 map squares, the text band, then one call
// per text line. The unlock is left out because a fatal event draws more before it.
std::vector<std::string> frameCalls(const std::string& view, int playerY, const std::vector<std::string>& texts) {
    std::vector<std::string> calls = {"lockScreen", "putImage 0 0 " + view + " opaque"};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 6; ++x) {
            std::string colour = x == 2 && y >= 5 ? "0x800000ff" : "0x80000000";
            // Comes after the corridor colour because the player's cell is a corridor cell too and
            // must win. For the start (2, 7) the square runs from 25, 75 to 33, 83.
            if (x == 2 && y == playerY) colour = "0x8cffff00";
            calls.push_back("fillBox " + std::to_string(5 + 10 * x) + " " + std::to_string(5 + 10 * y) + " " +
                            std::to_string(13 + 10 * x) + " " + std::to_string(13 + 10 * y) + " " + colour);
        }
    }
    calls.push_back("fillBox 0 400 639 479 0xc8000000");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        calls.push_back("drawText 5 " + std::to_string(405 + 8 * i) + " 0xffffffff \"" + texts[i] + "\"");
    }
    return calls;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) { to.insert(to.end(), more.begin(), more.end()); }

// Compares the full list of calls, so an extra or swapped call fails as well. The Escape that
// quits still gets a frame and a sleep before audio and screen are closed.
TEST_F(Flow, StartUpInOrderThenTitleThenOneFrameThenQuit) {
    EXPECT_EQ(run({"x", escape}), 0);
    std::vector<std::string> expected = {"openScreen 640 480 32 2 65 0", "hideMouseCursor", "lockScreen",
                                         "loadBitmap $DIR/img/kestrand.bmp screen", "unlockScreen -1 -1",
                                         "initAudio",
                                         "loadMusic $DIR/sfx/tombreel.mo3", "createImage 640 480",
                                         "loadBitmap $DIR/img/gameover.bmp image"};
    append(expected, viewLoads(5));
    append(expected, viewLoads(6));
    append(expected, viewLoads(7));
    append(expected, {"playChannel 7", "waitKey \"x\"", "pollKey \"\\x1b\""});
    // The caret in the event's text splits it into two drawn lines, at heights 405 and 413.
    append(expected, frameCalls("7_2_n.bmp", 7, {"The gate.", "Go north."}));
    append(expected, {"unlockScreen -1 -1", "sleepMs 10", "shutdownAudio", "closeScreen"});
    EXPECT_EQ(calls(), expected);
}

TEST_F(Flow, EscapeOnTheTitleStartsAGame) {
    EXPECT_EQ(run({escape, escape}), 0);
    EXPECT_EQ(count("waitKey"), 1u);
    EXPECT_EQ(count("lockScreen"), 2u) << "the title, then the game's one frame for the second Escape";
}

TEST_F(Flow, QuitKeysAndTheUpKeyThatIsNotOne) {
    EXPECT_EQ(run({"x", quitF1}), 0);
    // The empty string is a poll without a key; it uses up the first frame, so the step and the
    // turn each get a frame of their own.
    EXPECT_EQ(run({"x", "", up, left}), -1) << "byte 255 then H walks on";
    EXPECT_EQ(count("lockScreen"), 4u) << "the title, the first frame, the step, the turn";
    EXPECT_EQ(run({"x", windowClose, windowClose}), -1) << "a close request is no quit key";
    EXPECT_EQ(count("lockScreen"), 3u) << "the title and two frames";
    EXPECT_EQ(run({windowClose, escape}), 0) << "a close request on the title counts as any key";
}

TEST_F(Flow, IdleIterationsDrawNothingAndEveryKeyDraws) {
    EXPECT_EQ(run({"x"}), -1);
    EXPECT_EQ(count("lockScreen"), 2u) << "the title and only the first frame of the game";
    EXPECT_EQ(count("sleepMs 10"), 3u) << "the first frame's iteration and two idle ones";
    // The start is on the bottom row, y 7 of 0 to 7, facing north, so a step back would leave the
    // grid.
    EXPECT_EQ(run({"x", "", "\xff" "P"}), -1) << "a blocked step back";
    EXPECT_EQ(count("lockScreen"), 3u) << "a blocked step still draws a frame";
}

TEST_F(Flow, FrameOfTheQuitKeyIsDrawnFirstWithItsEvent) {
    EXPECT_EQ(run({"x", up, escape}), 0);
    std::vector<std::string> expected = {"pollKey \"\\x1b\""};
    // At (2, 6) the door answers only to "o", so this frame carries the welcome message instead of
    // an event's text.
    append(expected, frameCalls("6_2_n.bmp", 6, {std::string(welcomeMessage)}));
    append(expected, {"unlockScreen -1 -1", "sleepMs 10", "shutdownAudio", "closeScreen"});
    EXPECT_EQ(from("pollKey \"\\x1b\""), expected);
}

TEST_F(Flow, TwoKeysOnTheTitleGiveTheFirstFrameTheSecondKey) {
    // Start one cell up, where "o" opens the door.
    std::string moved = castle;
    // The start line gives x before y, while the event lines give y before x; this moves the start
    // from (2, 7) to (2, 6).
    moved.replace(moved.find("2,7,0"), 5, "2,6,0");
    dir.write("game.txt", moved);
    EXPECT_EQ(run({"a", "o"}), -1);
    const auto frame = from("pollKey \"o\"");
    ASSERT_GE(frame.size(), 53u);
    // Index 0 is the poll, 1 the lock, 2 the view, 3 to 50 the 48 map squares and 51 the text
    // band, so the first text stands at 52 and the event's sound follows it.
    EXPECT_EQ(frame[52], "drawText 5 405 0xffffffff \"A door opens.\"");
    EXPECT_EQ(frame[53], "playSoundFile $DIR/sfx/creak.ogg");
}

TEST_F(Flow, FatalEventShowsGameOverOverTheFrameThenTheTitleAgain) {
    // "x" leaves the title, two steps lead from y 7 to y 5, "k" leaves the game-over picture, "y"
    // the second title, and Escape quits the new game.
    EXPECT_EQ(run({"x", up, up, "k", "y", escape}), 0);
    const auto calls = from("pollKey \"\\xffH\"");
    // Second step: onto the trap. The frame, the game-over picture, one unlock, a key, the title.
    const auto trap = std::find(calls.begin() + 1, calls.end(), "pollKey \"\\xffH\"");
    ASSERT_NE(trap, calls.end());
    std::vector<std::string> expected = {"pollKey \"\\xffH\""};
    append(expected, frameCalls("5_2_n.bmp", 5, {"You fall!"}));
    // The game-over picture goes up under the lock still held from the frame, so both appear with
    // one unlock. There is no sleep before the wait.
    append(expected, {"playSoundFile $DIR/sfx/die.ogg", "putImage 0 0 gameover.bmp transparent",
                      "unlockScreen -1 -1", "waitKey \"k\"", "lockScreen",
                      "loadBitmap $DIR/img/kestrand.bmp screen", "unlockScreen -1 -1",
                      "waitKey \"y\"", "pollKey \"\\x1b\"", "lockScreen", "putImage 0 0 7_2_n.bmp opaque"});
    // Compares only as many calls as are listed; the rest of the new game's first frame is not
    // checked here.
    EXPECT_EQ(std::vector<std::string>(trap, trap + static_cast<long>(expected.size())), expected)
        << "the new game starts at the start position";
    EXPECT_EQ(count("lockScreen"), count("unlockScreen")) << "every lock released exactly once";
}

TEST_F(Flow, FatalFirstFrameShowsGameOverAtOnceEveryGame) {
    std::string trapped = castle;
    trapped.replace(trapped.find("7,2,n,_,-"), 9, "7,2,n,_%,-");
    dir.write("game.txt", trapped);
    // "a" starts a game whose first poll is empty, "b" leaves the game-over picture and "c" the
    // second title. The second game dies the same way, and its wait for a key ends the script.
    EXPECT_EQ(run({"a", "", "b", "c"}), -1);
    EXPECT_EQ(count("putImage 0 0 gameover.bmp transparent"), 2u);
    EXPECT_EQ(count("pollKey"), 2u) << "one frame per game, no second iteration";
    EXPECT_EQ(count("sleepMs"), 0u);
    EXPECT_EQ(count("playSoundFile $DIR/sfx/die.ogg"), 2u);
    EXPECT_EQ(count("loadBitmap $DIR/img/kestrand.bmp screen"), 2u);
}

TEST_F(Flow, MissingGameFileEndsWithStatusOneBeforeAnyScreen) {
    std::filesystem::remove(dir.path() / "game.txt");
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(calls(), std::vector<std::string>{"printLine \"Can't locate game file!\""});
}

TEST_F(Flow, MissingViewPictureEndsBeforeAnyScreenWithNothingDecoded) {
    // A missing picture in each row: the first in the grid's order, north, west, south, east, is named.
    struct Case {
        std::vector<std::string> removed;
        std::string named;
    };
    // Rows come before directions: with 7_2_w and 6_2_e both gone, 6_2_e is named because row 6 is
    // checked before row 7.
    const Case cases[] = {
        {{"5_2_n.bmp"}, "5_2_n.bmp"},
        {{"6_2_s.bmp"}, "6_2_s.bmp"},
        {{"7_2_e.bmp"}, "7_2_e.bmp"},
        {{"7_2_w.bmp", "6_2_e.bmp"}, "6_2_e.bmp"},
        {{"6_2_e.bmp", "6_2_w.bmp"}, "6_2_w.bmp"},
    };
    for (const Case& c : cases) {
        // Writes the pictures removed by the previous case again, so that each case lacks only its
        // own.
        SetUp();
        for (const auto& name : c.removed) std::filesystem::remove(dir.path() / "img" / name);
        EXPECT_EQ(run({"x"}), 1) << c.named;
        EXPECT_EQ(calls(), std::vector<std::string>{"printLine \"$DIR/img/" + c.named + " not found!\""})
            << "no screen, no audio, nothing decoded";
    }
}

TEST_F(Flow, PicturesThatAreNoFilesCountAsMissing) {
    std::filesystem::remove(dir.path() / "img/7_2_n.bmp");
    // The name exists but is a directory, so a check for mere existence would let it through.
    std::filesystem::create_directory(dir.path() / "img/7_2_n.bmp");
    EXPECT_EQ(run({"x"}), 1);
    EXPECT_EQ(count("printLine \"$DIR/img/7_2_n.bmp not found!\""), 1u);
}

TEST_F(Flow, KeysPressedWhileLoadingWaitForTheTitleLoop) {
    // Typed as the title goes up, while the audio starts and the pictures decode.
    auto& rec = resetRecording(dir.str());
    // Calls runGame directly, since run() would reset the recording and lose these settings.
    rec.pressAfter = "loadBitmap $DIR/img/kestrand.bmp screen";
    rec.pressed = {"x", up, escape};
    // Stays -1 if the keys run out, which makes the check for 0 fail.
    int status = -1;
    try {
        status = runGame();
    } catch (const ScriptEnded&) {
    }
    EXPECT_EQ(status, 0) << "all three keys taken, the last one quits";
    const auto all = calls();
    const auto taken = std::find_if(all.begin(), all.end(), [](const std::string& c) {
        return c.rfind("waitKey", 0) == 0 || c.rfind("pollKey", 0) == 0;
    });
    const auto started = std::find(all.begin(), all.end(), "playChannel 7");
    ASSERT_NE(started, all.end());
    EXPECT_GT(taken, started) << "no key is taken before everything is loaded";
    EXPECT_EQ(count("waitKey"), 1u);
    EXPECT_EQ(count("waitKey \"x\""), 1u) << "the first key leaves the title";
    EXPECT_EQ(count("putImage 0 0 6_2_n.bmp opaque"), 2u)
        << "the first frame takes the step north, the third key quits there";
    EXPECT_EQ(count("loadBitmap $DIR/img/kestrand.bmp screen"), 1u) << "the title is drawn once";
}

TEST_F(Flow, NoWindowEndsWithStatusOne) {
    auto& rec = resetRecording(dir.str());
    rec.openScreenResult = 1;
    EXPECT_EQ(runGame(), 1);
    // Audio is shut down although it was not started, and no closeScreen follows the failed open.
    // The extra parentheses keep the commas of the list from splitting the macro's arguments.
    EXPECT_EQ(recording().calls, (std::vector<std::string>{"openScreen 640 480 32 2 65 0", "shutdownAudio"}));
}

TEST(QuitKey, ExactlyEscapeAndByte255ThenSmallH) {
    EXPECT_TRUE(isQuitKey("\x1b"));
    EXPECT_TRUE(isQuitKey("\xff" "h"));
    // Near misses: no key, the capital letter, a doubled Escape, and each half of the two-byte key
    // alone.
    for (const std::string& key : {std::string(), std::string("\xff" "H"), std::string("\x1b\x1b"), std::string("h"),
                                  std::string("\xff"), std::string("\xff" "k"), std::string("q")}) {
        EXPECT_FALSE(isQuitKey(key)) << "key of " << key.size() << " bytes";
    }
}

}  // namespace
}  // namespace brask
