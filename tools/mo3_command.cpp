// brask-tool mo3: writes the castle tune or a test tone as MO3 files, and describes any module
// file as libopenmpt sees it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/commands.h"
#include "tools/mo3/mo3.h"

namespace brask::tool {

namespace {

void printMo3Usage() {
    std::fputs(
        "usage: brask-tool mo3 COMMAND ARGS...\n"
        "  tune OUT.mo3           write the castle's background tune\n"
        "  tone OUT.mo3 NOTE...   write a test tone, one row (0.12 s) per NOTE: a name such as\n"
        "                         C-4 or A#5 (C-1 .. B-7) strikes it, ... holds the row before,\n"
        "                         ^^^ silences it\n"
        "  info FILE              load any module with libopenmpt; print its type, title,\n"
        "                         duration in seconds and channel count\n",
        stderr);
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "brask-tool mo3: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

int writeModule(const std::string& path, const mo3::Module& module) {
    try {
        const std::vector<std::uint8_t> bytes = mo3::writeMo3(module);
        if (!writeFile(path, bytes)) return 1;
        std::printf("%s: %zu bytes, %.2f s\n", path.c_str(), bytes.size(), mo3::composedDuration(module));
        return 0;
    } catch (const mo3::InvalidModule& fault) {
        std::fprintf(stderr, "brask-tool mo3: cannot write this module: %s\n", fault.what());
        return 1;
    }
}

int runTone(const Args& args) {
    std::vector<int> rows;
    for (std::size_t index = 1; index < args.size(); ++index) {
        const std::optional<int> note = mo3::parseNoteName(args[index]);
        if (!note) {
            std::fprintf(stderr, "brask-tool mo3: not a note: %s\n", args[index].c_str());
            return 2;
        }
        rows.push_back(*note);
    }
    return writeModule(args[0], mo3::testToneModule(rows));
}

int runInfo(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "brask-tool mo3: cannot open %s\n", path.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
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

int runMo3(const Args& args) {
    if (args.size() == 2 && args[0] == "tune") return writeModule(args[1], mo3::castleTune());
    if (args.size() >= 3 && args[0] == "tone") return runTone({args.begin() + 1, args.end()});
    if (args.size() == 2 && args[0] == "info") return runInfo(args[1]);
    printMo3Usage();
    return 2;
}

}  // namespace brask::tool
