// brask-tool check on castles broken one way each: every mistake the game would accept silently is
// named at its line, and nothing else in the castle is blamed for it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/bmp_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"
#include "tools/sound/soundgen.h"

namespace {

namespace fs = std::filesystem;
using brask::testing::TempDir;

// Sixteen cells, a start, a description, a fatal spot and a door (lines 1 to 18).
const std::string baseCastle =
    "0,0,0,0,0,0\n0,1,1,1,0,0\n0,1,0,1,0,0\n0,1,0,1,1,0\n0,1,0,0,1,0\n0,1,1,1,1,0\n0,0,1,0,0,0\n0,0,1,0,0,0\n"
    "2,7,0\n"
    "-- entrance\n7,2,n,_,-\nA long corridor leads north.^Cold air blows in your face.\n"
    "-- trap\n1,3,e,_%,-\nThe floor gives way beneath you!\n"
    "-- door\n3,1,n,o,creak\nThe door creaks open.\n";

// Changes the first match only and works on its own copy of the text, so `baseCastle` stays whole
// for the other cases.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    // Without this throw, a phrase that no longer stands in the castle would give back the
    // unbroken text, and the case would test nothing.
    if (at == std::string::npos) throw std::logic_error("no \"" + from + "\" in the castle");
    return text.replace(at, from.size(), to);
}

std::string moreRecords(int count) {
    std::string records;
    for (int i = 0; i < count; ++i) records += "-- more\n5,3,s,_,-\nA corner.\n";
    return records;
}

// The base castle with its pictures painted and its sounds made once, copied for every case.
class CheckCommand : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. Painting and sound making are the costly part,
    // so the cases copy the result instead of repeating it.
    static void SetUpTestSuite() {
        base = new TempDir;
        // paint reads this file, so it has to be there before the run on the next line.
        base->write("game.txt", baseCastle);
        ASSERT_EQ(brask::testing::runBraskTool("paint " + base->str() + "/game.txt " + base->str() + "/img").status, 0);
        // `copy_file` below does not make missing folders, so sfx has to exist before the tune
        // goes in.
        fs::create_directories(base->path() / "sfx");
        for (const char* name : {"die", "creak"}) {
            ASSERT_EQ(brask::testing::runBraskTool(std::string("sound ") + name + " " + base->str() + "/sfx/" + name +
                                                   ".ogg").status,
                      0);
        }
        // The tune comes from the source tree's own data folder; only the two sounds that the base
        // castle's spots play are made here.
        fs::copy_file(std::string(BRASK_SOURCE_DIR) + "/data/sfx/tombreel.mo3", base->path() / "sfx/tombreel.mo3");
    }
    static void TearDownTestSuite() {
        delete base;
        // The pointer is static and outlives the suite, so it must not keep pointing at the
        // deleted folder object.
        base = nullptr;
    }

    // A fresh copy of the base castle with `gameText` as its game.txt.
    void makeCastle(const std::string& gameText) {
        // Assigning here destroys the `TempDir` of the case before, so a path taken from the
        // earlier castle must not be used after this call.
        castle = std::make_unique<TempDir>();
        // Copies what is inside the base folder into the new one, which already exists. paint is
        // not run again, so the pictures are still those of the base grid even when `gameText` has
        // another grid.
        fs::copy(base->path(), castle->path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // Must follow the copy: `overwrite_existing` would otherwise put the base castle's
        // game.txt back over the case's text.
        castle->write("game.txt", gameText);
    }

    // Needs a castle from `makeCastle` first, since the pointer is null until then. Standard error
    // is joined to standard output, so `run.out` holds whatever the tool says on either.
    brask::testing::ToolRun check() { return brask::testing::runBraskTool("check " + castle->str() + " 2>&1"); }

    // Shared by all tests of the suite and only read once it is set up; a test that changed it
    // would spoil every castle copied later.
    static TempDir* base;
    std::unique_ptr<TempDir> castle;
};

TempDir* CheckCommand::base = nullptr;

// The control for the broken castles: whatever warning they get comes from their one change. The
// whole output is compared, so even one extra line fails. The grid rows hold 0 + 3 + 2 + 3 + 2 + 4
// + 1 + 1 = 16 walkable cells.
TEST_F(CheckCommand, TheBaseCastleIsClean) {
    makeCastle(baseCastle);
    const auto run = check();
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, castle->str() + ": 16 walkable cells, 3 event spots, 0 warnings\n");
}

TEST_F(CheckCommand, TheSampleCastleIsClean) {
    const auto run = brask::testing::runBraskTool(std::string("check ") + BRASK_SOURCE_DIR "/data 2>&1");
    EXPECT_EQ(run.status, 0) << run.out;
    // The blank before the 0 matters: without it "10 warnings" would match too.
    EXPECT_NE(run.out.find(" 0 warnings\n"), std::string::npos) << run.out;
}

TEST_F(CheckCommand, CrLfLineEndsCountTheSameLines) {
    std::string crlf;
    for (const char c : replaced(baseCastle, "o,creak", "O,creak")) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    makeCastle(crlf);
    const auto run = check();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("game.txt:17: warning: trigger \"O\" holds a capital letter"), std::string::npos) << run.out;
}

// One row of the table: `gameText` becomes game.txt in a fresh copy, then `breakFiles`, if set,
// damages files in that copy. It is a plain function pointer, so the lambdas in the table cannot
// capture anything.
struct BrokenCastle {
    const char* what;
    std::string gameText;
    std::vector<std::string> expected;  // lines that must appear, whole or as their beginning
    void (*breakFiles)(const fs::path& castle) = nullptr;
};

// The first line of the output has no newline before it, hence the two tests. Tying the match to a
// line's start keeps a phrase in the middle of another message from passing.
bool hasLineStarting(const std::string& output, const std::string& line) {
    return output.starts_with(line) || output.find("\n" + line) != std::string::npos;
}

void removeFile(const fs::path& file) { fs::remove(file); }

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The result is always `bytes` long; if the file is shorter, the rest stays zero bytes. The case
// that cuts a picture short reads and rewrites the same path, which works because the prefix is
// already in memory when `writeFile` truncates the file.
std::string readPrefix(const fs::path& file, std::size_t bytes) {
    std::ifstream in(file, std::ios::binary);
    std::string text(bytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(bytes));
    return text;
}

// A second of a 440 Hz tone at `amplitude` (full scale 1) as an Ogg Vorbis file.
void writeTone(const fs::path& file, float amplitude) {
    // In decibels the level is 20 * log10(amplitude): 0.0005 gives about -66, 0.01 gives -40, and
    // 1.6 lies above full scale. Vorbis is lossy, so the level read back can differ a little, and
    // the faint case expects only the beginning "-6".
    const auto tone = brask::soundgen::tone(brask::soundgen::Waveform::sine, 440.0, 1.0, 44100, amplitude);
    brask::soundgen::writeFile(file.string(), brask::soundgen::encodeOggVorbis(tone));
}

const std::string entrance = "A long corridor leads north.^Cold air blows in your face.";

const std::vector<BrokenCastle>& brokenCastles() {
    static const std::vector<BrokenCastle> cases = {
        {"start outside the grid", replaced(baseCastle, "2,7,0\n", "7,9,0\n"),
         {"game.txt:9: warning: the start (row 9, column 7) lies outside the 6 x 8 grid"}},
        {"start on a wall", replaced(baseCastle, "2,7,0\n", "0,0,0\n"),
         {"game.txt:9: warning: the start (row 0, column 0) is on a wall"}},
        {"start facing out of range", replaced(baseCastle, "2,7,0\n", "2,7,4\n"),
         {"game.txt:9: warning: the start facing 4 is not 0 (north), 1 (west), 2 (south) or 3 (east)"}},
        {"two missing view pictures", baseCastle,
         {"game.txt:4: warning: cell (row 3, column 1) facing south: img/3_1_s.bmp is missing",
          "game.txt:6: warning: cell (row 5, column 4) facing east: img/5_4_e.bmp is missing"},
         [](const fs::path& c) {
             removeFile(c / "img/3_1_s.bmp");
             removeFile(c / "img/5_4_e.bmp");
         }},
        {"a view picture that is no BMP", baseCastle,
         {"game.txt:2: warning: cell (row 1, column 1) facing north: img/1_1_n.bmp is not a BMP picture the game reads"},
         [](const fs::path& c) { writeFile(c / "img/1_1_n.bmp", "this is text"); }},
        {"a view picture of the wrong size", baseCastle,
         {"game.txt:8: warning: cell (row 7, column 2) facing west: img/7_2_w.bmp is 320 x 200, not 640 x 480"},
         [](const fs::path& c) { writeFile(c / "img/7_2_w.bmp", brask::testing::solidBmp24(320, 200, 0x808080)); }},
        {"a view picture cut short", baseCastle,
         {"game.txt:3: warning: cell (row 2, column 3) facing east: img/2_3_e.bmp has damaged or missing pixel data"},
         [](const fs::path& c) { writeFile(c / "img/2_3_e.bmp", readPrefix(c / "img/2_3_e.bmp", 3000)); }},
        {"a directory named like a view picture", baseCastle,
         {"game.txt:5: warning: cell (row 4, column 1) facing west: img/4_1_w.bmp is not a readable regular file"},
         [](const fs::path& c) {
             // The file has to go first, because a folder cannot be made under a name that is
             // taken.
             removeFile(c / "img/4_1_w.bmp");
             fs::create_directory(c / "img/4_1_w.bmp");
         }},
        {"no title and no game-over picture", baseCastle,
         {"img/kestrand.bmp: warning: img/kestrand.bmp is missing: the title stays black",
          "img/gameover.bmp: warning: img/gameover.bmp is missing: a fatal spot shows no game-over picture"},
         [](const fs::path& c) {
             // No line of game.txt names these two pictures, so their warnings begin with the
             // picture's path instead of a line number.
             removeFile(c / "img/kestrand.bmp");
             removeFile(c / "img/gameover.bmp");
         }},
        {"a spot on a wall", replaced(baseCastle, "7,2,n,_,-", "0,0,n,_,-"),
         {"game.txt:11: warning: event spot (row 0, column 0) is on a wall: it never fires"}},
        {"a spot outside the grid", replaced(baseCastle, "7,2,n,_,-", "2,7,n,_,-"),
         {"game.txt:11: warning: event spot (row 2, column 7) lies outside the 6 x 8 grid: it never fires"}},
        {"a walkable cell and a spot nobody reaches",
         replaced(baseCastle, "0,0,0,0,0,0\n0,1", "0,0,0,0,0,1\n0,1") + "-- far away\n0,5,w,_,-\nLonely.\n",
         {"game.txt:1: warning: walkable cell (row 0, column 5) cannot be reached from the start",
          "game.txt:20: warning: event spot (row 0, column 5) cannot be reached from the start"}},
        {"a trigger with a capital letter", replaced(baseCastle, "o,creak", "O,creak"),
         {"game.txt:17: warning: trigger \"O\" holds a capital letter: it never fires"}},
        {"a trigger with a blank", replaced(baseCastle, "7,2,n,_,-", "7,2,n,_ ,-"),
         {"game.txt:11: warning: trigger \"_ \" holds a blank: it never fires"}},
        {"a trigger of two letters", replaced(baseCastle, "o,creak", "op,creak"),
         {"game.txt:17: warning: trigger \"op\" is more than one character: no key gives it"}},
        {"an empty trigger away from the start", replaced(baseCastle, "o,creak", ",creak"),
         {"game.txt:17: warning: empty trigger: it fires only in a game's first frame, and only at the start"}},
        {"a facing that is no letter", replaced(baseCastle, "7,2,n,", "7,2,north,"),
         {"game.txt:11: warning: facing \"north\" is not n, w, s or e: the game reads it as north"}},
        {"a sound with no file", replaced(baseCastle, "o,creak", "o,squeak"),
         {"game.txt:17: warning: sound \"squeak\" names no file in sfx/ (sfx/squeak.ogg)"}},
        {"a sound name the game refuses", replaced(baseCastle, "o,creak", "o,../creak"),
         {"game.txt:17: warning: the game refuses the sound name \"../creak\""}},
        {"a sound that is no Ogg file", baseCastle,
         {"game.txt:17: warning: sfx/creak.ogg is not an Ogg file"},
         [](const fs::path& c) { writeFile(c / "sfx/creak.ogg", "RIFF....WAVE"); }},
        {"a fatal spot without die.ogg", baseCastle,
         {"game.txt:14: warning: this fatal spot plays sfx/die.ogg, which is missing"},
         [](const fs::path& c) { removeFile(c / "sfx/die.ogg"); }},
        {"a fatal spot with an empty sound", replaced(baseCastle, "_%,-", "_%,\"\""),
         {"game.txt:14: warning: empty sound field: this fatal spot is silent"}},
        {"no tune", baseCastle,
         {"sfx/tombreel.mo3: warning: the tune is missing: the game plays without music"},
         [](const fs::path& c) { removeFile(c / "sfx/tombreel.mo3"); }},
        {"52 records", baseCastle + moreRecords(49),
         {"game.txt:163: warning: 1 event record after the 51st is dropped: the game holds 51"}},
        {"empty lines after the last record", baseCastle + "\n\n\n\n\n\n\n\n",
         {"game.txt:19: warning: empty lines after the last record add 2 empty event spots"}},
        {"a spot that an earlier wildcard hides", baseCastle + "-- later\n7,2,n,x,-\nNever seen.\n",
         {"game.txt:20: warning: this spot never fires: the spot on line 11 has the same place, facing and the "
          "trigger \"_\" and always wins"}},
        {"a spot that an earlier twin hides", baseCastle + "-- twin\n3,1,n,o,-\nNever seen either.\n",
         {"game.txt:20: warning: this spot never fires: the spot on line 17 has the same place, facing and "
          "trigger and always wins"}},
        {"a panel line longer than the panel", replaced(baseCastle, entrance, "Short.^" + std::string(85, 'x')),
         {"game.txt:12: warning: panel line 2 is 85 characters long: the panel shows 79, 6 characters lost"}},
        {"two long lines in one text", replaced(baseCastle, entrance, std::string(80, 'a') + "^" + std::string(100, 'b')),
         {"game.txt:12: warning: panel line 1 is 80 characters long: the panel shows 79, 1 character lost",
          "game.txt:12: warning: panel line 2 is 100 characters long: the panel shows 79, 21 characters lost"}},
        {"more lines than the panel holds", replaced(baseCastle, "The floor gives way beneath you!", "1^2^3^4^5^6^7^8^9^10^11"),
         {"game.txt:15: warning: the text has 11 panel lines: the panel shows 9, the last 2 (4 characters) lost"}},
        {"a UTF-8 letter code page 437 has", replaced(baseCastle, "The door creaks", "The caf\xC3\xA9 door creaks"),
         {"game.txt:18: warning: \"\xC3\xA9\" (U+00E9) is written in UTF-8: the panel shows code page 437, 2 wrong "
          "glyphs for it; write the single byte 130 (0x82) instead"}},
        {"UTF-8 punctuation with a plain stand-in", replaced(baseCastle, entrance, "The gate\xE2\x80\x99s bars \xE2\x80\x94 rusty"),
         {"game.txt:12: warning: \"\xE2\x80\x99\" (U+2019) is written in UTF-8: the panel shows code page 437, 3 wrong "
          "glyphs for it; code page 437 has no such character, write ' instead",
          "game.txt:12: warning: \"\xE2\x80\x94\" (U+2014) is written in UTF-8: the panel shows code page 437, 3 wrong "
          "glyphs for it; code page 437 has no such character, write - instead"}},
        {"a UTF-8 character with no stand-in at all", replaced(baseCastle, entrance, "A snowman \xE2\x98\x83 here"),
         {"game.txt:12: warning: \"\xE2\x98\x83\" (U+2603) is written in UTF-8: the panel shows code page 437, 3 "
          "wrong glyphs for it; code page 437 has no such character"}},
        {"a tune that is no module", baseCastle,
         {"sfx/tombreel.mo3: warning: libopenmpt cannot load it as a module: the game plays without music"},
         [](const fs::path& c) { writeFile(c / "sfx/tombreel.mo3", std::string(4000, 'M')); }},
        {"a silent sound", baseCastle,
         {"sfx/creak.ogg: warning: silent: every sample is zero"},
         [](const fs::path& c) { writeTone(c / "sfx/creak.ogg", 0.0f); }},
        {"a sound too faint to hear", baseCastle,
         {"sfx/creak.ogg: warning: silent: its loudest sample is at -6"},
         [](const fs::path& c) { writeTone(c / "sfx/creak.ogg", 0.0005f); }},
        {"a FIFO named like a sound, never opened", baseCastle,
         {"game.txt:17: warning: sound \"creak\" names no file in sfx/ (sfx/creak.ogg)"},
         [](const fs::path& c) {
             removeFile(c / "sfx/creak.ogg");
             // Opening a FIFO for reading blocks until a writer comes, so a check that opened it
             // would hang here. mkfifo fails on an existing name, hence the removal before it. A
             // failed ASSERT leaves only this lambda, and the case still runs on.
             ASSERT_EQ(::mkfifo((c / "sfx/creak.ogg").c_str(), 0600), 0);
         }},
        {"a sound that clips", baseCastle,
         {"sfx/die.ogg: warning: clips: "},
         [](const fs::path& c) { writeTone(c / "sfx/die.ogg", 1.6f); }},
    };
    return cases;
}

TEST_F(CheckCommand, NamesEachMistakeAtItsLine) {
    for (const BrokenCastle& c : brokenCastles()) {
        // Adds the case's name to each failure below; the EXPECT checks let the remaining cases
        // run after one fails.
        SCOPED_TRACE(c.what);
        makeCastle(c.gameText);
        // Comes after `makeCastle`, so the damage lands in this case's copy and not in the base
        // castle.
        if (c.breakFiles) c.breakFiles(castle->path());
        const auto run = check();
        EXPECT_EQ(run.status, 1) << run.out;
        for (const std::string& line : c.expected) {
            // Only the listed lines are required. A change can bring further warnings with it, and
            // those do not fail the case.
            EXPECT_TRUE(hasLineStarting(run.out, line)) << "expected: " << line << "\nactual:\n" << run.out;
        }
        // The count in the summary matches the warnings printed.
        int warnings = 0;
        // The summary line has no ": warning: " in it and so does not count itself.
        for (std::size_t at = run.out.find(": warning: "); at != std::string::npos; at = run.out.find(": warning: ", at + 1)) {
            ++warnings;
        }
        // Leaving off the plural s lets both "1 warning" and "2 warnings" match, and the comma and
        // blank in front keep a count of 1 from matching 11.
        EXPECT_NE(run.out.find(", " + std::to_string(warnings) + " warning"), std::string::npos) << run.out;
    }
}

// What the panel shows whole, up to its last glyph and line, and code page 437 written as single
// bytes, is clean; so are a quiet sound and a loud one that stays below full scale.
TEST_F(CheckCommand, TextAndSoundsAtTheLimitsAreClean) {
    std::string nineLines = std::string(79, 'x');
    for (int line = 2; line <= 9; ++line) nineLines += "^" + std::string(79, static_cast<char>('a' + line));
    // Byte 0x82 is the é of code page 437. 0xC3 could begin a UTF-8 letter, but a blank follows
    // it, so it has to pass as a single byte. The blanks also end the hex escapes, which would
    // otherwise take in any hex digit that came next.
    makeCastle(replaced(replaced(baseCastle, entrance, nineLines), "The door creaks", "The caf\x82 door \xC3 creaks"));
    // Quiet at about -40 decibels, yet well above the -66 of the case that is reported as silent.
    writeTone(castle->path() / "sfx/creak.ogg", 0.01f);
    writeTone(castle->path() / "sfx/die.ogg", 0.9f);
    const auto run = check();
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(" 0 warnings\n"), std::string::npos) << run.out;
}

// Status 2 sets a castle that cannot be read apart from one with warnings, which gives 1. Three
// ways lead there: a folder that does not exist, a folder without game.txt, and no folder named at
// all.
TEST_F(CheckCommand, AnUnreadableDirectoryIsAnErrorNotAWarning) {
    TempDir empty;
    const auto missing = brask::testing::runBraskTool("check " + empty.str() + "/nothing 2>&1");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.out.find("game.txt: error: cannot be read"), std::string::npos) << missing.out;
    EXPECT_EQ(brask::testing::runBraskTool("check " + empty.str() + " 2>/dev/null").status, 2);
    EXPECT_EQ(brask::testing::runBraskTool("check 2>/dev/null").status, 2);
}

}  // namespace
