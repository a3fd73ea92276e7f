// brask-tool dump GAME.TXT: what the game reads from a game data file, one item a line.
#include <cstdio>
#include <string>

#include "game/game_file.h"
#include "tools/commands.h"
#include "tools/common/output.h"

namespace brask::tool {

namespace {

// Printable ASCII stays, except the quote and the backslash; every other byte as \xHH.
std::string quoted(const std::string& bytes) {
    std::string out = "\"";
    for (const char ch : bytes) {
        // A plain char may be signed: byte 0xE9 would then be negative, miss the range tests as
        // intended and print as ffffffe9.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 32 && c <= 126) {
            out += static_cast<char>(c);
        } else {
            // Room for the backslash, the x, two digits and the closing null.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + "\"";
}

// Text fields go through quoted(), which turns a line break into \x0a, so that every item keeps to
// its own line and an empty string still shows as "".
void printGameData(const GameData& data) {
    std::string grid = "grid";
    // The grid goes out row by row on a single line, so cell (x, y) is number y * gridWidth + x,
    // counted from 0.
    for (int y = 0; y < gridHeight; ++y) {
        for (int x = 0; x < gridWidth; ++x) grid += " " + std::to_string(data.grid.at(x, y));
    }
    std::printf("%s\n", grid.c_str());
    std::printf("start %d %d %d\n", data.start.x, data.start.y, data.start.facing);
    std::printf("count %d\n", data.events.count);
    // Prints every slot, also those past `count`, so that what they hold can be seen too.
    for (int i = 0; i < eventSlots; ++i) {
        const EventRecord& slot = data.events.slots[i];
        std::printf("slot %d %d %d %d %d %s %s %s\n", i, slot.x, slot.y, slot.facing, slot.fatal ? 1 : 0,
                    quoted(slot.trigger).c_str(), quoted(slot.sound).c_str(), quoted(slot.text).c_str());
    }
}

}  // namespace

int runDump(const Args& args) {
    if (args.size() != 1) {
        std::fputs("usage: brask-tool dump GAME.TXT\n", stderr);
        return 2;
    }
    GameData data;
    if (!readGameFile(args[0], data)) {
        // This line goes to standard output in place of the dump, while the reason goes to
        // standard error.
        std::puts("Can't locate game file!");
        reportCannotRead("dump", args[0]);
        return 1;
    }
    printGameData(data);
    return 0;
}

}  // namespace brask::tool
