// brask-tool new DIR: a small castle to start from, complete and playable: game.txt and paint.txt
// with comments, the pictures painted from them, the sounds, the tune, and check's verdict on it.
// The other commands do the work, exactly as an author would run them by hand.
//
// The castle is built in a hidden folder beside DIR and renamed into place once every file is
// written, so that a full disk or a Ctrl+C leaves DIR as it was and the same command can run again.
// DIR must be new or empty: nothing an author made is ever written over.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "game/castle_layout.h"
#include "tools/commands.h"
#include "tools/common/output.h"
#include "tools/common/program_names.h"
#include "tools/link/castle_link.h"
#include "tools/new/starter_castle.h"
#include "tools/paint/paint.h"
#include "tools/sound/castle_sounds.h"

namespace brask::tool {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view command = "new";
constexpr int refused = 2;

struct Options {
    fs::path dir;
    std::string title;  // empty: from the folder's name
    std::optional<link::CastleParts> from;  // the castle a link holds, instead of the starter
};

void say(const std::string& text) { std::fprintf(stderr, "brask-tool new: %s\n", text.c_str()); }

void printUsage() {
    std::fputs("usage: brask-tool new DIR [--title NAME | --from LINK]\n"
               "  writes a small playable castle into DIR (made if need be): game.txt and paint.txt\n"
               "  with comments, its pictures, sounds and tune; then checks it. NAME goes on the\n"
               "  title picture (the folder's name when not given). DIR must be new or empty.\n"
               "  --from LINK: the castle a link holds (brask-tool link, the studio's Share)\n"
               "  instead, painted, with the built-in sounds and tune.\n",
               stderr);
}

bool readOptions(const Args& args, Options& options) {
    std::string dir;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--title" && i + 1 < args.size()) {
            options.title = args[++i];
        } else if (args[i] == "--from" && i + 1 < args.size()) {
            const link::Decoded decoded = link::partsOfLink(args[++i]);
            if (!decoded.parts) {
                say(decoded.error);
                return false;
            }
            options.from = decoded.parts;
        } else if (dir.empty() && !args[i].empty() && args[i].rfind("--", 0) != 0) {
            dir = args[i];
        } else {
            return false;
        }
    }
    options.dir = dir;
    return !dir.empty();
}

// The status to end with when DIR may not be used (said on standard error), or 0 when it may: it is
// not there, or it is an empty folder.
int refusal(const fs::path& dir, const std::string& shown) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(dir, error);
    if (status.type() == fs::file_type::not_found) return 0;
    if (error) {
        say("cannot use " + shown + ": " + error.message());
        return 1;
    }
    if (status.type() == fs::file_type::symlink) {
        say(shown + " is a symbolic link; name the folder itself");
        return refused;
    }
    if (status.type() != fs::file_type::directory) {
        say(shown + " is not a folder; choose a new folder");
        return refused;
    }
    if (fs::exists(dir / layout::gameFileName, error) || fs::exists(dir / "paint.txt", error)) {
        say(shown + " already holds a castle; choose a new folder");
        return refused;
    }
    fs::directory_iterator entries(dir, error);
    if (error) {
        say("cannot read " + shown + ": " + error.message());
        return 1;
    }
    if (entries != fs::directory_iterator()) {
        say(shown + " is not empty; choose a new folder or an empty one");
        return refused;
    }
    return 0;
}

// A new hidden folder beside `dir`: ".NAME.new-1a2b3c".
fs::path makeBuildFolder(const fs::path& dir, std::string& reason) {
    std::random_device seed;
    std::mt19937 pick(seed());
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".new-%06x", static_cast<unsigned>(pick() & 0xFFFFFF));
        const fs::path candidate = dir.parent_path() / ("." + dir.filename().string() + suffix);
        if (fs::create_directory(candidate, error)) return candidate;
        if (error) break;
    }
    reason = error ? error.message() : "no free name";
    return {};
}

// Every file of the castle, written by the commands an author would run, with names relative to
// the build folder (the current folder meanwhile), so that a message names "img/2_1_n.bmp".
int writeCastle(const Options& options, const std::string& title) {
    const std::string game = options.from ? options.from->game : std::string(starterGameText);
    const std::string marks = options.from ? options.from->paint : starterPaint(title);
    if (!writeOutput(command, std::string(layout::gameFileName), game)) return 1;
    if (!writeOutput(command, "paint.txt", marks)) return 1;
    const std::string gameFile(layout::gameFileName);
    const std::string pictureDir(layout::pictureDirName);
    if (const int status = runPaint({gameFile, pictureDir}); status != 0) return status;
    std::error_code error;
    fs::create_directory(std::string(layout::soundDirName), error);
    if (error) {
        say("cannot make the folder " + std::string(layout::soundDirName) + ": " + error.message());
        return 1;
    }
    for (const auto& sound : soundgen::castleSounds()) {
        if (interrupted(command)) return interruptedStatus;
        if (const int status = runSound({std::string(sound.name), layout::soundFileName(sound.name)}); status != 0) {
            return status;
        }
    }
    if (interrupted(command)) return interruptedStatus;
    return runMo3({"tune", std::string(layout::musicName)});
}

// The finished castle takes DIR's place; an empty DIR gives way first where the system will not
// rename over it.
bool putInPlace(const fs::path& built, const fs::path& dir, const std::string& shown) {
    std::error_code error;
    fs::rename(built, dir, error);
    std::error_code ignored;
    if (error && fs::is_directory(dir, ignored) && fs::remove(dir, ignored)) fs::rename(built, dir, error);
    if (error) say("cannot rename the finished castle to " + shown + ": " + error.message());
    return !error;
}

void printHints(const Options& options, const std::string& title) {
    const std::string dir = shellWord(options.dir.string());
    const std::string game = shellWord((options.dir / layout::gameFileName).string());
    const std::string img = shellWord((options.dir / layout::pictureDirName).string());
    std::printf("\nYour castle is ready. Play it:  %s %s\n"
                "Edit game.txt and paint.txt, then paint and check again:\n"
                "  %s paint %s %s\n  %s check %s\n"
                "paint keeps every picture you have made yourself; the title \"%s\" is in paint.txt.\n",
                gameCommand().c_str(), dir.c_str(), toolCommand().c_str(), game.c_str(), img.c_str(),
                toolCommand().c_str(), dir.c_str(), title.c_str());
}

}  // namespace

int runNew(const Args& args) {
    Options options;
    if (!readOptions(args, options)) {
        printUsage();
        return refused;
    }
    deferInterruptions();
    const std::string shown = options.dir.string();
    // A relative DIR needs the current folder, which may have been deleted under the shell.
    std::error_code error;
    const fs::path here = fs::current_path(error);
    if (error && options.dir.is_relative()) {
        say("cannot find the current folder: " + error.message());
        return 1;
    }
    const fs::path dir = (options.dir.is_relative() ? here / options.dir : options.dir).lexically_normal();
    const fs::path target = dir.has_filename() ? dir : dir.parent_path();
    if (const int status = refusal(target, shown); status != 0) return status;
    const std::string title = !options.title.empty() ? options.title
                              : options.from        ? paint::readTitle(options.from->paint).value_or(std::string(paint::defaultTitle))
                                                    : titleFromName(target.filename().string());

    fs::create_directories(target.parent_path(), error);
    if (error) {
        say("cannot make " + target.parent_path().string() + ": " + error.message());
        return 1;
    }
    std::string reason;
    const fs::path built = makeBuildFolder(target, reason);
    if (built.empty()) {
        say("cannot make a folder beside " + shown + ": " + reason);
        return 1;
    }
    fs::current_path(built, error);
    int status = error ? 1 : writeCastle(options, title);
    fs::current_path(here.empty() ? target.parent_path() : here, error);
    if (status == 0 && interrupted(command)) status = interruptedStatus;
    if (status == 0 && !putInPlace(built, target, shown)) status = 1;
    if (status != 0) {
        fs::remove_all(built, error);
        if (status != interruptedStatus) say("nothing written: " + shown + " is as it was");
        return status;
    }
    const int verdict = runCheck({shown});
    if (verdict == 0) printHints(options, title);
    return verdict;
}

}  // namespace brask::tool
