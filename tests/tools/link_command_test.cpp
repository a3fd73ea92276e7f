// brask-tool link and new --from: a castle made of text goes into a link and comes back file for
// file; a castle with files of its own is refused, naming them; hostile links are refused with the
// page's words and leave no folder behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <map>

#include "files/deflate.h"

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

namespace brask::test {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Every file under `dir`, by its path inside it.
std::map<std::string, std::string> filesUnder(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = readFile(entry.path());
    }
    return files;
}

// The link of `dir`, or a failing test.
std::string linkOf(const fs::path& dir) {
    const ToolRun run = runBraskTool("link " + quoted(dir.string()) + " --site https://host/brask/");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_EQ(run.out.rfind("https://host/brask/#castle=", 0), 0u) << run.out;
    return run.out.substr(0, run.out.find('\n'));
}

TEST(LinkCommand, AnEditedCastleComesBackFileForFile) {
    TempDir dir;
    const fs::path castle = dir.path() / "sunken-keep";
    ASSERT_EQ(runBraskTool("new " + quoted(castle.string())).status, 0);
    // Edited as an author would: another start, a door painted, then painted again.
    std::string game = readFile(castle / "game.txt");
    game.replace(game.find("1,6,0\n"), 6, "1,5,0\n");
    writeFile(castle / "game.txt", game);
    writeFile(castle / "paint.txt", readFile(castle / "paint.txt") + "5,1,w,door\n");
    ASSERT_EQ(runBraskTool("paint " + quoted((castle / "game.txt").string()) + " " +
                           quoted((castle / "img").string())).status, 0);
    const std::string link = linkOf(castle);
    const fs::path back = dir.path() / "back";
    const ToolRun made = runBraskTool("new " + quoted(back.string()) + " --from " + quoted(link));
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(filesUnder(back), filesUnder(castle));
}

TEST(LinkCommand, TheSampleCastleIsMadeOfText) {
    const std::string link = linkOf(fs::path(BRASK_SOURCE_DIR) / "data");
    EXPECT_LT(link.size(), 3200u);  // what the page's deflate makes is shorter still
}

TEST(LinkCommand, FilesOfItsOwnAreNamedAndRefused) {
    TempDir dir;
    const fs::path castle = dir.path() / "own";
    ASSERT_EQ(runBraskTool("new " + quoted(castle.string())).status, 0);
    fs::copy_file(castle / "img" / "gameover.bmp", castle / "img" / "1_1_n.bmp", fs::copy_options::overwrite_existing);
    writeFile(castle / "sfx" / "gong.ogg", "OggS");
    const ToolRun run = runBraskTool("link " + quoted(castle.string()));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find("(img/1_1_n.bmp, sfx/gong.ogg)"), std::string::npos) << run.err;
}

// base64url of raw deflate (files/deflate.h, checked against zlib in its own tests), as links are.
std::string encoded(const std::string& bytes, bool deflate = true) {
    std::string packed = bytes;
    if (deflate) {
        const auto out = files::deflateRaw({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        packed.assign(out.begin(), out.end());
    }
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned bits = 0;
    int held = 0;
    for (const unsigned char c : packed) {
        bits = (bits << 8) | c;
        held += 8;
        while (held >= 6) out += alphabet[(bits >> (held -= 6)) & 63];
    }
    if (held > 0) out += alphabet[(bits << (6 - held)) & 63];
    return out;
}

TEST(LinkCommand, HostileLinksAreRefusedAndWriteNothing) {
    const std::string game = "0,1,0,0,0,0\n";
    const std::string parts = std::string("\x01\x01n", 3) + char(game.size()) + game + std::string(1, '\0');
    const struct {
        const char* what;
        std::string link;
        const char* message;
    } links[] = {
        {"no castle in it", "index.html#other=1", "it has no #castle= in it"},
        {"bad base64", "#castle=ab*d", "characters a castle link never has"},
        {"longer than 64 KB", "#castle=" + std::string(70000, 'A'), "longer than 64 KB"},
        {"a deflate bomb", "#castle=" + encoded(std::string(1, '\x01') + std::string(300000, 'a')), "more than 256 KB"},
        {"not deflate", "#castle=" + encoded(parts, false), "does not unpack"},
        {"another version", "#castle=" + encoded("\x02" + parts.substr(1)), "a kind this tool does not know"},
        {"a part past the end", "#castle=" + encoded(parts.substr(0, parts.size() - 3)), "do not fit together"},
        {"bytes after the parts", "#castle=" + encoded(parts + "x"), "do not fit together"},
        {"no game.txt", "#castle=" + encoded(std::string("\x01\x01n\x00\x00", 5)), "holds no game.txt"},
    };
    for (const auto& hostile : links) {
        TempDir dir;
        const ToolRun run = runBraskTool("new " + quoted((dir.path() / "castle").string()) + " --from " +
                                         quoted(hostile.link));
        EXPECT_NE(run.status, 0) << hostile.what;
        EXPECT_NE(run.err.find(hostile.message), std::string::npos) << hostile.what << ": " << run.err;
        EXPECT_TRUE(fs::is_empty(dir.path())) << hostile.what;
    }
    // The honest one of the same parts opens.
    TempDir dir;
    const ToolRun run = runBraskTool("new " + quoted((dir.path() / "castle").string()) + " --from " +
                                     quoted("#castle=" + encoded(parts)));
    EXPECT_EQ(run.status, 1) << run.err;  // made, and check warns: the start is on a wall
    EXPECT_EQ(readFile(dir.path() / "castle" / "game.txt"), game);
}

}  // namespace
}  // namespace brask::test
