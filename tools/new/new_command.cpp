// brask-tool new DIR: a small castle to start from, complete and playable: game.txt and paint.txt
// with comments, the pictures painted from them, the sounds, the tune, and check's verdict on it.
// The other commands do the work, exactly as an author would run them by hand.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/castle_layout.h"
#include "tools/commands.h"
#include "tools/new/starter_castle.h"
#include "tools/sound/castle_sounds.h"

namespace brask::tool {

namespace {

namespace fs = std::filesystem;

bool writeText(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) std::fprintf(stderr, "brask-tool new: cannot write %s\n", path.string().c_str());
    return static_cast<bool>(out);
}

// "sunken-keep" names the castle "SUNKEN KEEP".
std::string titleFromFolder(const fs::path& dir) {
    std::string name = fs::absolute(dir).lexically_normal().filename().string();
    if (name.empty()) name = fs::absolute(dir).lexically_normal().parent_path().filename().string();
    for (char& c : name) {
        if (c == '-' || c == '_') c = ' ';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

void printUsage() {
    std::fputs("usage: brask-tool new DIR [--title NAME]\n"
               "  writes a small playable castle into DIR (made if need be): game.txt and paint.txt\n"
               "  with comments, its pictures, sounds and tune; then checks it. NAME goes on the\n"
               "  title picture (the folder's name when not given). DIR must not hold a castle yet.\n",
               stderr);
}

}  // namespace

int runNew(const Args& args) {
    if (!(args.size() == 1 || (args.size() == 3 && args[1] == "--title"))) {
        printUsage();
        return 2;
    }
    const fs::path dir = args[0];
    const std::string title = args.size() == 3 ? args[2] : titleFromFolder(dir);
    const fs::path gameFile = dir / layout::gameFileName;
    std::error_code error;
    if (fs::exists(gameFile, error) || fs::exists(dir / "paint.txt", error)) {
        std::fprintf(stderr, "brask-tool new: %s already holds a castle; choose a new folder\n", dir.string().c_str());
        return 2;
    }
    fs::create_directories(dir / layout::soundDirName, error);
    if (error) {
        std::fprintf(stderr, "brask-tool new: cannot make %s: %s\n", dir.string().c_str(), error.message().c_str());
        return 1;
    }
    if (!writeText(gameFile, starterGameText) || !writeText(dir / "paint.txt", starterPaintText)) return 1;
    const fs::path imgDir = (dir / layout::titlePictureName).parent_path();
    if (runPaint({"--title", title, gameFile.string(), imgDir.string()}) != 0) return 1;
    for (const auto& sound : soundgen::castleSounds()) {
        if (runSound({std::string(sound.name), (dir / layout::soundFileName(sound.name)).string()}) != 0) return 1;
    }
    if (runMo3({"tune", (dir / layout::musicName).string()}) != 0) return 1;
    const int verdict = runCheck({dir.string()});
    if (verdict == 0) {
        std::printf("\nYour castle is ready. Play it:  brask %s\n"
                    "Edit game.txt and paint.txt, then paint again:  brask-tool paint --title \"%s\" %s %s\n",
                    dir.string().c_str(), title.c_str(), gameFile.string().c_str(), imgDir.string().c_str());
    }
    return verdict;
}

}  // namespace brask::tool
