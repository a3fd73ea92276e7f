// The real brask-tool under the everyday faults an author meets: a full disk, a read-only folder,
// Ctrl+C, pictures made by hand or linked from elsewhere, a folder already in use, FIFOs, empty
// arguments. After each: the author's files byte for byte as before, no partial file under a
// castle's name, a message that names the file and the reason, and a status that says failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bmp_writer.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using brask::test::ChildProcess;
using brask::test::readFile;
using brask::test::runBraskTool;
using brask::test::runCommand;
using brask::test::TempDir;
using brask::test::writeFile;

// Every entry under a folder by relative name: a file's bytes, a link's target, or its kind.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const fs::path& root) {
    Snapshot entries;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(root, error))) return entries;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        const std::string name = fs::relative(path, root).generic_string();
        const fs::file_status status = fs::symlink_status(path);
        if (fs::is_symlink(status)) {
            entries[name] = "link to " + fs::read_symlink(path).string();
        } else if (fs::is_directory(status)) {
            entries[name] = "folder";
        } else if (fs::is_regular_file(status)) {
            entries[name] = readFile(path);
        } else {
            entries[name] = "special";
        }
    }
    return entries;
}

// Names of leftovers a killed or failed write could leave: temporary files and build folders.
std::vector<std::string> leftovers(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& [name, content] : snapshot(root)) {
        if (name.find(".part") != std::string::npos || name.find(".new-") != std::string::npos) found.push_back(name);
    }
    return found;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A tmpfs of its own where the tests may mount one (as root); otherwise commands run under a
// file-size limit, which a full disk resembles closely enough: writes fail part way.
class SmallDisk {
public:
    SmallDisk(const fs::path& at, int kilobytes) : at_(at), kilobytes_(kilobytes) {
        fs::create_directories(at);
        mounted_ = runCommand("mount -t tmpfs -o size=" + std::to_string(kilobytes) + "k tmpfs " + quoted(at) +
                              " 2>/dev/null").status == 0;
    }
    ~SmallDisk() {
        if (mounted_) runCommand("umount -l " + quoted(at_));
    }
    bool mounted() const { return mounted_; }
    // What goes before a command so that it meets the limit: nothing with the tmpfs.
    std::string prefix() const {
        return mounted_ ? "" : "trap '' XFSZ; ulimit -f " + std::to_string(kilobytes_) + "; ";
    }
    bool grow(int kilobytes) {
        kilobytes_ = kilobytes;
        return !mounted_ || runCommand("mount -o remount,size=" + std::to_string(kilobytes) + "k " + quoted(at_)).status == 0;
    }
    bool readOnly(bool on) {
        return mounted_ && runCommand(std::string("mount -o remount,") + (on ? "ro " : "rw ") + quoted(at_)).status == 0;
    }
    // The reason a write gives there.
    std::string fullReason() const { return mounted_ ? "No space left on device" : "File too large"; }

private:
    fs::path at_;
    int kilobytes_;
    bool mounted_ = false;
};

// Runs brask-tool through the shell with `prefix` before it.
brask::test::ToolRun tool(const std::string& arguments, const std::string& prefix = "") {
    return runCommand(prefix + BRASK_TOOL + " " + arguments);
}

int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// game.txt with one cell's grid value changed, so that paint draws different pictures.
void changeWalls(const fs::path& castle) {
    std::string game = readFile(castle / "game.txt");
    game.replace(game.find("0,1,1,3,0,0"), 11, "0,2,2,3,0,0");
    writeFile(castle / "game.txt", game);
}

// A castle made by the real tool in `parent` (fresh and whole).
fs::path newCastle(const fs::path& parent, const std::string& name, const std::string& options = "") {
    const fs::path castle = parent / name;
    const auto run = tool("new " + quoted(castle) + " " + options + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.out;
    return castle;
}

// A copy of one castle made by `new` for the whole run: the tests that need a castle to spoil
// do not each pay for its sounds and tune.
fs::path starterCastle(const fs::path& parent, const std::string& name) {
    static const TempDir made;
    static const fs::path original = newCastle(made.path(), "starter");
    const fs::path castle = parent / name;
    fs::create_directories(parent);
    fs::copy(original, castle, fs::copy_options::recursive);
    return castle;
}

// The pictures paint draws for `castle` as it stands, drawn elsewhere for comparison.
Snapshot freshPictures(const fs::path& castle, const TempDir& scratch) {
    const fs::path copy = scratch.path() / "reference";
    fs::remove_all(copy);
    fs::create_directories(copy);
    fs::copy_file(castle / "game.txt", copy / "game.txt");
    fs::copy_file(castle / "paint.txt", copy / "paint.txt");
    EXPECT_EQ(tool("paint " + quoted(copy / "game.txt") + " " + quoted(copy / "img") + " >/dev/null 2>&1").status, 0);
    return snapshot(copy / "img");
}

// Each picture now is the one before or the one paint draws now, and nothing else is there.
void expectOldOrNew(const Snapshot& now, const Snapshot& before, const Snapshot& fresh, const std::string& what) {
    for (const auto& [name, bytes] : now) {
        if (name == "painted.txt") continue;
        const auto old = before.find(name);
        const auto made = fresh.find(name);
        const bool isOld = old != before.end() && old->second == bytes;
        const bool isNew = made != fresh.end() && made->second == bytes;
        EXPECT_TRUE(isOld || isNew) << what << ": img/" << name << " is neither the old picture nor the new one";
    }
    for (const auto& [name, bytes] : before) EXPECT_TRUE(now.count(name)) << what << ": img/" << name << " went";
}

// ---- a full disk --------------------------------------------------------------------------------

// new on a disk too small for the castle: nothing is left behind, the reason is given, and once
// there is room the very same command makes the castle.
TEST(AuthorFaults, NewOnAFullDiskLeavesNothingAndRunsAgainOnceThereIsRoom) {
    TempDir dir;
    SmallDisk disk(dir.path() / "disk", 200);
    const fs::path castle = dir.path() / "disk/keep";
    const std::string command = "new " + quoted(castle) + " 2>&1";
    const auto full = tool(command, disk.prefix());
    EXPECT_EQ(full.status, 1) << full.out;
    EXPECT_NE(full.out.find(": " + disk.fullReason()), std::string::npos) << full.out;
    EXPECT_NE(full.out.find("cannot write "), std::string::npos) << full.out;
    EXPECT_FALSE(fs::exists(castle)) << full.out;
    EXPECT_EQ(leftovers(dir.path() / "disk"), std::vector<std::string>{});

    ASSERT_TRUE(disk.grow(16 * 1024));
    const auto roomy = tool(command);
    EXPECT_EQ(roomy.status, 0) << roomy.out;
    EXPECT_TRUE(fs::is_regular_file(castle / "sfx/tombreel.mo3"));
    EXPECT_EQ(leftovers(dir.path() / "disk"), std::vector<std::string>{});
}

// paint over a castle on a disk that fills part way: every picture is the old one or the new one,
// never a part; paint again with room and all are new, none kept as the author's.
TEST(AuthorFaults, PaintOnAFullDiskLeavesEachPictureOldOrNew) {
    TempDir dir;
    SmallDisk disk(dir.path() / "disk", 8 * 1024);
    const fs::path castle = starterCastle(dir.path() / "disk", "keep");
    changeWalls(castle);
    const Snapshot before = snapshot(castle / "img");
    const Snapshot fresh = freshPictures(castle, dir);
    ASSERT_NE(before, fresh);
    // Leave room for the record and a picture or two only.
    if (disk.mounted()) {
        const auto space = fs::space(dir.path() / "disk");
        ASSERT_GT(space.available, 100u * 1024);
        writeFile(dir.path() / "disk/filler", std::string(space.available - 60 * 1024, 'f'));
    }
    const std::string command = "paint " + quoted(castle / "game.txt") + " " + quoted(castle / "img") + " 2>&1";
    const auto full = tool(command, disk.mounted() ? "" : "trap '' XFSZ; ulimit -f 20; ");
    EXPECT_EQ(full.status, 1) << full.out;
    EXPECT_NE(full.out.find("cannot write " + (castle / "img").string()), std::string::npos) << full.out;
    EXPECT_NE(full.out.find(": " + disk.fullReason()), std::string::npos) << full.out;
    expectOldOrNew(snapshot(castle / "img"), before, fresh, "full disk");
    EXPECT_EQ(leftovers(castle), std::vector<std::string>{});

    fs::remove(dir.path() / "disk/filler");
    const auto again = tool(command);
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(again.out.find("kept"), std::string::npos) << again.out;
    Snapshot after = snapshot(castle / "img");
    after.erase("painted.txt");
    Snapshot expected = fresh;
    expected.erase("painted.txt");
    EXPECT_TRUE(after == expected) << "every picture painted anew";
}

// ---- a read-only folder -------------------------------------------------------------------------

TEST(AuthorFaults, AReadOnlyCastleIsLeftAsItWasWithTheReason) {
    TempDir dir;
    SmallDisk disk(dir.path() / "disk", 64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs here to make read-only";
    const fs::path castle = starterCastle(dir.path() / "disk", "keep");
    changeWalls(castle);
    ASSERT_TRUE(disk.readOnly(true));
    const Snapshot before = snapshot(dir.path() / "disk");
    const struct {
        std::string arguments;
        std::string said;
    } cases[] = {
        {"paint " + quoted(castle / "game.txt") + " " + quoted(castle / "img"), "cannot write " + (castle / "img/").string()},
        {"sound creak " + quoted(castle / "sfx/creak.ogg"), "cannot write " + (castle / "sfx/creak.ogg").string()},
        {"mo3 tune " + quoted(castle / "sfx/tombreel.mo3"), "cannot write " + (castle / "sfx/tombreel.mo3").string()},
        {"new " + quoted(dir.path() / "disk/other"), "cannot make a folder beside " + (dir.path() / "disk/other").string()},
    };
    for (const auto& c : cases) {
        const auto run = tool(c.arguments + " 2>&1");
        EXPECT_EQ(run.status, 1) << c.arguments << "\n" << run.out;
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(": Read-only file system\n"), std::string::npos) << run.out;
        EXPECT_EQ(lineCount(run.out), 1) << run.out;
        EXPECT_TRUE(snapshot(dir.path() / "disk") == before) << c.arguments;
    }
    disk.readOnly(false);
}

// ---- Ctrl+C -------------------------------------------------------------------------------------

// Waits until `ready` holds (polling), then sends SIGINT; returns the exit status.
template <typename Ready>
int interruptWhen(ChildProcess& child, Ready ready) {
    // Past the program's start, when Ctrl+C still ends it at once (and nothing is written yet).
    std::this_thread::sleep_for(200ms);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!ready() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
    child.signal(SIGINT);
    int status = 0;
    EXPECT_TRUE(child.wait(status, 60s)) << "still running after Ctrl+C";
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
}

// Ctrl+C while new writes its pictures: the folder is as it was (here: not there), nothing half
// made stays beside it, and the same command then runs.
TEST(AuthorFaults, CtrlCDuringNewLeavesNothingAndTheSameCommandRuns) {
    TempDir dir;
    const fs::path castle = dir.path() / "keep";
    ChildProcess child(BRASK_TOOL, {"new", castle.string()});
    const int status = interruptWhen(child, [&] {
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            std::error_code error;
            if (fs::exists(entry.path() / "img/painted.txt", error)) return true;
        }
        return false;
    });
    EXPECT_EQ(status, 130) << child.errorOutput();
    EXPECT_NE(child.errorOutput().find("interrupted"), std::string::npos) << child.errorOutput();
    EXPECT_TRUE(snapshot(dir.path()).empty()) << "left: " << snapshot(dir.path()).begin()->first;
    EXPECT_EQ(runBraskTool("new " + quoted(castle) + " >/dev/null 2>&1").status, 0);
}

// Ctrl+C during paint, early (while it draws) and late (while it writes): every picture is old or
// new, and the next paint paints them all without taking any for the author's.
TEST(AuthorFaults, CtrlCDuringPaintLeavesEachPictureOldOrNewAndPaintRunsAgain) {
    TempDir dir;
    for (const bool late : {false, true}) {
        const fs::path castle = starterCastle(dir.path(), late ? "late" : "early");
        changeWalls(castle);
        const Snapshot before = snapshot(castle / "img");
        const Snapshot fresh = freshPictures(castle, dir);
        const std::string record = readFile(castle / "img/painted.txt");
        ChildProcess child(BRASK_TOOL, {"paint", (castle / "game.txt").string(), (castle / "img").string()});
        const int status = interruptWhen(child, [&] { return !late || readFile(castle / "img/painted.txt") != record; });
        EXPECT_TRUE(status == 130 || (late && status == 0)) << status << ": " << child.errorOutput();
        if (!late) {
            EXPECT_TRUE(snapshot(castle / "img") == before) << "interrupted while drawing: nothing written";
        }
        expectOldOrNew(snapshot(castle / "img"), before, fresh, late ? "late" : "early");
        EXPECT_EQ(leftovers(castle), std::vector<std::string>{});
        const auto again = runBraskTool("paint " + quoted(castle / "game.txt") + " " + quoted(castle / "img") + " 2>&1");
        EXPECT_EQ(again.status, 0) << again.out;
        EXPECT_EQ(again.out.find("kept"), std::string::npos) << again.out;
        EXPECT_EQ(readFile(castle / "img/1_1_n.bmp"), fresh.at("1_1_n.bmp"));
    }
}

// ---- the author's own pictures and links --------------------------------------------------------

TEST(AuthorFaults, PaintKeepsHandMadePicturesAndLinksAndWritesNothingOutside) {
    TempDir dir;
    const fs::path castle = starterCastle(dir.path(), "keep");
    const std::string handMade = brask::test::solidBmp24(640, 480, 0x336699);
    writeFile(castle / "img/1_1_n.bmp", handMade);
    const fs::path shared = dir.path() / "shared/wall.bmp";
    const std::string sharedArt = brask::test::solidBmp24(640, 480, 0x996633);
    writeFile(shared, sharedArt);
    fs::remove(castle / "img/2_1_w.bmp");
    fs::create_symlink(shared, castle / "img/2_1_w.bmp");
    changeWalls(castle);
    const std::string paint = "paint " + quoted(castle / "game.txt") + " " + quoted(castle / "img");

    const auto kept = runBraskTool(paint);
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_NE(kept.err.find("kept " + (castle / "img/1_1_n.bmp").string() + ": not painted here"), std::string::npos)
        << kept.err;
    EXPECT_NE(kept.err.find("kept " + (castle / "img/2_1_w.bmp").string() + ": a symbolic link"), std::string::npos)
        << kept.err;
    EXPECT_EQ(lineCount(kept.err), 2) << kept.err;
    EXPECT_NE(kept.out.find("2 kept"), std::string::npos) << kept.out;
    EXPECT_EQ(readFile(castle / "img/1_1_n.bmp"), handMade);
    EXPECT_TRUE(fs::is_symlink(castle / "img/2_1_w.bmp"));
    EXPECT_EQ(readFile(shared), sharedArt);
    // A picture paint wrote is painted again: the grid changed, and so did the cell's view.
    const Snapshot fresh = freshPictures(castle, dir);
    EXPECT_EQ(readFile(castle / "img/3_1_w.bmp"), fresh.at("3_1_w.bmp"));
    // And again: still kept, still said.
    EXPECT_NE(runBraskTool(paint).err.find("not painted here"), std::string::npos);

    const auto forced = runBraskTool(paint + " --force");
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(readFile(castle / "img/1_1_n.bmp"), fresh.at("1_1_n.bmp"));
    EXPECT_FALSE(fs::is_symlink(castle / "img/2_1_w.bmp")) << "the link itself is replaced";
    EXPECT_EQ(readFile(castle / "img/2_1_w.bmp"), fresh.at("2_1_w.bmp"));
    EXPECT_EQ(readFile(shared), sharedArt) << "nothing written through the link";
    // Now they are paint's own again.
    const auto after = runBraskTool(paint);
    EXPECT_EQ(after.err, "");
}

// The castle's title is the author's too: new puts it in paint.txt and paint keeps it.
TEST(AuthorFaults, PaintWithoutTitleKeepsTheCastlesName) {
    TempDir dir;
    const fs::path castle = newCastle(dir.path(), "tower", "--title 'The Drowned Tower'");
    EXPECT_NE(readFile(castle / "paint.txt").find("title,The Drowned Tower\n"), std::string::npos);
    const std::string title = readFile(castle / "img/kestrand.bmp");
    fs::remove(castle / "img/kestrand.bmp");
    ASSERT_EQ(runBraskTool("paint " + quoted(castle / "game.txt") + " " + quoted(castle / "img")).status, 0);
    EXPECT_EQ(readFile(castle / "img/kestrand.bmp"), title);
}

// sound and mo3 replace their own kind of file only, unless told.
TEST(AuthorFaults, SoundAndTuneKeepFilesOfAnotherKindWithoutForce) {
    TempDir dir;
    const struct {
        std::string command;
        std::string name;
    } cases[] = {{"sound creak", "creak.ogg"}, {"mo3 tune", "tune.mo3"}, {"mo3 tone", "tone.mo3"}};
    for (const auto& c : cases) {
        const fs::path target = dir.path() / c.name;
        writeFile(target, "the author's notes\n");
        const std::string notes = c.command == "mo3 tone" ? " C-4" : "";
        const auto kept = runBraskTool(c.command + " " + quoted(target) + notes);
        EXPECT_EQ(kept.status, 1) << c.command;
        EXPECT_NE(kept.err.find("kept " + target.string() + ": not "), std::string::npos) << kept.err;
        EXPECT_EQ(lineCount(kept.err), 1) << kept.err;
        EXPECT_EQ(readFile(target), "the author's notes\n");
        const auto forced = runBraskTool(c.command + " " + quoted(target) + notes + " --force");
        EXPECT_EQ(forced.status, 0) << forced.err;
        const std::string made = readFile(target);
        EXPECT_EQ(made.substr(0, 3), c.name.ends_with(".ogg") ? "Ogg" : "MO3");
        // Its own kind it replaces without a word.
        EXPECT_EQ(runBraskTool(c.command + " " + quoted(target) + notes).status, 0) << c.command;
    }
}

// ---- folders in use, odd files, odd arguments ---------------------------------------------------

TEST(AuthorFaults, NewRefusesAFolderThatIsNotEmptyAndTouchesNothing) {
    TempDir dir;
    const fs::path notes = dir.path() / "keep/notes.txt";
    writeFile(notes, "ideas\n");
    const fs::path painted = dir.path() / "begun/img/1_1_n.bmp";
    writeFile(painted, brask::test::solidBmp24(640, 480, 0x123456));
    writeFile(dir.path() / "afile", "x");
    const struct {
        fs::path dir;
        std::string said;
    } cases[] = {{dir.path() / "keep", "is not empty"},
                 {dir.path() / "begun", "is not empty"},
                 {dir.path() / "afile", "is not a folder"}};
    for (const auto& c : cases) {
        const Snapshot before = snapshot(dir.path());
        const auto run = runBraskTool("new " + quoted(c.dir));
        EXPECT_EQ(run.status, 2) << c.dir;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.dir.string() + " " + c.said), std::string::npos) << run.err;
        EXPECT_TRUE(snapshot(dir.path()) == before) << c.dir;
    }
    // An empty folder is fine: the castle goes into it.
    fs::create_directory(dir.path() / "empty");
    EXPECT_EQ(runBraskTool("new " + quoted(dir.path() / "empty") + " >/dev/null 2>&1").status, 0);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "empty/game.txt"));
}

// A FIFO where a file is expected, empty arguments, a folder for a file, a deleted current
// folder: one line, status 1 or 2, no hang (the run would wait for ever on a FIFO), no abort.
TEST(AuthorFaults, OddInputsGiveOneLineAndAStatusNeverAHangOrAnAbort) {
    TempDir dir;
    const fs::path castle = starterCastle(dir.path(), "keep");
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path fifoCastle = starterCastle(dir.path(), "piped");
    fs::remove(fifoCastle / "img/2_1_w.bmp");
    ASSERT_EQ(::mkfifo((fifoCastle / "img/2_1_w.bmp").c_str(), 0600), 0);
    const std::string game = quoted(castle / "game.txt");
    const struct {
        std::string arguments;
        std::string said;  // in the one line on standard error; empty: a usage text
    } cases[] = {
        {"new ''", ""},
        {"paint '' img", ""},
        {"paint " + game + " ''", ""},
        {"sound die ''", ""},
        {"mo3 tune ''", ""},
        {"mo3 info ''", ""},
        {"decode '' ''", ""},
        {"mo3 info " + quoted(fifo), fifo.string() + ": not a regular file"},
        {"mo3 info " + quoted(dir.path()), dir.str() + ": Is a directory"},
        {"mo3 info " + quoted(dir.path() / "nothing"), "nothing: No such file or directory"},
        {"paint " + quoted(fifo) + " " + quoted(dir.path() / "img"), "Can't locate game file! " + fifo.string() + ": not a regular file"},
        {"paint " + quoted(dir.path()) + " " + quoted(dir.path() / "img"), "Can't locate game file! " + dir.str() + ": Is a directory"},
        {"paint " + quoted(fifoCastle / "game.txt") + " " + quoted(fifoCastle / "img"),
         "cannot write " + (fifoCastle / "img/2_1_w.bmp").string() + ": not a regular file"},
        {"paint " + game + " " + quoted(castle / "game.txt"), "cannot make the folder " + (castle / "game.txt").string()},
        {"sound die " + quoted(fifo), "kept " + fifo.string() + ": not a regular file"},
        {"mo3 tune " + quoted(dir.path()), "cannot write " + dir.str() + ": it is a folder"},
        {"decode " + quoted(castle / "img/1_1_n.bmp") + " " + quoted(dir.path()), "cannot write " + dir.str() + ": Is a directory"},
        {"check " + quoted(fifo), fifo.string() + "/game.txt: error: cannot be read: Not a directory"},
        {"dump " + quoted(fifo), "cannot read " + fifo.string() + ": not a regular file"},
    };
    // paint's own record may change (the FIFO is not its picture); the author's files may not.
    const auto authorsFiles = [&] {
        Snapshot files = snapshot(dir.path());
        files.erase("piped/img/painted.txt");
        return files;
    };
    for (const auto& c : cases) {
        const Snapshot before = authorsFiles();
        const auto run = runCommand("timeout -s KILL 60 " + std::string(BRASK_TOOL) + " " + c.arguments + " </dev/null");
        EXPECT_TRUE(run.status == 1 || run.status == 2) << c.arguments << ": status " << run.status << "\n" << run.err;
        if (c.said.empty()) {
            EXPECT_EQ(run.err.rfind("usage: brask-tool", 0), 0u) << c.arguments << "\n" << run.err;
        } else {
            EXPECT_EQ(lineCount(run.err), 1) << c.arguments << "\n" << run.err;
            EXPECT_NE(run.err.find(c.said), std::string::npos) << c.arguments << "\n" << run.err;
        }
        EXPECT_TRUE(authorsFiles() == before) << c.arguments << " changed a file";
    }
    // The current folder deleted under the shell: new with a relative name says so.
    const fs::path gone = dir.path() / "gone";
    fs::create_directory(gone);
    const auto run = runCommand("cd " + quoted(gone) + " && rmdir " + quoted(gone) + " && " + BRASK_TOOL + " new keep");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "brask-tool new: cannot find the current folder: No such file or directory\n");
}

// check names sounds and tunes cut short, which the game would play in part without a word.
TEST(AuthorFaults, CheckFindsSoundsAndTunesCutShort) {
    TempDir dir;
    const fs::path castle = starterCastle(dir.path(), "keep");
    const auto cut = [&](const char* name, std::uintmax_t keep) { fs::resize_file(castle / name, keep); };
    cut("sfx/creak.ogg", fs::file_size(castle / "sfx/creak.ogg") - 100);
    cut("sfx/trap.ogg", fs::file_size(castle / "sfx/trap.ogg") / 2);
    cut("sfx/tombreel.mo3", fs::file_size(castle / "sfx/tombreel.mo3") - 1);
    const auto run = runBraskTool("check " + quoted(castle));
    EXPECT_EQ(run.status, 1) << run.out;
    for (const char* name : {"sfx/creak.ogg", "sfx/trap.ogg", "sfx/tombreel.mo3"}) {
        EXPECT_NE(run.out.find(std::string(name) + ": warning: cut short"), std::string::npos) << name << "\n" << run.out;
    }
    EXPECT_EQ(run.out.find("sfx/die.ogg: warning"), std::string::npos) << run.out;
}

}  // namespace
