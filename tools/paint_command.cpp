// brask-tool paint GAME.TXT IMGDIR: draws a castle's pictures from its grid, so that a new castle
// can be walked before its artist has painted it: a view for every walkable cell and facing, the
// title picture and the game-over picture. paint.txt beside game.txt, if there is one, asks for
// doors, windows and the like on particular walls and may name the castle for its title.
//
// The pictures in IMGDIR may be the author's own by now: paint replaces only what its record
// (painted.txt in IMGDIR) says it wrote itself, never writes through a symbolic link, and writes
// each picture whole or not at all. Everything is drawn before the first file is touched.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "display/bitmap_format.h"
#include "files/files.h"
#include "game/castle_layout.h"
#include "game/game_file.h"
#include "game/maze.h"
#include "tools/commands.h"
#include "tools/common/output.h"
#include "tools/paint/paint.h"
#include "tools/paint/painted_record.h"

namespace brask::tool {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view command = "paint";
constexpr const char* marksFileName = layout::paintFileName.data();
constexpr std::size_t marksFileLimit = layout::paintFileLimit;
constexpr std::size_t recordFileLimit = layout::paintedRecordLimit;

struct Options {
    std::string title;  // empty: from paint.txt, or the default
    bool force = false;
    std::string gameFile;
    fs::path pictureDir;
};

// What paint.txt beside game.txt asks for: the marks, and maybe the castle's name.
struct MarksFile {
    paint::Marks marks;
    std::optional<std::string> title;
};

MarksFile readMarksBeside(const fs::path& gameFile, const MazeGrid& grid) {
    const fs::path path = gameFile.parent_path() / marksFileName;
    std::string text;
    switch (files::readWholeFile(path.string(), marksFileLimit, text)) {
        case files::ReadResult::ok: break;
        case files::ReadResult::tooLarge:
            std::fprintf(stderr, "%s: warning: larger than 1 MB; no marks drawn\n", path.string().c_str());
            return {};
        case files::ReadResult::cannotOpen:
            if (!files::whyCannotOpen(path.string()).missing) reportCannotRead(command, path.string());
            return {};
    }
    std::vector<paint::MarkProblem> problems;
    MarksFile marks{paint::readMarks(text, grid, problems), paint::readTitle(text)};
    for (const auto& problem : problems) {
        std::fprintf(stderr, "%s:%d: warning: %s\n", path.string().c_str(), problem.line, problem.message.c_str());
    }
    return marks;
}

struct Picture {
    std::string name;  // in IMGDIR
    std::vector<std::uint8_t> bytes;
};

// Every picture, drawn in memory; empty when interrupted.
std::vector<Picture> drawPictures(const GameData& data, const paint::Marks& marks, const std::string& title) {
    std::vector<Picture> pictures;
    bool stopped = false;
    paint::forEachPicture(data, marks, title, [&](const std::string& name, const paint::Canvas& canvas) {
        if (interrupted(command)) {
            stopped = true;
            return false;
        }
        // The layout's names say where a picture lies in the castle; IMGDIR stands for its img/.
        pictures.push_back({fs::path(name).filename().string(), paint::encodeBmpRle8(canvas)});
        return true;
    });
    if (stopped) return {};
    return pictures;
}

std::string_view asText(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

enum class Verdict { paint, same, keep, fail };

// Whether the picture at `path` may be painted over, saying why not when it may not.
Verdict judge(const fs::path& path, const std::set<std::uint64_t>& recorded,
              const Picture& fresh, bool force) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found) return Verdict::paint;
    const auto say = [&](const char* what, const std::string& why) {
        std::fprintf(stderr, "brask-tool paint: %s %s: %s\n", what, path.string().c_str(), why.c_str());
    };
    if (error) {
        say("cannot write", error.message());
        return Verdict::fail;
    }
    if (status.type() == fs::file_type::directory) {
        say("cannot write", "it is a folder");
        return Verdict::fail;
    }
    if (force) return Verdict::paint;
    if (status.type() == fs::file_type::symlink) {
        say("kept", "a symbolic link, never painted through (--force replaces the link)");
        return Verdict::keep;
    }
    if (status.type() != fs::file_type::regular) {
        say("cannot write", "not a regular file (--force replaces it)");
        return Verdict::fail;
    }
    std::string bytes;
    const files::ReadResult read = files::readWholeFile(path.string(), bitmap::pictureReadLimit, bytes);
    if (read == files::ReadResult::cannotOpen) {
        say("cannot read", files::whyCannotOpen(path.string()).reason);
        return Verdict::fail;
    }
    if (read == files::ReadResult::ok && bytes == asText(fresh.bytes)) return Verdict::same;
    if (read == files::ReadResult::ok && recorded.count(paint::fileChecksum(bytes)) > 0) return Verdict::paint;
    say("kept", "not painted here (--force paints over it)");
    return Verdict::keep;
}

std::string recordPath(const fs::path& dir) { return (dir / paint::paintedRecordName).string(); }

paint::PaintedRecord readRecord(const fs::path& dir) {
    std::string text;
    if (files::readWholeFile(recordPath(dir), recordFileLimit, text) != files::ReadResult::ok) return {};
    return paint::readPaintedRecord(text);
}

// Writes the pictures that are paint's to write, keeping the record true at every moment: before the
// first picture it lists old and new checksums, afterwards the new ones alone.
int savePictures(const fs::path& dir, const std::vector<Picture>& pictures, bool force) {
    const paint::PaintedRecord before = readRecord(dir);
    paint::PaintedRecord during = before;
    paint::PaintedRecord after;
    std::vector<const Picture*> toWrite;
    int kept = 0;
    bool failed = false;
    for (const Picture& picture : pictures) {
        const auto found = before.find(picture.name);
        const std::set<std::uint64_t> recorded = found == before.end() ? std::set<std::uint64_t>{} : found->second;
        const std::uint64_t checksum = paint::fileChecksum(asText(picture.bytes));
        switch (judge(dir / picture.name, recorded, picture, force)) {
            case Verdict::paint:
                toWrite.push_back(&picture);
                during[picture.name].insert(checksum);
                after[picture.name].insert(checksum);
                break;
            case Verdict::same: after[picture.name].insert(checksum); break;
            case Verdict::keep: ++kept; break;
            case Verdict::fail: failed = true; break;
        }
    }
    if (!toWrite.empty() && !writeOutput(command, recordPath(dir), paint::formatPaintedRecord(during))) return 1;
    for (const Picture* picture : toWrite) {
        if (interrupted(command)) return interruptedStatus;
        if (!writeOutput(command, (dir / picture->name).string(), picture->bytes)) return 1;
    }
    if (after != before && !writeOutput(command, recordPath(dir), paint::formatPaintedRecord(after))) return 1;
    const std::size_t painted = pictures.size() - static_cast<std::size_t>(kept);
    std::printf("%zu pictures written to %s", painted, dir.string().c_str());
    if (kept > 0) std::printf(", %d kept as they were", kept);
    std::printf("\n");
    return failed ? 1 : 0;
}

void printUsage() {
    const auto fileName = [](std::string_view name) { return fs::path(name).filename().string(); };
    std::fprintf(stderr,
                 "usage: brask-tool paint [--title NAME] [--force] GAME.TXT IMGDIR\n"
                 "  draws every view picture of the castle's walkable cells, the title picture\n"
                 "  (%s) and the game-over picture (%s) into IMGDIR; the marks\n"
                 "  listed in %s beside GAME.TXT are drawn on their walls; NAME is the\n"
                 "  castle's name on the title (when not given: the line \"%s,NAME\" in %s,\n"
                 "  or %s). A picture paint did not write itself (its record is %s in\n"
                 "  IMGDIR) is kept, and so is a symbolic link; --force paints over them.\n",
                 fileName(layout::titlePictureName).c_str(), fileName(layout::gameOverPictureName).c_str(),
                 marksFileName, std::string(paint::titleField).c_str(), marksFileName,
                 std::string(paint::defaultTitle).c_str(), std::string(paint::paintedRecordName).c_str());
}

// --title NAME and --force may stand anywhere; the other two arguments keep their order.
bool readOptions(const Args& allArgs, Options& options) {
    const ForcedArgs forced = takeForce(allArgs);
    options.force = forced.force;
    Args rest;
    for (std::size_t i = 0; i < forced.rest.size(); ++i) {
        if (forced.rest[i] == "--title" && i + 1 < forced.rest.size()) {
            options.title = forced.rest[++i];
        } else {
            rest.push_back(forced.rest[i]);
        }
    }
    if (rest.size() != 2 || rest[0].empty() || rest[1].empty()) return false;
    options.gameFile = rest[0];
    options.pictureDir = rest[1];
    return true;
}

}  // namespace

int runPaint(const Args& allArgs) {
    Options options;
    if (!readOptions(allArgs, options)) {
        printUsage();
        return 2;
    }
    deferInterruptions();
    GameData data;
    if (!readGameFile(options.gameFile, data)) {
        std::fprintf(stderr, "brask-tool paint: Can't locate game file! %s: %s\n", options.gameFile.c_str(),
                     files::whyCannotOpen(options.gameFile).reason.c_str());
        return 1;
    }
    const MarksFile marks = readMarksBeside(options.gameFile, data.grid);
    const std::string title = !options.title.empty() ? options.title : marks.title.value_or(std::string(paint::defaultTitle));
    const std::vector<Picture> pictures = drawPictures(data, marks.marks, title);
    if (pictures.empty()) return interruptedStatus;

    std::error_code error;
    fs::create_directories(options.pictureDir, error);
    if (error || !fs::is_directory(options.pictureDir, error)) {
        std::fprintf(stderr, "brask-tool paint: cannot make the folder %s: %s\n", options.pictureDir.string().c_str(),
                     error ? error.message().c_str() : "a file of that name is there");
        return 1;
    }
    return savePictures(options.pictureDir, pictures, options.force);
}

}  // namespace brask::tool
