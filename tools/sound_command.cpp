// brask-tool sound NAME OUT.ogg [--force]: synthesised event sounds for a castle, as Ogg Vorbis files.
#include <cstdio>
#include <string>

#include "tools/commands.h"
#include "tools/common/output.h"
#include "tools/sound/castle_sounds.h"

namespace brask::tool {

namespace {

constexpr std::string_view command = "sound";

// The name must match exactly. The pointer leads into the constant table behind castleSounds(), so
// it stays valid after the return.
const soundgen::CastleSound* findSound(const std::string& name) {
    for (const auto& sound : soundgen::castleSounds()) {
        if (sound.name == name) return &sound;
    }
    return nullptr;
}

void printUsage() {
    std::fputs("usage: brask-tool sound NAME OUT.ogg [--force]\n"
               "  writes the sound NAME as Ogg Vorbis; an OUT.ogg that is not an Ogg file is kept\n"
               "  unless --force is given\n  NAME:\n",
               stderr);
    for (const auto& sound : soundgen::castleSounds()) {
        // The names are string_views, which need not end in a null, so their lengths are passed
        // along.
        std::fprintf(stderr, "    %-8.*s %.*s\n", static_cast<int>(sound.name.size()), sound.name.data(),
                     static_cast<int>(sound.description.size()), sound.description.data());
    }
}

}  // namespace

int runSound(const Args& allArgs) {
    const ForcedArgs args = takeForce(allArgs);
    const soundgen::CastleSound* sound = args.rest.size() == 2 ? findSound(args.rest[0]) : nullptr;
    // A non-null `sound` means there were exactly two arguments, so this test must come first for
    // rest[1] to exist.
    if (sound == nullptr || args.rest[1].empty()) {
        printUsage();
        return 2;
    }
    const std::string& out = args.rest[1];
    deferInterruptions();
    // Asked before any synthesis, so a refusal costs no encoding.
    if (!mayReplace(command, out, "OggS", "an Ogg file", args.force)) return 1;
    const auto bytes = soundgen::encodeOggVorbis(sound->make(), 0.4f);
    // Checked after the slow encoding and before writeOutput, so an interrupted run leaves without
    // making that call.
    if (interrupted(command)) return interruptedStatus;
    if (bytes.empty()) {
        std::fprintf(stderr, "brask-tool sound: the encoder gave nothing for %s\n", out.c_str());
        return 1;
    }
    return writeOutput(command, out, bytes) ? 0 : 1;
}

}  // namespace brask::tool
