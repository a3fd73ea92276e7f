// The castle zip's directory: which entries become castle files, and every way a stranger's zip is
// refused before anything is unpacked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/inflate.h"
#include "game/castle_zip.h"
#include "tests/support/zip_writer.h"

namespace brask {
namespace {

using castlezip::Plan;
using test::deflateStored;
using test::ZipEntry;
using test::ZipWriter;

std::int64_t crcOf(const std::string& data) {
    // The span only borrows the string's bytes, so the sum is taken without a copy. It covers the
    // unpacked data, which is what a zip's check sum describes, even for a deflated entry.
    return files::crc32(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

std::string textOf(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The zip's bytes are gone when this returns, so a plan from here is good for its names, status
// and error. A test that follows dataOffset has to keep the zip itself and call readCastleZip
// directly.
Plan planOf(const std::vector<ZipEntry>& entries) {
    const std::vector<std::uint8_t> zip = ZipWriter::write(entries);
    return castlezip::readCastleZip(zip);
}

// Keeps the plan's order, so comparing the result with a list checks the order of the entries as
// well as their names.
std::vector<std::string> namesOf(const Plan& plan) {
    std::vector<std::string> names;
    for (const castlezip::Entry& e : plan.entries) names.push_back(e.name);
    return names;
}

TEST(CastleZip, CastleFilesAtTheRootOrInOneFolderOthersIgnored) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        std::vector<std::string> planned;
    };
    // Planned names are relative to the castle: castle/game.txt is listed as game.txt. A matching
    // ending is not enough, since img/deeper/x.bmp lies too deep and sfx/paint.txt is in the wrong
    // folder. A zip with nothing of a castle still gives a good plan, only an empty one.
    const std::vector<Case> cases = {
        {"at the root",
         {{"game.txt", "1"}, {"img/1_2_n.bmp", "BM"}, {"sfx/creak.ogg", "O"}, {"sfx/tombreel.mo3", "M"},
          {"README.txt", "r"}, {"img/notes.txt", "n"}, {"img/deeper/x.bmp", "d"}, {"img/", ""},
          {"img/painted.txt", "0 1_2_n.bmp"}, {"sfx/paint.txt", "s"}},
         {"game.txt", "img/1_2_n.bmp", "sfx/creak.ogg", "sfx/tombreel.mo3", "img/painted.txt"}},
        {"in one top folder",
         {{"castle/", ""}, {"castle/game.txt", "1"}, {"castle/img/0_1_e.bmp", "BM"}, {"castle/paint.txt", "p"}},
         {"game.txt", "img/0_1_e.bmp", "paint.txt"}},
        {"beside another folder (the folder of game.txt wins)",
         {{"__MACOSX/._game.txt", "x"}, {"mine/game.txt", "1"}, {"mine/sfx/a.ogg", "O"}},
         {"game.txt", "sfx/a.ogg"}},
        {"no game.txt: the game says so itself", {{"img/1_1_n.bmp", "BM"}}, {"img/1_1_n.bmp"}},
        {"nothing of a castle", {{"photo.jpg", "j"}}, {}},
    };
    for (const Case& c : cases) {
        const Plan plan = planOf(c.entries);
        ASSERT_TRUE(plan.ok) << c.what << ": " << plan.error;
        EXPECT_EQ(namesOf(plan), c.planned) << c.what;
    }
}

TEST(CastleZip, PlannedEntriesPointAtTheirData) {
    // The ignored entry comes first, so the offset of game.txt must skip that entry's header, name
    // and data. Both entries are stored, which makes the packed bytes equal the text and lets them
    // be compared directly.
    const std::vector<std::uint8_t> zip = ZipWriter::write({{"x.txt", "ignored"}, {"game.txt", "2,7,0"}});
    const Plan plan = castlezip::readCastleZip(zip);
    ASSERT_TRUE(plan.ok) << plan.error;
    ASSERT_EQ(plan.entries.size(), 1u);
    const castlezip::Entry& e = plan.entries[0];
    EXPECT_EQ(e.bytes, 5u);
    EXPECT_EQ(e.packedBytes, 5u);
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
    // In the zip format a 32-bit size of all ones says that the real size is in a ZIP64 field. It
    // has to be refused as such, not taken as a length.
    const std::uint32_t gb4 = 0xFFFFFFFF;
    std::vector<ZipEntry> tooMany;
    // One entry more than the 4096 allowed. The names are no castle files, so the limit counts
    // what the zip lists and not just what would be planned; they all differ, so the refusal of
    // duplicates cannot answer first.
    for (int i = 0; i < 4097; ++i) tooMany.push_back({"f" + std::to_string(i), ""});
    std::vector<ZipEntry> bomb;  // each picture within its limit, together past the total
    // Nine pictures of 60 MB claim 540 MB, past the total of 512 MB, while eight would claim 480
    // MB and fit. No data is needed, because the claimed sizes alone must bring the refusal.
    for (int i = 0; i < 9; ++i) bomb.push_back({"img/" + std::to_string(i) + "_1_n.bmp", "", 8, 0, 60 << 20, 0});
    // After the name and data, a row gives the method, flags, unpacked size and packed size. Each
    // size limit is passed by a single byte, so a limit off by one would show. Flag bit 0 marks
    // encryption, and a stored entry must have equal sizes, which 5 and 2 are not.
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
        {"a paint.txt past its limit", {{"paint.txt", "", 8, 0, (1 << 20) + 1, 10}}, "may be 1 MB"},
        {"a bomb of many large entries", bomb, "more than 512 MB"},
        {"too many entries", tooMany, "may hold 4096"},
        {"twice the same file", {{"game.txt", "1"}, {"game.txt", "2"}}, "twice"},
        {"encrypted", {{"game.txt", "1", 0, 1}}, "encrypted"},
        {"an unknown method", {{"game.txt", "1", 12}}, "method 12"},
        {"stored with two sizes", {{"game.txt", "12", 0, 0, 5, 2}}, "two different sizes"},
        {"packed data past the end", {{"game.txt", "12", 8, 0, 2, 1000}}, "runs past"},
    };
    // The text of the reason is checked too, since a row refused for some other fault would
    // otherwise pass. A refused plan must hold no entries, even where a good game.txt came before
    // the bad one.
    for (const Case& c : cases) {
        const Plan plan = planOf(c.entries);
        EXPECT_FALSE(plan.ok) << c.what;
        EXPECT_TRUE(plan.entries.empty()) << c.what;
        EXPECT_NE(plan.error.find(c.reasonHas), std::string::npos) << c.what << ": " << plan.error;
    }
}

TEST(CastleZip, DamagedZipsAreRefusedAtEveryCut) {
    const std::vector<std::uint8_t> zip =
        ZipWriter::write({{"game.txt", "2,7,0"}, {"img/1_1_n.bmp", std::string(300, 'x')}});
    // The whole zip has to be accepted first, or the refusals below would prove nothing about the
    // cuts.
    ASSERT_TRUE(castlezip::readCastleZip(zip).ok);
    // Every cut short of the whole: refused, never read past the bytes (the sanitizer builds watch).
    for (std::size_t length = 0; length < zip.size(); ++length) {
        // A zip's end record is its last part, so even a cut of one byte damages it. Length 0
        // covers the empty input, and each refusal must still carry a message.
        const Plan plan = castlezip::readCastleZip({zip.data(), length});
        EXPECT_FALSE(plan.ok) << length;
        EXPECT_FALSE(plan.error.empty()) << length;
    }
    // Ten bytes cannot hold the 22-byte end record, so this cut must be reported as no zip at all
    // rather than as a damaged one.
    EXPECT_NE(castlezip::readCastleZip({zip.data(), 10}).error.find("not a zip"), std::string::npos);
}

TEST(CastleZip, ClaimedEntryCountBeyondTheDirectoryIsRefused) {
    // The end record claims three entries while the directory holds one. A reader that trusted the
    // count would run on past the last directory entry.
    const std::vector<std::uint8_t> zip = ZipWriter::write({{"game.txt", "1"}}, 3);
    const Plan plan = castlezip::readCastleZip(zip);
    EXPECT_FALSE(plan.ok);
    EXPECT_NE(plan.error.find("damaged"), std::string::npos) << plan.error;
}

// Names from a stranger's zip reach the player's terminal or message box: one line, whatever
// bytes they hold.
TEST(CastleZip, MessagesAreOneLineWhateverTheNamesHold) {
    // The name holds a line break and an escape sequence that clears a terminal. Two refusals are
    // tried, the unsafe path here and the duplicate below, because each message quotes a name from
    // the zip.
    const Plan unsafe = planOf({{"img/../\n\x1b[2Jgame.txt", "1"}});
    EXPECT_FALSE(unsafe.ok);
    const Plan twice = planOf({{"img/a\nb.bmp", "1"}, {"img/a\nb.bmp", "2"}});
    EXPECT_FALSE(twice.ok);
    for (const std::string& error : {unsafe.error, twice.error}) {
        // The cast matters where char is signed: a byte of 0x80 or more would be negative and
        // count as a control character.
        EXPECT_TRUE(std::none_of(error.begin(), error.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            << error;
        // The question mark shows that the name is still quoted, with its control bytes replaced,
        // and was not simply left out.
        EXPECT_NE(error.find('?'), std::string::npos) << error;
    }
}

TEST(CastleZipUnpacking, StoredAndDeflatedEntriesBecomeTheCastlesFiles) {
    const std::string game = "1,0,0,0,0,0\n2,7,0\n";
    const std::string picture(70000, '\x5A');  // past one stored deflate block: two of them
    // A stored block has a 16-bit length, so it holds at most 65535 bytes; the other 4465 of the
    // 70000 go into a second block.
    std::string deflatedPicture = deflateStored(picture.substr(0, 65535)) + deflateStored(picture.substr(65535));
    // A stored block's first byte carries the last-block bit, and zero clears it while keeping the
    // stored type. Left set, it would end the stream after 65535 bytes and the picture would come
    // out short.
    deflatedPicture[0] = '\0';  // the first block is not the last
    // A packed size of -1 leaves that field to the writer, while the unpacked size and check sum
    // are given, as they cannot be read off the packed bytes. The stored entries need neither.
    const std::vector<std::uint8_t> zip = ZipWriter::write({
        {"castle/game.txt", deflateStored(game), 8, 0, static_cast<std::int64_t>(game.size()), -1, crcOf(game)},
        {"castle/img/0_0_n.bmp", deflatedPicture, 8, 0, static_cast<std::int64_t>(picture.size()), -1, crcOf(picture)},
        {"castle/sfx/creak.ogg", "OggS stored"},
        {"castle/notes.txt", "not a castle file"},
    });
    const castlezip::Unpacked castle = castlezip::unpackCastleZip(zip);
    ASSERT_TRUE(castle.ok) << castle.error;
    // Three of the four entries: notes.txt is dropped, and the keys below have lost the castle/
    // folder.
    ASSERT_EQ(castle.files.size(), 3u);
    EXPECT_EQ(textOf(castle.files.at("game.txt")), game);
    EXPECT_EQ(textOf(castle.files.at("img/0_0_n.bmp")), picture);
    EXPECT_EQ(textOf(castle.files.at("sfx/creak.ogg")), "OggS stored");
}

// Whatever the directory promised, an entry is held to it while it is unpacked: the zip is refused
// as a whole at the first entry that breaks a promise, as the page refuses it.
TEST(CastleZipUnpacking, EntriesThatBreakTheirPromisesRefuseTheWholeZip) {
    const std::string text = "A small room.^Nothing moves.";
    // The text is 28 bytes long, so size - 1 gives the 27 bytes quoted in the first message below.
    const auto size = static_cast<std::int64_t>(text.size());
    // The low bit of 7 marks the last block and the next two bits, both set, give type 3, which
    // deflate reserves.
    const std::string damagedStream = "\x07";  // a last block of the reserved type
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        const char* reasonHas;
    };
    // Each row breaks one promise and keeps the others, so the message shows which check caught
    // it. Flipping one bit of the sum leaves the size right, for example. The stream cut to 20
    // bytes keeps its 5-byte block header and 15 of the 28 bytes promised there, and its packed
    // size matches the cut, so only unpacking can find the fault.
    const Case cases[] = {
        {"inflates past its stated size (a bomb)", {{"game.txt", deflateStored(text), 8, 0, size - 1, -1, crcOf(text)}},
         "game.txt in this zip unpacks to more than the zip says (27 bytes): refused."},
        {"inflates to less than its stated size", {{"game.txt", deflateStored(text), 8, 0, size + 1, -1, crcOf(text)}},
         "This zip is damaged (game.txt is shorter than it says)."},
        {"a deflated entry with the wrong check sum", {{"game.txt", deflateStored(text), 8, 0, size, -1, crcOf(text) ^ 1}},
         "This zip is damaged (game.txt fails its check sum)."},
        {"a stored entry with the wrong check sum", {{"sfx/a.ogg", text, 0, 0, -1, -1, 12345}},
         "This zip is damaged (sfx/a.ogg fails its check sum)."},
        {"a deflate stream no encoder writes", {{"game.txt", damagedStream, 8, 0, size, -1, crcOf(text)}},
         "This zip is damaged (game.txt cannot be unpacked)."},
        {"a deflate stream cut short", {{"game.txt", deflateStored(text).substr(0, 20), 8, 0, size, -1, crcOf(text)}},
         "This zip is damaged (game.txt cannot be unpacked)."},
        {"a good entry, then a bad one", {{"game.txt", text}, {"img/1_1_n.bmp", "BM", 0, 0, -1, -1, 0}},
         "This zip is damaged (img/1_1_n.bmp fails its check sum)."},
        {"a refused plan", {{"game.txt", text}, {"../../.profile", "x"}}, "outside its own folder"},
    };
    for (const Case& c : cases) {
        // The zip is a temporary that is gone after this line, so the result has to own whatever
        // is read from it below.
        const castlezip::Unpacked castle = castlezip::unpackCastleZip(ZipWriter::write(c.entries));
        EXPECT_FALSE(castle.ok) << c.what;
        // In the row with a good entry before a bad one, game.txt passes its checks first and must
        // still not be handed out.
        EXPECT_TRUE(castle.files.empty()) << c.what;
        EXPECT_NE(castle.error.find(c.reasonHas), std::string::npos) << c.what << ": " << castle.error;
    }
}

}  // namespace
}  // namespace brask
