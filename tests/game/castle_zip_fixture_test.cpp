// Castle zips as players make them: with `zip` (every level, stored, streamed with data descriptors,
// in a top folder) and with Python's zipfile, from part of the sample castle. Each unpacks to exactly the
// castle files of the folder, and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/castle_zip.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace brask {
namespace {

namespace fs = std::filesystem;

// The castle files of a folder, by castle-relative name.
std::map<std::string, std::string> castleFilesOf(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        if (entry.is_regular_file() && castlezip::castleFileLimit(name) != 0) files[name] = test::readFile(entry.path());
    }
    return files;
}

constexpr const char* pythonZip = R"PY(
import os, sys, zipfile
castle, out, method, level = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
with zipfile.ZipFile(out, "w", compression=method, compresslevel=level) as z:
    for folder, _, names in sorted(os.walk(castle)):
        for name in sorted(names):
            path = os.path.join(folder, name)
            z.write(path, os.path.relpath(path, castle))
)PY";

// Part of the sample castle (its files of every kind, a tenth of its size), and a file that is not
// the castle's.
void copyPartOfTheSample(const fs::path& to) {
    const fs::path sample = fs::path(BRASK_SOURCE_DIR) / "data";
    for (const char* name : {"game.txt", "paint.txt", "img/kestrand.bmp", "img/gameover.bmp", "img/0_1_n.bmp",
                             "img/0_1_e.bmp", "sfx/creak.ogg", "sfx/die.ogg", "sfx/tombreel.mo3"}) {
        fs::create_directories((to / name).parent_path());
        fs::copy_file(sample / name, to / name);
    }
}

TEST(CastleZipFixtures, ZipsMadeByZipAndPythonUnpackToTheFolder) {
    test::TempDir work;
    copyPartOfTheSample(work.path() / "Sample Castle");
    const std::map<std::string, std::string> expected = castleFilesOf(work.path() / "Sample Castle");
    ASSERT_EQ(expected.size(), 9u);
    work.write("zip.py", pythonZip);
    const std::string castle = "'" + (work.path() / "Sample Castle").string() + "'";
    const std::string python = std::string(BRASK_PYTHON) + " '" + (work.path() / "zip.py").string() + "' " + castle + " ";
    const struct {
        const char* what;
        std::string command;  // writes OUT
    } makers[] = {
        {"zip -0 (stored)", "cd " + castle + " && zip -q -r -0 OUT game.txt img sfx paint.txt"},
        {"zip -1", "cd " + castle + " && zip -q -r -1 OUT game.txt img sfx paint.txt"},
        {"zip -6", "cd " + castle + " && zip -q -r -6 OUT ."},
        {"zip -9", "cd " + castle + " && zip -q -r -9 OUT game.txt img sfx paint.txt"},
        {"zip to a pipe (data descriptors)", "cd " + castle + " && zip -q -r - game.txt img sfx paint.txt > OUT"},
        {"zip of the folder itself (one top folder)", "cd " + castle + "/.. && zip -q -r OUT 'Sample Castle'"},
        {"Python, stored", python + "OUT 0 0"},
        {"Python, deflated at level 1", python + "OUT 8 1"},
        {"Python, deflated at level 9", python + "OUT 8 9"},
    };
    for (const auto& maker : makers) {
        const fs::path zipPath = work.path() / "castle.zip";
        fs::remove(zipPath);
        std::string command = maker.command;
        for (std::size_t at; (at = command.find("OUT")) != std::string::npos;) command.replace(at, 3, "'" + zipPath.string() + "'");
        const test::CommandRun run = test::runCommand(command);
        ASSERT_EQ(run.status, 0) << maker.what << ": " << run.err;

        const std::vector<std::uint8_t> zip = test::readBytes(zipPath);
        const castlezip::Unpacked unpacked = castlezip::unpackCastleZip(zip);
        ASSERT_TRUE(unpacked.ok) << maker.what << ": " << unpacked.error;
        std::map<std::string, std::string> got;
        for (const auto& [name, bytes] : unpacked.files) got[name] = std::string(bytes.begin(), bytes.end());
        EXPECT_EQ(got.size(), expected.size()) << maker.what;
        EXPECT_TRUE(got == expected) << maker.what;
    }
}

}  // namespace
}  // namespace brask
