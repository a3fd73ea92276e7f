// The game data file: field, number, line and end rules, and whole files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/game_file.h"
#include "tests/support/temp_dir.h"

namespace brask {
namespace {

// ---- number conversion ----------------------------------------------------------------------

struct Conversion {
    const char* field;
    // The result after rounding, wrapping or saturating to 32 bits.
    std::int32_t value;
};

class ConvertIntField : public ::testing::TestWithParam<Conversion> {};

// The field's text is passed straight to the conversion, so the rules for splitting a file into
// fields play no part here.
TEST_P(ConvertIntField, GivesTheValueOfTheNumberRules) {
    const Conversion& c = GetParam();
    EXPECT_EQ(convertIntField(c.field), c.value) << "field \"" << c.field << "\"";
}

// The rows show where two overflow rules part. A plain decimal integer stops at 4294967295 and is
// then taken as signed 32-bit, so 2147483648 becomes the smallest value and 4294967295 or more
// gives -1; with a minus sign, -4294967295 comes out as 1. A field with a point or an exponent
// counts as a fraction and stops at the signed limits, so 3e9 gives 2147483647. "&17" is octal: 1
// * 8 + 7 = 15. The smallest value is written as -2147483647 - 1 because 2147483648 does not fit
// in an int.
INSTANTIATE_TEST_SUITE_P(
    Table, ConvertIntField,
    ::testing::Values(
        // the documented examples
        Conversion{"12", 12}, Conversion{"-3", -3}, Conversion{"1.5", 2}, Conversion{"2.5", 2},
        Conversion{"-1.5", -2}, Conversion{"1e3", 1000}, Conversion{"1d2", 100}, Conversion{"&H1F", 31},
        Conversion{"&b101", 5}, Conversion{"&17", 15}, Conversion{"&x1", 0}, Conversion{"&", 0},
        Conversion{"7abc", 7}, Conversion{"abc", 0}, Conversion{"", 0},
        // halves to even, exponents, prefixes
        Conversion{"0.5", 0}, Conversion{"3.5", 4}, Conversion{"-2.5", -2}, Conversion{"1.5e1", 15},
        Conversion{"1D", 1}, Conversion{"1e", 1}, Conversion{"1E+2", 100}, Conversion{"25e-1", 2},
        Conversion{".", 0}, Conversion{"-.5", 0}, Conversion{"1.2.3", 1},
        // fractions beyond 32 bits saturate
        Conversion{"1e400", 2147483647}, Conversion{"-1e400", -2147483647 - 1}, Conversion{"3e9", 2147483647},
        // 32-bit wrap and saturation of decimal integers
        Conversion{"2147483647", 2147483647}, Conversion{"2147483648", -2147483647 - 1},
        Conversion{"4294967295", -1}, Conversion{"4294967296", -1}, Conversion{"99999999999999999999", -1},
        Conversion{"-2147483648", -2147483647 - 1}, Conversion{"-4294967295", 1}, Conversion{"-0", 0},
        Conversion{"+7", 7}, Conversion{"  12", 12},
        // the "&" forms keep the low 32 bits and take no sign
        Conversion{"&HFFFFFFFF", -1}, Conversion{"&H100000001", 1}, Conversion{"&h1e", 30},
        Conversion{"&O17", 15}, Conversion{"&o8", 0}, Conversion{"&B102", 2}, Conversion{"&H", 0},
        Conversion{"&-5", 0}, Conversion{" &H10", 16},
        // a fraction letter after the "&" does not make a fraction; before it, it does
        Conversion{"1&e", 1}, Conversion{"1.5&H10", 2}));

// ---- field, line and end rules --------------------------------------------------------------

// Reads are scripted as letters: i = readIntField, t = readTextField, l = readLine, e = atEnd,
// n = line.
struct FieldCase {
    const char* name;
    std::string bytes;
    // One letter per read, carried out in this order on the same reader, so each read starts where
    // the one before it stopped.
    const char* reads;
    std::vector<std::string> expected;  // numbers in decimal, texts and lines as they are, e as 0/1
};

// Chunk sizes that put a chunk's end at every place in the short cases, and the game's own.
constexpr std::size_t chunkSizes[] = {1, 2, 3, 5, GameFileReader::defaultChunkBytes};

// Turns each result into a string so that numbers, texts, end checks and line numbers can be
// compared as one list. A letter without a case adds nothing, so a mistyped script shows up as a
// list that is too short.
std::vector<std::string> runReads(const std::string& bytes, const char* reads,
                                  std::size_t chunkBytes = GameFileReader::defaultChunkBytes) {
    GameFileReader reader(chunkBytes);
    reader.openBytes(bytes);
    std::vector<std::string> results;
    for (const char* r = reads; *r; ++r) {
        switch (*r) {
            case 'i': results.push_back(std::to_string(reader.readIntField())); break;
            case 't': results.push_back(reader.readTextField()); break;
            case 'l': results.push_back(reader.readLine()); break;
            case 'e': results.push_back(reader.atEnd() ? "1" : "0"); break;
            // The "line " prefix keeps a line number from being mistaken for a field's value in
            // the expected list.
            case 'n': results.push_back("line " + std::to_string(reader.line())); break;
        }
    }
    return results;
}

class FieldRules : public ::testing::TestWithParam<FieldCase> {};

// The same expected list must hold for each chunk size. With chunks of one byte, pairs such as CR
// LF or a closing quote and its comma are always split between two chunks.
TEST_P(FieldRules, ReadAsTheRulesSay) {
    const FieldCase& c = GetParam();
    for (const std::size_t chunkBytes : chunkSizes) {
        EXPECT_EQ(runReads(c.bytes, c.reads, chunkBytes), c.expected) << c.name << ", chunks of " << chunkBytes;
    }
}

// Three digits more than a number field takes: the first 67 overflow to -1, and the remaining 111
// is read as a field of its own before the 5.
const std::string digits70(70, '1');
// Four bytes more than the 4096 a text field takes, so the second read gives "aaaa".
const std::string text4100(4100, 'a');

// What follows a field decides where the next read starts. After a number, blanks are passed over,
// and a character such as the x in "1 x" is held back for the next read, even if that is a line
// read. A closing quote ends a text field but not a number field: "ab"cd gives two texts, while
// "1"2 gives the single number 12. A read at the end of the file gives an empty text or 0, so a
// case may ask for more values than its bytes hold.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldRules,
    ::testing::Values(
        FieldCase{"commas", "1,2,3", "iiie", {"1", "2", "3", "1"}},
        FieldCase{"spaces split number fields", "1 0 1\n", "iiie", {"1", "0", "1", "1"}},
        FieldCase{"blanks before a field are skipped", "  \t7,\t 8", "ii", {"7", "8"}},
        FieldCase{"text keeps inner and trailing blanks", "a b ,c", "tt", {"a b ", "c"}},
        FieldCase{"quoted text holds commas, blanks after the quote dropped", "\"x,y\"  ,z", "tt", {"x,y", "z"}},
        FieldCase{"quoted number goes on after the quote", "\"1\"2,3", "ii", {"12", "3"}},
        FieldCase{"quote inside a field is stored", "a\"b,c", "tt", {"a\"b", "c"}},
        FieldCase{"text field ends at the closing quote", "\"ab\"cd,e", "ttt", {"ab", "cd", "e"}},
        FieldCase{"a line end ends a quoted stretch", "\"ab\ncd\"", "tt", {"ab", "cd\""}},
        FieldCase{"empty line gives an empty field", "\n5", "ii", {"0", "5"}},
        FieldCase{"CR LF ends a field", "a\r\nb", "tte", {"a", "b", "1"}},
        FieldCase{"CR alone ends a field and holds back", "a\rb", "tt", {"a", "b"}},
        FieldCase{"number then blanks then line end", "4   \n5", "ii", {"4", "5"}},
        FieldCase{"number then blanks then CR LF", "4  \r\n5", "ii", {"4", "5"}},
        FieldCase{"field at the end of the file is empty", "", "itl", {"0", "", ""}},
        FieldCase{"number field limit splits", digits70 + ",5", "iii", {"-1", "111", "5"}},
        FieldCase{"text field limit splits", text4100 + "\n", "tt", {std::string(4096, 'a'), "aaaa"}},
        FieldCase{"control bytes and high bytes are stored", "\x01\xff\x7f,", "t", {"\x01\xff\x7f"}},
        FieldCase{"line drops LF and one CR", "abc\r\nx", "ll", {"abc", "x"}},
        FieldCase{"CR inside a line stays", "a\rb\nc", "ll", {"a\rb", "c"}},
        FieldCase{"CR before the end of the file is dropped", "abc\r", "le", {"abc", "1"}},
        FieldCase{"line keeps commas, quotes, blanks and carets", " a,\"b\" ^c \n", "l", {" a,\"b\" ^c "}},
        FieldCase{"trailing line end is not the end", "x\n\n", "lele", {"x", "0", "", "1"}},
        FieldCase{"a held-back character begins the next line", "1 x\nrest", "ill", {"1", "x", "rest"}},
        FieldCase{"held-back character means not at the end", "1 x", "ie", {"1", "0"}},
        FieldCase{"line numbers count LFs, not CRs", "n\r\n1,2\n\rx\n", "nlnilnlnlen",
                  {"line 1", "n", "line 2", "1", "2", "line 3", "\rx", "line 4", "", "1", "line 4"}},
        FieldCase{"line number after a field that ended at its line end", "a\nb\n", "tntn", {"a", "line 2", "b", "line 3"}}));

// A line keeps its first lineLimit bytes; the rest, however long, is passed over up to the LF or the
// end of the file, and the CR before either goes whether or not the line was cut.
TEST(FieldRules, LineKeepsItsFirstBytesUpToTheLimit) {
    // The lengths lie just below, at and just above the limit, where the CR is the last byte that
    // fits, the first that does not, or comes after bytes already dropped. The long lines make the
    // reader pass over a great deal.
    const struct {
        std::size_t length;  // bytes of the line before its end
        const char* end;     // "" and "\r" end the file
    } cases[] = {{lineLimit - 1, "\r\n"}, {lineLimit, "\r\n"}, {lineLimit + 1, "\r\n"}, {lineLimit, "\n"},
                 {lineLimit + 1, "\n"},    {100000, "\r\n"},    {100000, ""},         {lineLimit, "\r"},
                 {lineLimit - 1, "\r"}};
    for (const auto& c : cases) {
        std::string line(c.length, 'q');
        line[0] = 'a';  // shows that the kept part is the start
        const bool lineFeed = std::string_view(c.end).ends_with('\n');
        // With an LF there is a second line to prove that reading goes on at the right byte.
        // Without one the file is over, and both number reads give 0.
        const std::string after = lineFeed ? "7,8" : "";
        // In the order of the reads "lniie": the kept text, the line number after it, two numbers
        // and the end check. The line number rises only if an LF was read.
        const std::vector<std::string> expected = {line.substr(0, lineLimit), lineFeed ? "line 2" : "line 1",
                                                   lineFeed ? "7" : "0", lineFeed ? "8" : "0", "1"};
        // Chunks of 7 bytes split the line many times, chunks of lineLimit end just where the kept
        // part ends, and the default is what the game uses.
        for (const std::size_t chunkBytes : {std::size_t{7}, lineLimit, GameFileReader::defaultChunkBytes}) {
            const std::vector<std::string> got = runReads(line + c.end + after, "lniie", chunkBytes);
            // Compares inside EXPECT_TRUE so that a failure reports sizes instead of printing
            // thousands of bytes.
            EXPECT_TRUE(got == expected) << "length " << c.length << ", end " << (lineFeed ? "with" : "without")
                                         << " LF, chunks of " << chunkBytes << ": kept " << got[0].size()
                                         << " bytes, then " << got[1] << ", " << got[2] << ", " << got[3] << ", " << got[4];
        }
    }
}

TEST(FieldRules, ALineOfNulBytesCostsNoMoreThanTheLimit) {
    // The line spans more than three chunks, so passing over its rest has to carry on from chunk
    // to chunk until the LF turns up.
    const std::string nuls(3 * GameFileReader::defaultChunkBytes + 17, '\0');
    const std::vector<std::string> reads = runReads("text" + nuls + "\nnext", "lle");
    // "text" takes 4 of the kept bytes, which leaves lineLimit - 4 for the zero bytes. They count
    // like other bytes and do not end the text.
    EXPECT_TRUE(reads[0] == "text" + nuls.substr(0, lineLimit - 4)) << "kept " << reads[0].size() << " bytes";
    EXPECT_EQ(reads[1], "next");
    EXPECT_EQ(reads[2], "1");
}

// ---- whole files ----------------------------------------------------------------------------------

const char* const workedExample =
    "0,0,0,0,0,0\n"
    "0,1,1,1,0,0\n"
    "0,1,0,1,0,0\n"
    "0,1,0,1,1,0\n"
    "0,1,0,0,1,0\n"
    "0,1,1,1,1,0\n"
    "0,0,1,0,0,0\n"
    "0,0,1,0,0,0\n"
    "2,7,0\n"
    "-- entrance\n"
    "7,2,n,_,-\n"
    "A long corridor leads north.^Cold air blows in your face.\n"
    "-- trap\n"
    "1,3,E,_%,-\n"
    "The floor gives way beneath you!\n"
    "-- door\n"
    "3,1,n,o,creak\n"
    "The door creaks open.\n";

struct Walkable {
    std::vector<std::pair<int, int>> cells;
};

// Reads from where the reader stands, so the caller chooses the source and chunk size and can
// check the reader's position afterwards. Without a walkable list the cells are simply not
// collected.
GameData readAllFrom(GameFileReader& reader, std::vector<std::pair<int, int>>* walkable = nullptr) {
    GameData data;
    readGameData(reader, data, [walkable](int x, int y) {
        if (walkable) walkable->emplace_back(x, y);
        // Returning true lets the grid go on to its end; false would stop the reading at this
        // cell.
        return true;
    });
    return data;
}

GameData readAll(const std::string& bytes, std::vector<std::pair<int, int>>* walkable = nullptr) {
    GameFileReader reader;
    reader.openBytes(bytes);
    return readAllFrom(reader, walkable);
}

// Replaces each LF and leaves other bytes alone, so the input must have plain LF ends: a CR LF in
// it would become CR CR LF.
std::string withLineEnds(std::string text, const std::string& lineEnd) {
    std::string out;
    for (const char c : text) out += c == '\n' ? lineEnd : std::string(1, c);
    return out;
}

// Uses EXPECT rather than ASSERT, so one wrong field does not hide the others. The arguments take
// x before y, the reverse of the order in the file.
void expectSlot(const EventRecord& slot, int x, int y, int facing, const std::string& trigger, bool fatal,
                const std::string& sound, const std::string& text) {
    EXPECT_EQ(slot.x, x);
    EXPECT_EQ(slot.y, y);
    EXPECT_EQ(slot.facing, facing);
    EXPECT_EQ(slot.trigger, trigger);
    EXPECT_EQ(slot.fatal, fatal);
    EXPECT_EQ(slot.sound, sound);
    EXPECT_EQ(slot.text, text);
}

// A slot that was not filled looks the same as one filled from empty lines; events.count is what
// tells them apart.
void expectUnfilled(const EventRecord& slot) { expectSlot(slot, 0, 0, 0, "", false, "", ""); }

TEST(GameFile, WorkedExampleGivesGridStartAndSlots) {
    // Both kinds of line end must give the same data, so no CR may be left in a sound or at the
    // end of a text.
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        SCOPED_TRACE(lineEnd == "\n" ? "LF" : "CR LF");
        std::vector<std::pair<int, int>> walkable;
        const GameData data = readAll(withLineEnds(workedExample, lineEnd), &walkable);
        // Row by row, left to right. The fourth line, 0,1,0,1,1,0, is y 3 and gives (1, 3), (3, 3)
        // and (4, 3).
        const std::vector<std::pair<int, int>> expectedCells = {
            {1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {3, 3}, {4, 3}, {1, 4},
            {4, 4}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {2, 6}, {2, 7}};
        EXPECT_EQ(walkable, expectedCells) << "walkable cells in file order";
        EXPECT_EQ(data.start.x, 2);
        EXPECT_EQ(data.start.y, 7);
        EXPECT_EQ(data.start.facing, 0);
        EXPECT_EQ(data.events.count, 3);
        expectSlot(data.events.slots[0], 2, 7, 0, "_", false, "-",
                   "A long corridor leads north.^Cold air blows in your face.");
        // From the record 1,3,E,_%,-: y is 1 and x is 3, E is facing 3, and the % is taken off the
        // trigger and makes the event fatal.
        expectSlot(data.events.slots[1], 3, 1, 3, "_", true, "-", "The floor gives way beneath you!");
        expectSlot(data.events.slots[2], 1, 3, 0, "o", false, "creak", "The door creaks open.");
        for (int i = 3; i < eventSlots; ++i) expectUnfilled(data.events.slots[i]);
    }
}

// Goes through the slots past events.count as well, so a stray write into an unused slot is
// noticed.
void expectSameData(const GameData& a, const GameData& b) {
    for (int y = 0; y < gridHeight; ++y) {
        for (int x = 0; x < gridWidth; ++x) EXPECT_EQ(a.grid.at(x, y), b.grid.at(x, y)) << x << "," << y;
    }
    EXPECT_EQ(a.start.x, b.start.x);
    EXPECT_EQ(a.start.y, b.start.y);
    EXPECT_EQ(a.start.facing, b.start.facing);
    EXPECT_EQ(a.events.count, b.events.count);
    for (int i = 0; i < eventSlots; ++i) {
        const EventRecord& s = b.events.slots[i];
        SCOPED_TRACE("slot " + std::to_string(i));
        expectSlot(a.events.slots[i], s.x, s.y, s.facing, s.trigger, s.fatal, s.sound, s.text);
    }
}

// The game reads game.txt through open(); the file's chunks and the bytes' chunks give the same data
// wherever the chunks end.
TEST(GameFile, FileAndBytesGiveTheSameDataAtEveryChunkSize) {
    // Adds a fourth record with LF ends to a file with CR LF ends. It has a quoted comma, blanks
    // around a comma and a text longer than the line limit, so that small chunks cut through each
    // of these.
    const std::string file = withLineEnds(workedExample, "\r\n") + "--\n2,2,s,\"q,r\" ,  boom\n" +
                             std::string(5000, 'z') + "\r\n";
    const GameData expected = readAll(file);
    EXPECT_EQ(expected.events.count, 4);
    testing::TempDir dir;
    const std::string path = dir.write("game.txt", file).string();
    for (const std::size_t chunkBytes : chunkSizes) {
        SCOPED_TRACE("chunks of " + std::to_string(chunkBytes));
        GameFileReader fromFile(chunkBytes);
        ASSERT_TRUE(fromFile.open(path));
        // The reader must be left at the end of the file, which the next line checks; a byte too
        // few read would show there even if the data agreed.
        expectSameData(readAllFrom(fromFile), expected);
        EXPECT_TRUE(fromFile.atEnd());
        GameFileReader fromBytes(chunkBytes);
        fromBytes.openBytes(file);
        expectSameData(readAllFrom(fromBytes), expected);
    }
}

// A line that runs through a hole of a sparse file: its start is kept, and the lines after the hole
// are read as usual.
TEST(GameFile, ALineThroughAHoleGoesOnAfterIt) {
    testing::TempDir dir;
    const std::string path = dir.write("game.txt", "text").string();
    // Grows the file to 100 MiB. The added part reads as zero bytes without an LF, so it all
    // belongs to the first line.
    std::filesystem::resize_file(path, 100u << 20);
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the reader opens it. Append mode keeps the hole in front of them.
    std::ofstream(path, std::ios::binary | std::ios::app) << "\r\nnext\n7";
    GameFileReader reader;
    ASSERT_TRUE(reader.open(path));
    const std::string line = reader.readLine();
    EXPECT_EQ(line.size(), lineLimit);
    // The length 5 is given because the constructor would otherwise stop at the zero byte.
    EXPECT_EQ(line.substr(0, 5), std::string("text\0", 5));
    EXPECT_EQ(reader.line(), 2);
    EXPECT_EQ(reader.readLine(), "next");
    EXPECT_EQ(reader.readIntField(), 7);
    EXPECT_TRUE(reader.atEnd());
}

std::string emptyGrid() {
    std::string grid;
    for (int y = 0; y < gridHeight; ++y) grid += "0,0,0,0,0,0\n";
    return grid;
}

std::string fileWithRecords(const std::string& records) { return emptyGrid() + "1,1,0\n" + records; }

TEST(GameFile, GridWithSpacesReadsLikeCommas) {
    std::string spaced = workedExample;
    // Stops at the start line, so only the grid's commas turn into blanks. Each change swaps one
    // byte for another, so the position searched for does not move.
    for (std::size_t i = 0; i < spaced.find("2,7,0"); ++i) {
        if (spaced[i] == ',') spaced[i] = ' ';
    }
    const GameData withCommas = readAll(workedExample);
    const GameData withSpaces = readAll(spaced);
    EXPECT_EQ(withSpaces.grid.cells, withCommas.grid.cells);
    EXPECT_EQ(withSpaces.events.count, 3);
}

// The grid takes 48 values, but 49 stand before the start line: 6, then the 0 of the empty line,
// then 6 and 36. The 49th becomes start x, so the 4 and 5 of the start line move on to y and
// facing.
TEST(GameFile, EmptyLineInGridShiftsEverythingByOneField) {
    std::string file = "1,2,3,4,5,6\n\n" + std::string("7,8,9,10,11,12\n");
    for (int y = 2; y < gridHeight; ++y) file += "1,1,1,1,1,1\n";
    file += "4,5,2\n";
    const GameData data = readAll(file);
    EXPECT_EQ(data.grid.at(0, 1), 0) << "the empty line gives one 0";
    EXPECT_EQ(data.grid.at(1, 1), 7);
    EXPECT_EQ(data.grid.at(5, 7), 1) << "the last grid value is the shifted last 1";
    EXPECT_EQ(data.start.x, 1) << "start x is the shifted-out last grid value";
    EXPECT_EQ(data.start.y, 4);
    EXPECT_EQ(data.start.facing, 5);
}

struct FacingCase {
    const char* field;
    Direction facing;
};

// The letter counts in either case and with spaces around it, but a tab after it or further
// letters make it unknown. Unknown and empty fields fall back to 0, the value of north.
TEST(GameFile, FacingLetters) {
    const FacingCase cases[] = {{"n", 0}, {"N", 0}, {"n  ", 0}, {"  s ", 2}, {"w", 1}, {"W", 1}, {"e", 3},
                                {"E", 3}, {"e\t", 0}, {"north", 0}, {"x", 0}, {"", 0}};
    for (const FacingCase& c : cases) {
        const GameData data = readAll(fileWithRecords("--\n1,2," + std::string(c.field) + ",a,-\nhi\n"));
        EXPECT_EQ(data.events.slots[0].facing, c.facing) << "facing field \"" << c.field << "\"";
    }
}

struct TriggerCase {
    const char* field;
    const char* trigger;
    bool fatal;
};

// Only one % is taken off: "a%%" leaves "a%", and a lone "%" leaves an empty trigger that is still
// fatal. Letter case and trailing blanks are kept, so "_ " is not the same trigger as "_".
TEST(GameFile, TriggersAndTheFatalSuffix) {
    const TriggerCase cases[] = {{"_%", "_", true}, {"%", "", true}, {"a%%", "a%", true}, {"A", "A", false},
                                 {"_ ", "_ ", false}, {"\"x,y\"", "x,y", false}, {"", "", false}};
    for (const TriggerCase& c : cases) {
        const GameData data = readAll(fileWithRecords("--\n1,2,n," + std::string(c.field) + ",-\nhi\n"));
        EXPECT_EQ(data.events.slots[0].trigger, c.trigger) << "trigger field \"" << c.field << "\"";
        EXPECT_EQ(data.events.slots[0].fatal, c.fatal) << "trigger field \"" << c.field << "\"";
    }
}

// Trailing blanks belong to a text field, so this sound is not equal to a plain "-".
TEST(GameFile, SoundKeepsItsTrailingSpace) {
    const GameData data = readAll(fileWithRecords("--\n1,2,n,_ ,- \nhi\n"));
    EXPECT_EQ(data.events.slots[0].trigger, "_ ");
    EXPECT_EQ(data.events.slots[0].sound, "- ");
}

// The text is the rest of the current line after the sound field. A comma ends that field just as
// a line end does, so the text may follow on the same line.
TEST(GameFile, OneLineRecordEqualsTwoLineRecord) {
    const GameData oneLine = readAll(fileWithRecords("--\n3,1,n,o,creak,The door creaks open.\n"));
    const GameData twoLines = readAll(fileWithRecords("--\n3,1,n,o,creak\nThe door creaks open.\n"));
    expectSlot(oneLine.events.slots[0], 1, 3, 0, "o", false, "creak", "The door creaks open.");
    expectSlot(twoLines.events.slots[0], 1, 3, 0, "o", false, "creak", "The door creaks open.");
    EXPECT_EQ(oneLine.events.count, 1);
}

// The text holds a comma to show that it is read as a whole line and not as a field. The end of
// the file closes it without an LF.
TEST(GameFile, LastTextWithoutLineEndIsWhole) {
    const GameData data = readAll(fileWithRecords("--\n3,1,n,o,creak\nThe end, at last"));
    EXPECT_EQ(data.events.count, 1);
    EXPECT_EQ(data.events.slots[0].text, "The end, at last");
}

// An empty record uses up 7 empty lines: the separator, five fields and the text. Reading goes on
// while bytes are left, so a started group counts as a whole one: 7 lines give one slot, 8 give
// two and 15 give three.
TEST(GameFile, EmptyLinesAfterTheLastRecordAddEmptySlots) {
    const struct {
        int lines;
        int extraSlots;
    } cases[] = {{1, 1}, {6, 1}, {7, 1}, {8, 2}, {14, 2}, {15, 3}};
    for (const auto& c : cases) {
        const GameData data = readAll(fileWithRecords("--\n3,1,n,o,-\nText\n" + std::string(c.lines, '\n')));
        EXPECT_EQ(data.events.count, 1 + c.extraSlots) << c.lines << " empty lines";
        for (int i = 1; i <= c.extraSlots; ++i) expectUnfilled(data.events.slots[i]);
    }
}

TEST(GameFile, LongTextLineWithCrLfIsReadUpToTheLineLimit) {
    for (const std::size_t length : {511u, 512u, 4095u, 4096u, 4097u, 20000u}) {
        const std::string text(length, 'x');
        // The text is added after the line ends are converted and gets its own CR LF. The count of
        // 1 checked below shows that the cut-off rest of a long line is not taken for another
        // record.
        const GameData data = readAll(withLineEnds(fileWithRecords("--\n1,1,n,_,-\n"), "\r\n") + text + "\r\n");
        EXPECT_EQ(data.events.slots[0].text, text.substr(0, lineLimit)) << "length " << length;
        EXPECT_EQ(data.events.count, 1);
    }
}

TEST(GameFile, CrAloneIsNoLineEndForLines) {
    const GameData data = readAll(fileWithRecords("-- sep\r3,1,n,o,-\rText\n"));
    // The separator runs on to the LF, swallowing the record's fields; the fields then read from
    // the end of the file.
    EXPECT_EQ(data.events.count, 1);
    expectSlot(data.events.slots[0], 0, 0, 0, "", false, "", "");
}

TEST(GameFile, ByteOrderMarkMakesTheFirstCellAWall) {
    std::string file = "\xEF\xBB\xBF" + std::string(workedExample);
    // Index 3 is the first byte after the three-byte mark. The field then starts with the mark
    // instead of a digit and converts to 0, while the cells after it keep their values.
    file.replace(3, 1, "1");  // the file says (0, 0) is walkable
    const GameData data = readAll(file);
    EXPECT_EQ(data.grid.at(0, 0), 0);
    EXPECT_EQ(data.grid.at(1, 1), 1);
}

// Each record takes three lines: separator, fields, text. Its number stands in both trigger and
// text, so a test can tell which record landed in which slot.
std::string numberedRecords(int count) {
    std::string records;
    for (int i = 0; i < count; ++i) records += "--\n1,1,n,t" + std::to_string(i) + ",-\nrecord " + std::to_string(i) + "\n";
    return records;
}

// Fills the table exactly: the last record lands in slot 50, the highest index.
TEST(GameFile, FiftyOneRecordsFillEverySlot) {
    const GameData data = readAll(fileWithRecords(numberedRecords(51)));
    EXPECT_EQ(data.events.count, 51);
    EXPECT_EQ(data.events.slots[50].trigger, "t50");
}

// The first 51 records keep their slots; later ones neither overwrite them nor raise the count.
TEST(GameFile, RecordsPastTheFiftyFirstAreDropped) {
    const GameData data = readAll(fileWithRecords(numberedRecords(200)));
    EXPECT_EQ(data.events.count, 51);
    for (int i = 0; i < eventSlots; ++i) {
        EXPECT_EQ(data.events.slots[i].trigger, "t" + std::to_string(i));
        EXPECT_EQ(data.events.slots[i].text, "record " + std::to_string(i));
    }
}

// Where the values stand (what brask-tool check points at): asking for it changes no value, and
// the records past the 51st, which have no slot, are listed too.
TEST(GameFile, SourceGivesEachValuesLineAndTheSameData) {
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        SCOPED_TRACE(lineEnd == "\n" ? "LF" : "CR LF");
        const std::string bytes = withLineEnds(std::string(workedExample) + "\n", lineEnd);
        GameFileReader reader;
        reader.openBytes(bytes);
        GameData data;
        GameFileSource source;
        // Passes no cell handler, which lets the whole grid be read and still gives true.
        ASSERT_TRUE(readGameData(reader, data, nullptr, &source));
        expectSameData(data, readAll(bytes));
        for (int y = 0; y < gridHeight; ++y) {
            for (int x = 0; x < gridWidth; ++x) EXPECT_EQ(source.cellLines[y][x], y + 1) << x << "," << y;
        }
        EXPECT_EQ(source.startLine, 9);
        ASSERT_EQ(source.records.size(), 4u) << "three records and the empty one of the last line";
        const struct {
            int separatorLine, fieldLine;
            // The field as written, so "E" keeps its capital although the slot holds only the
            // number 3.
            const char* facingText;
            bool blank;
        } expected[] = {{10, 11, "n", false}, {13, 14, "E", false}, {16, 17, "n", false}, {19, 20, "", true}};
        for (std::size_t i = 0; i < source.records.size(); ++i) {
            SCOPED_TRACE("record " + std::to_string(i));
            EXPECT_EQ(source.records[i].separatorLine, expected[i].separatorLine);
            EXPECT_EQ(source.records[i].fieldLine, expected[i].fieldLine);
            EXPECT_EQ(source.records[i].facingText, expected[i].facingText);
            EXPECT_EQ(source.records[i].blank, expected[i].blank);
        }
    }
}

// The slots stop at 51 but this list does not, so its size is the number of records in the file
// and not events.count.
TEST(GameFile, SourceListsTheRecordsPastTheFiftyFirst) {
    const std::string bytes = fileWithRecords(numberedRecords(200));
    GameFileReader reader;
    reader.openBytes(bytes);
    GameData data;
    GameFileSource source;
    readGameData(reader, data, nullptr, &source);
    expectSameData(data, readAll(bytes));
    ASSERT_EQ(source.records.size(), 200u);
    const int firstLine = gridHeight + 2;  // after the grid and the start
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(source.records[i].separatorLine, firstLine + 3 * i) << "record " << i;
        EXPECT_EQ(source.records[i].fieldLine, firstLine + 3 * i + 1) << "record " << i;
    }
}

// The three start fields are read at the end of the file and give 0. A record needs at least one
// byte left to begin, so none is added.
TEST(GameFile, FileHoldingOnlyTheGridGivesZeroStartAndNoRecords) {
    std::string grid;
    for (int y = 0; y < gridHeight; ++y) grid += "1,1,1,1,1,1\n";
    const GameData data = readAll(grid);
    EXPECT_EQ(data.start.x, 0);
    EXPECT_EQ(data.start.y, 0);
    EXPECT_EQ(data.start.facing, 0);
    EXPECT_EQ(data.events.count, 0);
}

TEST(GameFile, StopsReadingTheGridWhenTheHandlerSaysSo) {
    GameFileReader reader;
    reader.openBytes(workedExample);
    MazeGrid grid;
    int calls = 0;
    // The handler is called for walkable cells only: (1, 1), (2, 1), then (3, 1), where the third
    // call returns false and makes the whole read return false.
    EXPECT_FALSE(readMazeGrid(reader, grid, [&calls](int x, int y) { return ++calls < 3 || (x == 0 && y == 0); }));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(grid.at(3, 1), 1) << "the third walkable cell is stored before the handler runs";
    // The file has a 1 at (1, 2), so the 0 can only mean that this cell was not reached.
    EXPECT_EQ(grid.at(1, 2), 0) << "nothing after it is read";
}

TEST(GameFile, OpensRealFilesAndRefusesMissingOnes) {
    testing::TempDir dir;
    dir.write("game.txt", workedExample);
    GameFileReader reader;
    ASSERT_TRUE(reader.open(dir.str() + "/game.txt"));
    // The first cell of the grid, which shows that the content is read and not just that open()
    // returned true.
    EXPECT_EQ(reader.readIntField(), 0);
    reader.close();
    // Uses the same reader again after close(), so a failed open must be reported even if an
    // earlier one worked.
    EXPECT_FALSE(reader.open(dir.str() + "/missing.txt"));
    EXPECT_FALSE(reader.open(dir.str())) << "a directory is not a readable game file";
}

}  // namespace
}  // namespace brask
