// The castle zip's directory: which entries become castle files, and every way a stranger's zip is
// refused before anything is unpacked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/web/castle_zip.h"
#include "tests/web/zip_writer.h"

namespace brask {
namespace {

using castlezip::Plan;
using testing::ZipEntry;
using testing::ZipWriter;

// Checks a castle zip's directory reading by building zips in memory and judging the Plan that
// comes back. ZipWriter turns a list of entries into bytes, readCastleZip answers with ok, an
// error text and the planned entries, and the tests compare those with what each case expects.
// planOf drops the zip's bytes when it returns, so its callers look only at names and verdicts; a
// test that follows an entry's offset keeps the zip itself.
Plan planOf(const std::vector<ZipEntry>& entries) {
    const std::vector<std::uint8_t> zip = ZipWriter::write(entries);
    return castlezip::readCastleZip(zip);
}

std::vector<std::string> namesOf(const Plan& plan) {
    std::vector<std::string> names;
    for (const castlezip::Entry& e : plan.entries) names.push_back(e.name);
    return names;
}

TEST(CastleZip, CastleFilesAtTheRootOrInOneFolderOthersIgnored) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        // Expected names in directory order, with the top folder taken off: "mine/sfx/a.ogg" is
        // planned as "sfx/a.ogg".
        std::vector<std::string> planned;
    };
    const std::vector<Case> cases = {
        {"at the root",
         {{"game.txt", "1"}, {"img/1_2_n.bmp", "BM"}, {"sfx/creak.ogg", "O"}, {"sfx/tombreel.mo3", "M"},
          {"README.txt", "r"}, {"img/notes.txt", "n"}, {"img/deeper/x.bmp", "d"}, {"img/", ""}},
         {"game.txt", "img/1_2_n.bmp", "sfx/creak.ogg", "sfx/tombreel.mo3"}},
        {"in one top folder",
         {{"castle/", ""}, {"castle/game.txt", "1"}, {"castle/img/0_1_e.bmp", "BM"}, {"castle/paint.txt", "p"}},
         {"game.txt", "img/0_1_e.bmp"}},
        {"beside another folder (the folder of game.txt wins)",
         {{"__MACOSX/._game.txt", "x"}, {"mine/game.txt", "1"}, {"mine/sfx/a.ogg", "O"}},
         {"game.txt", "sfx/a.ogg"}},
        {"no game.txt: the game says so itself", {{"img/1_1_n.bmp", "BM"}}, {"img/1_1_n.bmp"}},
        {"nothing of a castle", {{"photo.jpg", "j"}}, {}},
    };
    for (const Case& c : cases) {
        const Plan plan = planOf(c.entries);
        // A zip with nothing of a castle is still ok, with an empty plan; ignoring an entry is not
        // refusing the zip.
        ASSERT_TRUE(plan.ok) << c.what << ": " << plan.error;
        EXPECT_EQ(namesOf(plan), c.planned) << c.what;
    }
}

TEST(CastleZip, PlannedEntriesPointAtTheirData) {
    // The ignored entry comes first so that the data of game.txt lies behind another entry's
    // header and data, and an offset that did not count them would show.
    const std::vector<std::uint8_t> zip = ZipWriter::write({{"x.txt", "ignored"}, {"game.txt", "2,7,0"}});
    const Plan plan = castlezip::readCastleZip(zip);
    ASSERT_TRUE(plan.ok) << plan.error;
    // Stops here on any other count, since entries[0] needs an entry to exist.
    ASSERT_EQ(plan.entries.size(), 1u);
    const castlezip::Entry& e = plan.entries[0];
    EXPECT_EQ(e.bytes, 5u);
    EXPECT_EQ(e.packedBytes, 5u);
    // The offset counts from the start of the zip to the data itself, past the entry's local
    // header. The entry is stored, not deflated, so these bytes are the file's text as it is.
    EXPECT_EQ(std::string(zip.begin() + static_cast<std::ptrdiff_t>(e.dataOffset),
                          zip.begin() + static_cast<std::ptrdiff_t>(e.dataOffset + e.packedBytes)),
              "2,7,0");
}

TEST(CastleZip, HostileZipsAreRefusedWithAReason) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        const char* reasonHas;
    };
    const std::uint32_t gb4 = 0xFFFFFFFF;
    std::vector<ZipEntry> tooMany;
    // 4097 names, f0 to f4096, is one past the limit. None is a castle file, so the limit has to
    // count the ignored entries too.
    for (int i = 0; i < 4097; ++i) tooMany.push_back({"f" + std::to_string(i), ""});
    std::vector<ZipEntry> bomb;  // each picture within its limit, together past the total
    // The sizes are only claims, with no data behind them: 60 MB is under the 64 MB for a picture,
    // eight make 480 MB, and the ninth brings 540 MB, past 512. The names differ, so the rule on
    // duplicates stays out of it.
    for (int i = 0; i < 9; ++i) bomb.push_back({"img/" + std::to_string(i) + "_1_n.bmp", "", 8, 0, 60 << 20, 0});
    const std::vector<Case> cases = {
        {"a .. part", {{"game.txt", "1"}, {"img/../../etc/passwd", "x"}}, "outside"},
        {"a .. name", {{"../game.txt", "1"}}, "outside"},
        {"an absolute path", {{"/game.txt", "1"}}, "outside"},
        {"a backslash", {{"img\\1_1_n.bmp", "1"}}, "outside"},
        {"a drive", {{"C:game.txt", "1"}}, "outside"},
        {"a 6 GB entry (ZIP64 sizes)", {{"img/1_1_n.bmp", "", 8, 0, gb4, gb4}}, "larger than 4 GB"},
        {"a picture past its limit", {{"img/1_1_n.bmp", "", 8, 0, (64 << 20) + 1, 10}}, "may be 64 MB"},
        {"a sound past its limit", {{"sfx/a.ogg", "", 8, 0, (16 << 20) + 1, 10}}, "may be 16 MB"},
        {"a game file past its limit", {{"game.txt", "", 8, 0, (16 << 20) + 1, 10}}, "may be 16 MB"},
        {"a bomb of many large entries", bomb, "more than 512 MB"},
        {"too many entries", tooMany, "may hold 4096"},
        {"twice the same file", {{"game.txt", "1"}, {"game.txt", "2"}}, "twice"},
        {"encrypted", {{"game.txt", "1", 0, 1}}, "encrypted"},
        {"an unknown method", {{"game.txt", "1", 12}}, "method 12"},
        {"stored with two sizes", {{"game.txt", "12", 0, 0, 5, 2}}, "two different sizes"},
        {"packed data past the end", {{"game.txt", "12", 8, 0, 2, 1000}}, "runs past"},
    };
    for (const Case& c : cases) {
        const Plan plan = planOf(c.entries);
        EXPECT_FALSE(plan.ok) << c.what;
        // One bad entry empties the whole plan, even when a good game.txt came before it, so a
        // caller never gets half a castle.
        EXPECT_TRUE(plan.entries.empty()) << c.what;
        EXPECT_NE(plan.error.find(c.reasonHas), std::string::npos) << c.what << ": " << plan.error;
    }
}

TEST(CastleZip, DamagedZipsAreRefusedAtEveryCut) {
    const std::vector<std::uint8_t> zip =
        ZipWriter::write({{"game.txt", "2,7,0"}, {"img/1_1_n.bmp", std::string(300, 'x')}});
    // The whole zip must pass first, or the refusals below would prove nothing about the cuts.
    ASSERT_TRUE(castlezip::readCastleZip(zip).ok);
    // Every cut short of the whole: refused, never read past the bytes (the sanitizer builds watch).
    for (std::size_t length = 0; length < zip.size(); ++length) {
        const Plan plan = castlezip::readCastleZip({zip.data(), length});
        EXPECT_FALSE(plan.ok) << length;
        EXPECT_FALSE(plan.error.empty()) << length;
    }
    EXPECT_NE(castlezip::readCastleZip({zip.data(), 10}).error.find("not a zip"), std::string::npos);
}

TEST(CastleZip, ClaimedEntryCountBeyondTheDirectoryIsRefused) {
    // The second argument makes the zip claim 3 entries while its directory holds one.
    const std::vector<std::uint8_t> zip = ZipWriter::write({{"game.txt", "1"}}, 3);
    const Plan plan = castlezip::readCastleZip(zip);
    EXPECT_FALSE(plan.ok);
    EXPECT_NE(plan.error.find("damaged"), std::string::npos) << plan.error;
}

}  // namespace
}  // namespace brask
