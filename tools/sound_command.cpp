// brask-tool sound NAME OUT.ogg: synthesised event sounds for a castle, as Ogg Vorbis files.
#include <cstdio>
#include <string>

#include "tools/sound/castle_sounds.h"
#include "tools/commands.h"

namespace brask::tool {

namespace {

const soundgen::CastleSound* findSound(const std::string& name) {
    for (const auto& sound : soundgen::castleSounds()) {
        if (sound.name == name) return &sound;
    }
    return nullptr;
}

void printUsage() {
    std::fputs("usage: brask-tool sound NAME OUT.ogg\n  NAME:\n", stderr);
    for (const auto& sound : soundgen::castleSounds()) {
        std::fprintf(stderr, "    %-8.*s %.*s\n", static_cast<int>(sound.name.size()), sound.name.data(),
                     static_cast<int>(sound.description.size()), sound.description.data());
    }
}

}  // namespace

int runSound(const Args& args) {
    const soundgen::CastleSound* sound = args.size() == 2 ? findSound(args[0]) : nullptr;
    if (sound == nullptr) {
        printUsage();
        return 2;
    }
    const auto bytes = soundgen::encodeOggVorbis(sound->make(), 0.4f);
    if (bytes.empty() || !soundgen::writeFile(args[1], bytes)) {
        std::fprintf(stderr, "brask-tool: cannot write %s\n", args[1].c_str());
        return 1;
    }
    return 0;
}

}  // namespace brask::tool
