// brask-tool COMMAND ARGS...: helpers for making and checking a castle.
#include <cstdio>
#include <string>
#include <string_view>

#include "game/castle_layout.h"
#include "tools/commands.h"

namespace {

// "die, creak, ..."
std::string soundNames() {
    // The names come from the layout's own table, so a sound added there shows up in the usage
    // text without a change here.
    std::string names;
    for (const std::string_view name : brask::layout::builtInSoundNames) {
        // The separator goes in front of every name but the first, so no comma trails.
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    return names;
}

void printUsage() {
    // The arguments at the end must keep the order of the placeholders: width, height, then the
    // sound names. The string from soundNames() lives until the call has returned, so its c_str()
    // stays valid.
    std::fprintf(
        stderr,
        "usage: brask-tool COMMAND ARGS...\n"
        "  check DIR              warn about what the game would accept silently in a castle\n"
        "  dump GAME.TXT          print what the game reads from a game data file\n"
        "  link DIR               print the link of a castle made of text, for the player's page\n"
        "  decode FILE OUT.pam    decode a BMP file as the game does, write a %d x %d PAM\n"
        "  mo3 ...                write MO3 tracker modules (brask-tool mo3 for details)\n"
        "  new DIR                write a small playable castle to start from, and check it\n"
        "                         (--from LINK: the castle a link holds)\n"
        "  paint GAME.TXT IMGDIR  draw the castle's view, title and game-over pictures\n"
        "  sound NAME OUT.ogg     synthesise an event sound (%s)\n"
        "Commands that write keep an author's files: see each command's usage.\n",
        brask::layout::pictureWidth, brask::layout::pictureHeight, soundNames().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        printUsage();
        return 2;
    }
    // As a string_view the command is compared by its characters below; two char pointers would be
    // compared by address.
    const std::string_view command = argv[1];
    // argc is at least 2 here, so argv + 2 is at most the end of the arguments: a command given
    // alone gets an empty list.
    const brask::tool::Args args(argv + 2, argv + argc);
    if (command == "check") return brask::tool::runCheck(args);
    if (command == "dump") return brask::tool::runDump(args);
    if (command == "decode") return brask::tool::runDecode(args);
    if (command == "link") return brask::tool::runLink(args);
    if (command == "mo3") return brask::tool::runMo3(args);
    if (command == "new") return brask::tool::runNew(args);
    if (command == "paint") return brask::tool::runPaint(args);
    if (command == "sound") return brask::tool::runSound(args);
    printUsage();
    return 2;
}
