// The Windows file layer under Wine: text-mode reads of real files, regular files only, the
// program's own path and programDir with backslashes, and pictures found by the game's mixed
// "\" and "/" names, on the disk and in a castle zip held in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/bmp_writer.h"
#include "tests/support/zip_writer.h"
#include "display/display.h"
#include "files/files.h"
#include "game/castle_layout.h"
#include "game/program_dir.h"
#include "game/zip_castle.h"

namespace brask {
namespace {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary folder, removed afterwards.
class Folder {
public:
    Folder() {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = fs::temp_directory_path() / ("brask-win-" + std::to_string(stamp));
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string write(const std::string& name, const std::string& bytes) const {
        const fs::path file = path_ / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
    std::string str() const { return path_.string(); }

private:
    fs::path path_;
};

std::string readText(const std::string& path, std::size_t piece) {
    files::TextFile file;
    if (!file.open(path)) return "<cannot open>";
    std::string text;
    std::string buffer(piece, '\0');
    while (const std::size_t got = file.read(reinterpret_cast<std::uint8_t*>(buffer.data()), piece)) {
        text.append(buffer.data(), got);
    }
    return text;
}

TEST(FilesWin32, TextFileReadsInTextMode) {
    Folder folder;
    // Long enough that CR LF pairs fall across the file layer's own 64 KiB pieces too.
    std::string stored, text;
    for (int line = 0; line < 30000; ++line) {
        stored += std::to_string(line) + "\r\n";
        text += std::to_string(line) + "\n";
    }
    stored += "lone\rcr\r";
    text += "lone\rcr\r";
    const std::string path = folder.write("game.txt", stored);
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
        EXPECT_EQ(readText(path, piece), text) << "pieces of " << piece;
    }
}

TEST(FilesWin32, Byte26EndsATextFileButNotABinaryRead) {
    Folder folder;
    const std::string path = folder.write("game.txt", "0,1\r\n\x1a" "2,3\r\n");
    EXPECT_EQ(readText(path, 64), "0,1\n");
    std::string whole;
    ASSERT_EQ(files::readWholeFile(path, 1024, whole), files::ReadResult::ok);
    EXPECT_EQ(whole, "0,1\r\n\x1a" "2,3\r\n");
}

TEST(FilesWin32, OnlyRegularFilesOpen) {
    Folder folder;
    const std::string file = folder.write("img/a.bmp", "BM");
    EXPECT_TRUE(files::isReadableRegularFile(file));
    EXPECT_FALSE(files::isReadableRegularFile(folder.str() + "\\img"));
    EXPECT_FALSE(files::isReadableRegularFile(folder.str() + "\\img\\missing.bmp"));
    files::ReadOnlyFile opened;
    EXPECT_FALSE(opened.open(folder.str()));
    ASSERT_TRUE(opened.open(file));
    EXPECT_EQ(opened.size(), 2u);
}

// ReplaceFileW over a file, MoveFileExW where there is none; a folder or a missing folder refused
// in the system's words, with no temporary file left beside the name.
TEST(FilesWin32, WholeFilesReplaceAtOnceOrNotAtAll) {
    Folder dir;
    std::string reason;
    const std::string path = dir.write("picture.bmp", "old bytes");
    ASSERT_TRUE(files::writeWholeFile(path, "new bytes", reason)) << reason;
    EXPECT_EQ(readText(path, 64), "new bytes");
    const std::string fresh = dir.str() + "\\fresh.bmp";
    ASSERT_TRUE(files::writeWholeFile(fresh, "first", reason)) << reason;
    EXPECT_EQ(readText(fresh, 64), "first");
    EXPECT_FALSE(files::writeWholeFile(dir.str(), "x", reason));
    EXPECT_FALSE(reason.empty());
    reason.clear();
    EXPECT_FALSE(files::writeWholeFile(dir.str() + "\\none\\file", "x", reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.str()), {}), 2) << "a temporary file was left";
    EXPECT_TRUE(files::whyCannotOpen(dir.str() + "\\missing.bmp").missing);
    EXPECT_EQ(files::whyCannotOpen(path).reason, "");
}

TEST(FilesWin32, ProgramDirIsTheModulesFolderWithBackslashes) {
    const std::string exe = files::executablePath();
    ASSERT_GE(exe.size(), 3u);
    EXPECT_EQ(exe.substr(1, 2), ":\\") << exe;  // absolute, with a drive
    EXPECT_EQ(exe.substr(exe.size() - 4), ".exe") << exe;
    const std::string dir = programDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), '\\');
    EXPECT_EQ(exe.substr(0, dir.size() + 1), dir + "\\");
    EXPECT_EQ(exe.find('\\', dir.size() + 1), std::string::npos);
    // The game's names join with "/"; the system takes the mixed form.
    EXPECT_TRUE(files::isReadableRegularFile(dir + "/" + exe.substr(dir.size() + 1)));
}

TEST(FilesWin32, PicturesLoadByTheGamesMixedNames) {
    Folder folder;
    const std::string dir = folder.str();
    folder.write("img/1_3_n.bmp", test::bmp24(2, 1, [](int x, int) { return x == 0 ? 0x123456u : 0xABCDEFu; }));
    const std::string name = dir + "/img/1_3_n.bmp";  // programDir + a fixed part with "/"
    ASSERT_EQ(openScreen(640, 480, 32, 2, 0, 0), 0);
    auto image = createImage(640, 480);
    ASSERT_TRUE(image);
    EXPECT_TRUE(files::isReadableRegularFile(name));
    EXPECT_EQ(loadBitmap(name, image.get()), bitmapLoaded);
    EXPECT_EQ(image->at(0, 0) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(image->at(1, 0) & 0xFFFFFF, 0xABCDEFu);
    EXPECT_EQ(loadBitmap(dir + "/img/missing.bmp", image.get()), bitmapCannotOpen);
    closeScreen();
}

// A castle zip is held in memory under its path as given ("Z:/games/Castle Brask.zip" from a
// script, "C:\...\Castle Brask.zip" from a drop), and the picture loader turns the game's "/" into
// "\" before it opens a name: the pictures must come from the zip all the same.
TEST(FilesWin32, ACastleZipsPicturesLoadByTheGamesNames) {
    Folder folder;
    const std::string title = test::bmp24(2, 1, [](int x, int) { return x == 0 ? 0x123456u : 0xABCDEFu; });
    const std::vector<std::uint8_t> zip = test::ZipWriter::write({{"img/kestrand.bmp", title}});
    const std::string given = folder.write("Castle Brask.zip", std::string(zip.begin(), zip.end()));
    std::string slashed = given;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    ASSERT_EQ(openScreen(640, 480, 32, 2, 0, 0), 0);
    auto image = createImage(640, 480);
    ASSERT_TRUE(image);
    for (const std::string& zipPath : {given, slashed}) {
        ASSERT_EQ(holdCastleZip(zipPath), "") << zipPath;
        const std::string name = castlePath(layout::titlePictureName);
        EXPECT_TRUE(files::isReadableRegularFile(name)) << name;
        EXPECT_EQ(loadBitmap(name, image.get()), bitmapLoaded) << name;
        EXPECT_EQ(image->at(0, 0) & 0xFFFFFF, 0x123456u) << name;
        EXPECT_EQ(image->at(1, 0) & 0xFFFFFF, 0xABCDEFu) << name;
        EXPECT_EQ(loadBitmap(castlePath(layout::gameOverPictureName), image.get()), bitmapCannotOpen) << zipPath;
        image->pixels.assign(image->pixels.size(), 0);
    }
    closeScreen();
    chooseCastleDir("");
    files::holdInMemory("Z:/no-such-held-folder", {});
}

}  // namespace
}  // namespace brask
