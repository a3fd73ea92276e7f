// The one way files are opened: what is refused, and that nothing refused costs a wait or a read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/files.h"
#include "tests/support/temp_dir.h"

namespace brask::files {
namespace {

// A file of `bytes` bytes that takes no room on the disk (a hole, read as zeros).
std::string sparseFile(const test::TempDir& dir, const std::string& name, std::uint64_t bytes) {
    const std::string path = (dir.path() / name).string();
    std::ofstream(path).close();
    std::filesystem::resize_file(path, bytes);
    return path;
}

struct NotAFile {
    const char* what;
    std::string (*make)(const test::TempDir& dir);
};

// Whatever a name points at, only a regular file opens, and nothing waits: a FIFO without a writer
// would block a plain open for ever (the test would hang).
TEST(Files, OnlyRegularFilesOpenAndNothingBlocks) {
    const NotAFile cases[] = {
        {"missing", [](const test::TempDir& d) { return (d.path() / "missing").string(); }},
        {"directory", [](const test::TempDir& d) { return d.str(); }},
        {"FIFO", [](const test::TempDir& d) {
             const std::string path = (d.path() / "fifo").string();
             ::mkfifo(path.c_str(), 0600);
             return path;
         }},
        {"symbolic link loop", [](const test::TempDir& d) {
             std::filesystem::create_symlink(d.path() / "b", d.path() / "a");
             std::filesystem::create_symlink(d.path() / "a", d.path() / "b");
             return (d.path() / "a").string();
         }},
        {"character device", [](const test::TempDir&) { return std::string("/dev/zero"); }},
        {"empty name", [](const test::TempDir&) { return std::string(); }},
    };
    for (const NotAFile& c : cases) {
        test::TempDir dir;
        const std::string path = c.make(dir);
        ReadOnlyFile file;
        EXPECT_FALSE(file.open(path)) << c.what;
        EXPECT_FALSE(file.isOpen()) << c.what;
        EXPECT_FALSE(isReadableRegularFile(path)) << c.what;
        std::string bytes = "old";
        EXPECT_EQ(readWholeFile(path, 1 << 20, bytes), ReadResult::cannotOpen) << c.what;
        EXPECT_TRUE(bytes.empty()) << c.what;
        TextFile text;
        EXPECT_FALSE(text.open(path)) << c.what;
    }
}

TEST(Files, ALinkToARegularFileOpensIt) {
    test::TempDir dir;
    dir.write("real.txt", "abc");
    std::filesystem::create_symlink(dir.path() / "real.txt", dir.path() / "link.txt");
    std::string bytes;
    EXPECT_EQ(readWholeFile((dir.path() / "link.txt").string(), 10, bytes), ReadResult::ok);
    EXPECT_EQ(bytes, "abc");
}

TEST(Files, ReadsByOffsetUpToTheEnd) {
    test::TempDir dir;
    const std::string path = dir.write("ten", "0123456789").string();
    ReadOnlyFile file;
    ASSERT_TRUE(file.open(path));
    EXPECT_EQ(file.size(), 10u);
    const struct {
        std::uint64_t offset;
        std::size_t want;
        std::string got;
    } cases[] = {{0, 4, "0123"}, {6, 4, "6789"}, {8, 5, "89"}, {10, 3, ""}, {11, 3, ""},
                 {~std::uint64_t{0}, 3, ""}, {~std::uint64_t{0} - 1, 3, ""}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> into(c.want, 0xEE);
        const std::size_t got = file.readAt(c.offset, into.data(), into.size());
        EXPECT_EQ(std::string(into.begin(), into.begin() + static_cast<std::ptrdiff_t>(got)), c.got) << "offset " << c.offset;
    }
    ReadOnlyFile moved = std::move(file);
    EXPECT_FALSE(file.isOpen());
    std::uint8_t byte = 0;
    EXPECT_EQ(moved.readAt(3, &byte, 1), 1u);
    EXPECT_EQ(byte, '3');
}

// The limit is checked against the file's length before anything is read or allocated: a 4 GB file
// over a 1 MB limit costs nothing.
TEST(Files, WholeFileUpToTheLimit) {
    test::TempDir dir;
    const std::string small = dir.write("small", std::string("a\0b", 3)).string();
    std::string bytes;
    EXPECT_EQ(readWholeFile(small, 3, bytes), ReadResult::ok);
    EXPECT_EQ(bytes, std::string("a\0b", 3));
    EXPECT_EQ(readWholeFile(small, 2, bytes), ReadResult::tooLarge);
    EXPECT_TRUE(bytes.empty());
    const std::string empty = dir.write("empty", "").string();
    EXPECT_EQ(readWholeFile(empty, 0, bytes), ReadResult::ok);
    EXPECT_TRUE(bytes.empty());

    const std::string huge = sparseFile(dir, "huge", 4ull << 30);
    EXPECT_EQ(readWholeFile(huge, 1 << 20, bytes), ReadResult::tooLarge);
    EXPECT_LT(bytes.capacity(), 1u << 20);
}

// Holes may be passed over, data never: whatever the file system tells, dataFrom lands between the
// offset asked and the next stored byte.
TEST(Files, DataFromNeverSkipsStoredBytes) {
    test::TempDir dir;
    const std::string path = dir.write("sparse", "head").string();
    constexpr std::uint64_t tailAt = 64ull << 20;
    std::filesystem::resize_file(path, tailAt);
    std::ofstream(path, std::ios::binary | std::ios::app) << "tail";
    ReadOnlyFile file;
    ASSERT_TRUE(file.open(path));
    ASSERT_EQ(file.size(), tailAt + 4);
    EXPECT_EQ(file.dataFrom(0), 0u);
    EXPECT_EQ(file.dataFrom(3), 3u);
    for (const std::uint64_t inHole : {std::uint64_t{4}, std::uint64_t{1} << 20, tailAt - 1}) {
        const std::uint64_t next = file.dataFrom(inHole);
        EXPECT_GE(next, inHole);
        EXPECT_LE(next, tailAt) << "from " << inHole << " past the tail";
    }
    EXPECT_EQ(file.dataFrom(tailAt + 2), tailAt + 2);
    EXPECT_EQ(file.dataFrom(tailAt + 4), tailAt + 4);
    EXPECT_EQ(file.dataFrom(~std::uint64_t{0}), tailAt + 4);
}

TEST(Files, TextFileGivesTheStoredBytesInPieces) {
    test::TempDir dir;
    const std::string stored = std::string("line\r\nnext\x1a" "after", 16);
    const std::string path = dir.write("text", stored).string();
    TextFile text;
    ASSERT_TRUE(text.open(path));
    std::string got;
    std::uint8_t piece[3];
    for (std::size_t n; (n = text.read(piece, sizeof piece)) > 0;) got.append(reinterpret_cast<char*>(piece), n);
    EXPECT_EQ(got, stored) << "the POSIX build reads the bytes as stored";
    EXPECT_EQ(text.read(piece, sizeof piece), 0u);
    ASSERT_TRUE(text.open(path)) << "a second open starts again at the front";
    EXPECT_EQ(text.read(piece, 2), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(piece), 2), "li");
}

// Why a name does not open, in the system's words; a missing file apart from every other reason.
TEST(Files, WhyCannotOpenGivesTheSystemsReason) {
    test::TempDir dir;
    const std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("loop", dir.path() / "loop");
    const struct {
        std::string path;
        bool missing;
        std::string reason;
    } cases[] = {
        {dir.write("plain", "x").string(), false, ""},
        {(dir.path() / "missing").string(), true, "No such file or directory"},
        {(dir.path() / "missing/deeper").string(), true, "No such file or directory"},
        {"", true, "No such file or directory"},
        {dir.str(), false, "Is a directory"},
        {fifo, false, "not a regular file"},
        {"/dev/null", false, "not a regular file"},
        {(dir.path() / "loop").string(), false, "Too many levels of symbolic links"},
        {(dir.path() / "plain/under").string(), false, "Not a directory"},
        {(dir.path() / std::string(300, 'n')).string(), false, "File name too long"},
    };
    for (const auto& c : cases) {
        const OpenProblem problem = whyCannotOpen(c.path);
        EXPECT_EQ(problem.missing, c.missing) << c.path;
        EXPECT_EQ(problem.reason, c.reason) << c.path;
    }
}

// A whole file or nothing: the old bytes or the new ones under the name, a link replaced rather
// than written through, the file's mode kept, and after a failure no temporary file beside it.
TEST(Files, WriteWholeFileReplacesAtOnceAndLeavesNothingOnFailure) {
    test::TempDir dir;
    std::string reason;
    const std::string path = dir.write("picture.bmp", "old bytes").string();
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(writeWholeFile(path, "new bytes, longer", reason)) << reason;
    EXPECT_EQ(test::readFile(path), "new bytes, longer");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    const std::filesystem::path shared = dir.write("shared/art.bmp", "shared art");
    const std::filesystem::path link = dir.path() / "linked.bmp";
    std::filesystem::create_symlink(shared, link);
    ASSERT_TRUE(writeWholeFile(link.string(), "own", reason)) << reason;
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(test::readFile(link), "own");
    EXPECT_EQ(test::readFile(shared), "shared art");

    const struct {
        std::string path;
        std::string reason;
    } failures[] = {
        {dir.str(), "Is a directory"},
        {(dir.path() / "no-folder/file").string(), "No such file or directory"},
        {(dir.path() / "picture.bmp/under").string(), "Not a directory"},
        {"", "No such file or directory"},
    };
    const std::size_t entries = std::distance(std::filesystem::recursive_directory_iterator(dir.path()), {});
    for (const auto& f : failures) {
        reason.clear();
        EXPECT_FALSE(writeWholeFile(f.path, "bytes", reason)) << f.path;
        EXPECT_EQ(reason, f.reason) << f.path;
        EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(dir.path()), {}), static_cast<long>(entries))
            << f.path << ": something was left behind";
    }
    EXPECT_EQ(test::readFile(path), "new bytes, longer");
}

TEST(Files, ExecutablePathIsThisProgram) {
    const std::string path = executablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_EQ(std::filesystem::path(path).filename(), "files_tests");
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}

// A folder held in memory (a castle from a zip): every reader opens its files from there and never
// from the disk, even where the disk has a file of the same name; everything else is the disk's.
TEST(HeldFiles, TheHeldFolderIsReadFromMemoryOnly) {
    test::TempDir dir;
    const std::string held = (dir.path() / "castle.zip").string();
    dir.write("castle.zip/game.txt", "from the disk");
    dir.write("castle.zip/img/only-on-disk.bmp", "BM");
    dir.write("castle.zip2/game.txt", "beside it");
    dir.write("outside.txt", "outside");
    const std::vector<std::uint8_t> sound(70000, 0x4F);
    holdInMemory(held, {{"game.txt", {'h', 'e', 'l', 'd'}}, {"sfx/creak.ogg", sound}});

    ReadOnlyFile game;
    ASSERT_TRUE(game.open(held + "/game.txt"));
    EXPECT_EQ(game.size(), 4u);
    std::uint8_t bytes[8] = {};
    EXPECT_EQ(game.readAt(1, bytes, sizeof bytes), 3u);
    EXPECT_EQ(std::string(bytes, bytes + 3), "eld");
    EXPECT_EQ(game.readAt(4, bytes, 1), 0u);
    EXPECT_EQ(game.readAt(1u << 20, bytes, 1), 0u);
    EXPECT_EQ(game.dataFrom(2), 2u);
    TextFile text;
    ASSERT_TRUE(text.open(held + "/game.txt"));
    EXPECT_EQ(text.read(bytes, sizeof bytes), 4u);

    std::string whole;
    EXPECT_EQ(readWholeFile(held + "/sfx/creak.ogg", sound.size(), whole), ReadResult::ok);
    EXPECT_EQ(whole, std::string(sound.begin(), sound.end()));
    EXPECT_EQ(readWholeFile(held + "/sfx/creak.ogg", sound.size() - 1, whole), ReadResult::tooLarge);
    EXPECT_TRUE(isReadableRegularFile(held + "/sfx/creak.ogg"));
    EXPECT_FALSE(whyCannotOpen(held + "/game.txt").missing);
    EXPECT_EQ(whyCannotOpen(held + "/game.txt").reason, "");
    for (const std::string missing : {"/img/only-on-disk.bmp", "/sfx", "/", "/sfx/creak.ogg/", "/../outside.txt"}) {
        EXPECT_FALSE(isReadableRegularFile(held + missing)) << missing;
        EXPECT_TRUE(whyCannotOpen(held + missing).missing) << missing;
        EXPECT_EQ(readWholeFile(held + missing, 1 << 20, whole), ReadResult::cannotOpen) << missing;
    }
    // Outside the folder, and in a folder whose name merely begins the same way: the disk's.
    EXPECT_EQ(readWholeFile((dir.path() / "castle.zip2/game.txt").string(), 100, whole), ReadResult::ok);
    EXPECT_EQ(whole, "beside it");
    EXPECT_EQ(readWholeFile((dir.path() / "outside.txt").string(), 100, whole), ReadResult::ok);

    // A file open when the held folder changes keeps its bytes, also when it is moved.
    ReadOnlyFile moved = std::move(game);
    holdInMemory("/no-such-held-folder", {});
    EXPECT_EQ(moved.readAt(0, bytes, 4), 4u);
    EXPECT_EQ(std::string(bytes, bytes + 4), "held");
    EXPECT_EQ(readWholeFile(held + "/game.txt", 100, whole), ReadResult::ok);
    EXPECT_EQ(whole, "from the disk");
}

// A backslash and a slash are one separator under the held folder, on every platform: the picture
// loader turns each into the platform's own before it opens a name. Every spelling of a held name
// reaches the held file, and none leads out of the folder to the disk.
TEST(HeldFiles, EitherSeparatorLeadsIntoTheHeldFolder) {
    test::TempDir dir;
    dir.write("castle.zip/game.txt", "from the disk");
    dir.write("my/castle.zip/game.txt", "from the disk");
    dir.write("outside.txt", "outside");
    const auto backslashed = [](std::string path) {
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    };
    const std::string plain = dir.str() + "/castle.zip";
    const std::string slashed = dir.str() + "/my\\castle.zip";  // one folder name with a backslash in it
    const struct {
        std::string folder;  // as held
        std::string path;    // as opened
        const char* read;    // what it reads, or nullptr when it is missing
    } cases[] = {
        {plain, plain + "/game.txt", "held"},
        {plain, backslashed(plain + "/game.txt"), "held"},
        {plain, plain + "\\img/pic.bmp", "BM"},
        {plain, plain + "/img\\pic.bmp", "BM"},
        {backslashed(plain), plain + "/img/pic.bmp", "BM"},
        {slashed, slashed + "/game.txt", "held"},
        {slashed, dir.str() + "/my/castle.zip/game.txt", "held"},
        {plain, plain + "\\..\\outside.txt", nullptr},
        {plain, plain + "/img\\", nullptr},
    };
    for (const auto& c : cases) {
        holdInMemory(c.folder, {{"game.txt", {'h', 'e', 'l', 'd'}}, {"img\\pic.bmp", {'B', 'M'}}});
        std::string whole;
        if (c.read != nullptr) {
            EXPECT_EQ(readWholeFile(c.path, 100, whole), ReadResult::ok) << c.folder << " " << c.path;
            EXPECT_EQ(whole, c.read) << c.folder << " " << c.path;
            EXPECT_TRUE(isReadableRegularFile(c.path)) << c.folder << " " << c.path;
            EXPECT_FALSE(whyCannotOpen(c.path).missing) << c.folder << " " << c.path;
        } else {
            EXPECT_EQ(readWholeFile(c.path, 100, whole), ReadResult::cannotOpen) << c.folder << " " << c.path;
            EXPECT_TRUE(whyCannotOpen(c.path).missing) << c.folder << " " << c.path;
        }
    }
    holdInMemory("/no-such-held-folder", {});
}

}  // namespace
}  // namespace brask::files
