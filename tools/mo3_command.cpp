// brask-tool mo3: writes the castle tune or a test tone as MO3 files, and describes any module
// file as libopenmpt sees it.
#include <cstdio>
#include <stdexcept>

#include "audio/music_module.h"
#include "files/files.h"
#include "tools/commands.h"
#include "tools/common/output.h"
#include "tools/mo3/mo3.h"

namespace brask::tool {

namespace {

// Turns the words after "mo3" into one of three jobs and returns the process status. Both writing
// jobs build a mo3::Module in memory and hand it to writeModule, which does the encoding, the
// output and the report; info only reads and prints. Status 2 means the command line was wrong, 1
// that the work failed, and an interrupted write returns interruptedStatus.
constexpr std::string_view command = "mo3";

void printMo3Usage() {
    std::fputs(
        "usage: brask-tool mo3 COMMAND ARGS... [--force]\n"
        "  tune OUT.mo3           write the castle's background tune\n"
        "  tone OUT.mo3 NOTE...   write a test tone, one row (0.12 s) per NOTE: a name such as\n"
        "                         C-4 or A#5 (C-1 .. B-7) strikes it, ... holds the row before,\n"
        "                         ^^^ silences it\n"
        "  info FILE              load any module with libopenmpt; print its type, title,\n"
        "                         duration in seconds and channel count\n"
        "  An OUT.mo3 that is not an MO3 file is kept unless --force is given.\n",
        stderr);
}

// The overwrite check comes before encoding, and the whole file is encoded in memory before
// writeOutput runs, so a module that throws InvalidModule leaves `path` untouched.
int writeModule(const std::string& path, const mo3::Module& module, bool force) {
    deferInterruptions();
    if (!mayReplace(command, path, "MO3", "an MO3 file", force)) return 1;
    try {
        const std::vector<std::uint8_t> bytes = mo3::writeMo3(module);
        // Interruptions are deferred above, so one that came during encoding is acted on here,
        // before any output.
        if (interrupted(command)) return interruptedStatus;
        if (!writeOutput(command, path, bytes)) return 1;
        std::printf("%s: %zu bytes, %.2f s\n", path.c_str(), bytes.size(), mo3::composedDuration(module));
        return 0;
    } catch (const mo3::InvalidModule& fault) {
        std::fprintf(stderr, "brask-tool mo3: cannot write this module: %s\n", fault.what());
        return 1;
    }
}

// args[0] is the output path and the notes start at index 1. Every name is parsed before anything
// is written, so one bad note means no file.
int runTone(const Args& args, bool force) {
    std::vector<int> rows;
    for (std::size_t index = 1; index < args.size(); ++index) {
        const std::optional<int> note = mo3::parseNoteName(args[index]);
        if (!note) {
            std::fprintf(stderr, "brask-tool mo3: not a note: %s\n", args[index].c_str());
            return 2;
        }
        rows.push_back(*note);
    }
    return writeModule(args[0], mo3::testToneModule(rows), force);
}

// Read as the game reads its tune: a regular file within the game's size limit, opened without
// waiting on a FIFO.
int runInfo(const std::string& path) {
    std::string text;
    switch (files::readWholeFile(path, audio::MusicModule::largestModuleBytes, text)) {
        case files::ReadResult::cannotOpen: reportCannotRead(command, path); return 1;
        case files::ReadResult::tooLarge:
            // The shift divides by 1,048,576 and rounds down: a limit of 1,572,864 bytes would
            // print as 1 MB.
            std::fprintf(stderr, "brask-tool mo3: %s is larger than the game reads (%zu MB)\n", path.c_str(),
                         audio::MusicModule::largestModuleBytes >> 20);
            return 1;
        case files::ReadResult::ok: break;
    }
    // Converting to unsigned keeps each byte's bits: where char is signed, -1 becomes 255.
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    try {
        // The description is complete before the first printf, so a module that fails to load
        // prints nothing on standard output.
        const mo3::ModuleDescription description = mo3::describeModule(bytes);
        std::printf("type: %s\ntitle: %s\nduration: %.3f\nchannels: %d\n", description.type.c_str(),
                    description.title.c_str(), description.durationSeconds, description.channels);
        return 0;
    } catch (const std::runtime_error& fault) {
        std::fprintf(stderr, "brask-tool mo3: %s: %s\n", path.c_str(), fault.what());
        return 1;
    }
}

}  // namespace

int runMo3(const Args& allArgs) {
    const ForcedArgs forced = takeForce(allArgs);
    // Refers into `forced`, which must stay alive as long as `args` is used.
    const Args& args = forced.rest;
    // Tested first in each condition below, this keeps args[0] and args[1] in range and sends an
    // empty file name to the usage text.
    const bool named = args.size() >= 2 && !args[1].empty();
    if (named && args.size() == 2 && args[0] == "tune") return writeModule(args[1], mo3::castleTune(), forced.force);
    // Drops the word "tone": {tone, a.mo3, C-4, E-4} becomes {a.mo3, C-4, E-4}, the layout runTone
    // expects.
    if (named && args.size() >= 3 && args[0] == "tone") return runTone({args.begin() + 1, args.end()}, forced.force);
    // info replaces no file, so --force with it is a usage error.
    if (named && args.size() == 2 && args[0] == "info" && !forced.force) return runInfo(args[1]);
    printMo3Usage();
    return 2;
}

}  // namespace brask::tool
