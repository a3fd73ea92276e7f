// brask-tool link DIR: the link that holds a castle made of text (its name, game.txt and paint.txt),
// for the player's page to paint and play. A castle with pictures other than paint draws from its
// texts, or sounds other than the built-in ones, is more than a link holds: the command says which
// and refuses.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

#include "files/files.h"
#include "game/castle_layout.h"
#include "game/game_file.h"
#include "tools/commands.h"
#include "tools/common/output.h"
#include "tools/link/castle_link.h"
#include "tools/paint/paint.h"
#include "tools/paint/painted_record.h"

namespace brask::tool {

namespace {

namespace fs = std::filesystem;

// The castle's texts are read under a size limit first, because the next step paints every picture
// from them in memory and compares the results byte for byte with the picture folder. Sounds are
// checked by name against the built-in ones. One file that does not match ends the command with a
// list of all such files; otherwise the link goes to standard output, while messages go to
// standard error.
constexpr std::string_view command = "link";
constexpr std::size_t textLimit = link::largestParts;
constexpr std::string_view defaultSite = "index.html";

void printUsage() {
    std::fprintf(stderr,
                 "usage: brask-tool link DIR [--site URL]\n"
                 "  prints the link of the castle in DIR: its name, game.txt and paint.txt packed\n"
                 "  into the address after #castle=, for the player's page at URL (%s when not\n"
                 "  given), which paints the pictures itself. Every picture in DIR/img must be\n"
                 "  as paint draws it and every sound a built-in one; brask-tool new DIR --from LINK\n"
                 "  writes the castle back.\n",
                 std::string(defaultSite).c_str());
}

// Takes a bare file name. The music's name is cut to its last path component to match that, and
// the other built-in names are listed without their extension, so it is added before comparing.
bool isBuiltInSound(const std::string& name) {
    if (name == fs::path(layout::musicName).filename().string()) return true;
    for (const std::string_view sound : layout::builtInSoundNames) {
        if (name == std::string(sound) + std::string(layout::soundExtension)) return true;
    }
    return false;
}

// The files of DIR a link cannot hold: pictures other than paint would paint from the castle's
// texts (the page paints them again), sounds not built in.
std::vector<std::string> ownFiles(const fs::path& dir, const link::CastleParts& parts) {
    GameFileReader reader;
    reader.openBytes(parts.game);
    GameData data;
    readGameData(reader, data);
    std::vector<paint::MarkProblem> problems;
    // Marks are read against the grid that readGameData has just filled, so the game text has to
    // be parsed first.
    const paint::Marks marks = paint::readMarks(parts.paint, data.grid, problems);
    std::map<std::string, std::vector<std::uint8_t>> painted;
    paint::forEachPicture(data, marks, paint::readTitle(parts.paint).value_or(std::string(paint::defaultTitle)),
                          [&](const std::string& name, const paint::Canvas& canvas) {
                              painted[fs::path(name).filename().string()] = paint::encodeBmpRle8(canvas);
                              return true;
                          });
    std::vector<std::string> own;
    std::error_code error;
    // With an error code passed in, a folder that is missing gives an empty iteration instead of
    // an exception, so a castle without pictures has nothing to list here.
    for (const auto& entry : fs::directory_iterator(dir / layout::pictureDirName, error)) {
        const std::string name = entry.path().filename().string();
        // The record is not among the painted pictures, so without this it would be listed as a
        // file of the castle's own.
        if (name == paint::paintedRecordName) continue;
        const auto found = painted.find(name);
        std::string bytes;
        // The order matters: found is tested before it is dereferenced, and the lengths are known
        // to be equal before memcmp reads both buffers. The read limit is one byte above the
        // expected length, so a picture of 1000 bytes is read with a limit of 1001. A file that
        // cannot be read counts as the castle's own.
        const bool paints = found != painted.end() &&
                            files::readWholeFile(entry.path().string(), found->second.size() + 1, bytes) ==
                                files::ReadResult::ok &&
                            bytes.size() == found->second.size() &&
                            std::memcmp(bytes.data(), found->second.data(), bytes.size()) == 0;
        if (!paints) own.push_back(std::string(layout::pictureDirName) + "/" + name);
    }
    for (const auto& entry : fs::directory_iterator(dir / layout::soundDirName, error)) {
        const std::string name = entry.path().filename().string();
        if (!isBuiltInSound(name)) own.push_back(std::string(layout::soundDirName) + "/" + name);
    }
    // Directory order is unspecified; sorting keeps the message the same from run to run.
    std::sort(own.begin(), own.end());
    return own;
}

bool readText(const fs::path& path, bool required, std::string& text) {
    switch (files::readWholeFile(path.string(), textLimit, text)) {
        case files::ReadResult::ok: return true;
        case files::ReadResult::tooLarge:
            std::fprintf(stderr, "brask-tool link: %s is larger than a link holds (256 KB)\n", path.string().c_str());
            return false;
        case files::ReadResult::cannotOpen:
            // A file that exists but cannot be opened also ends up here, and it must be reported
            // even when optional, or the link would quietly lack its text.
            if (!required && files::whyCannotOpen(path.string()).missing) return true;
            reportCannotRead(command, path.string());
            return false;
    }
    return false;
}

}  // namespace

// Returns 0 once the link is printed, 1 when the castle cannot be read or linked, and 2 for wrong
// arguments.
int runLink(const Args& args) {
    std::string site(defaultSite);
    Args rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A last "--site" with no value falls through to rest, so "DIR --site" leaves two
        // arguments and prints the usage.
        if (args[i] == "--site" && i + 1 < args.size()) {
            site = args[++i];
        } else {
            rest.push_back(args[i]);
        }
    }
    if (rest.size() != 1 || rest[0].empty()) {
        printUsage();
        return 2;
    }
    const fs::path dir = fs::path(rest[0]).lexically_normal();
    link::CastleParts parts;
    // A trailing slash leaves the path without a file name: "castles/keep/" goes through its
    // parent path "castles/keep" and still gives "keep".
    parts.name = (dir.has_filename() ? dir : dir.parent_path()).filename().string();
    if (!readText(dir / layout::gameFileName, true, parts.game)) return 1;
    if (!readText(dir / "paint.txt", false, parts.paint)) return 1;
    const std::vector<std::string> own = ownFiles(dir, parts);
    if (!own.empty()) {
        std::string list;
        for (const std::string& name : own) list += (list.empty() ? "" : ", ") + name;
        std::fprintf(stderr,
                     "brask-tool link: %s holds files of its own (%s); a link holds only its texts: share a zip "
                     "of the folder instead\n",
                     rest[0].c_str(), list.c_str());
        return 1;
    }
    std::printf("%s#%s\n", site.c_str(), link::fragmentOf(parts).c_str());
    return 0;
}

}  // namespace brask::tool
