// libFuzzer entry for the game data reader: any bytes as game.txt, then the keys a player could
// press through movement, event matching and the event text on a headless screen. Besides the
// sanitizers it checks what the rest of the game relies on: a walkable start stays on walkable
// cells whatever the keys, the event count stays within the table, and every filled slot is found
// by its own trigger at its own place (itself or an earlier slot).
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "display/display.h"
#include "game/castle_layout.h"
#include "game/game_file.h"
#include "game/maze.h"
#include "game/scene.h"

namespace {

using namespace std::string_view_literals;

constexpr std::string_view cursorKeys[] = {"\xffH"sv, "\xffK"sv, "\xffH"sv, "\xffM"sv, "\xffM"sv,
                                           "\xffH"sv, "\xffP"sv, "\xffK"sv, "\xffH"sv};
constexpr std::string_view otherKeys[] = {""sv, "\x1b"sv, "o"sv, "\xffh"sv, "\xffk"sv};

void require(bool condition) {
    if (!condition) std::abort();
}

// Slots matched by some key; each one's text is drawn once at the end (drawing is most of the cost).
using Matched = std::bitset<brask::eventSlots>;

void noteEvent(Matched& matched, int index) {
    require(index >= -1 && index < brask::eventSlots);
    if (index >= 0) matched.set(static_cast<std::size_t>(index));
}

void showEvents(const brask::EventTable& events, const Matched& matched) {
    for (int i = 0; i < brask::eventSlots; ++i) {
        if (!matched.test(static_cast<std::size_t>(i))) continue;
        brask::drawEventText(events.slots[i].text);
        (void)brask::layout::isSafeSoundName(brask::layout::eventSoundName(events.slots[i].fatal, events.slots[i].sound));
    }
}

void walk(const brask::GameData& data, Matched& matched) {
    brask::PlayerState player = data.start;
    const bool showable = brask::isShowablePosition(data.grid, player);
    for (std::string_view key : cursorKeys) {
        brask::applyMoveKey(player, data.grid, key);
        if (showable) require(brask::isShowablePosition(data.grid, player));
        noteEvent(matched, brask::matchEvent(player, key, data.events));
    }
    for (std::string_view key : otherKeys) noteEvent(matched, brask::matchEvent(player, key, data.events));
}

void triggerEverySlot(const brask::EventTable& events, Matched& matched) {
    for (int i = 0; i < events.count; ++i) {
        const brask::EventRecord& slot = events.slots[i];
        const brask::PlayerState there{slot.x, slot.y, slot.facing};
        const int found = brask::matchEvent(there, slot.trigger, events);
        // A capital in a trigger can never match: keys are lower-cased before the comparison.
        const bool matchable = slot.trigger.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
        if (matchable) require(found >= 0 && found <= i);
        noteEvent(matched, found);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Held for good: inside a lock drawing is not presented, which would cost a copy per call.
    static const bool screenOpen = [] {
        if (brask::openScreen(brask::layout::pictureWidth, brask::layout::pictureHeight, 32, 2, 0, 0) != 0) return false;
        brask::lockScreen();
        return true;
    }();
    require(screenOpen);
    // Chunks of 1 to 97 bytes, varying with the input: fields and lines then cross chunk
    // boundaries everywhere, which the 64 KB default never does within the fuzzer's input size
    // (and clearing 64 KB per input would cost more than the parse).
    brask::GameFileReader reader(1 + size % 97);
    reader.openBytes(std::string(reinterpret_cast<const char*>(data), size));
    brask::GameData game;
    const bool complete = brask::readGameData(reader, game, [](int x, int y) {
        require(x >= 0 && x < brask::gridWidth && y >= 0 && y < brask::gridHeight);
        return true;
    });
    require(complete);
    reader.close();
    require(game.events.count >= 0 && game.events.count <= brask::eventSlots);
    Matched matched;
    walk(game, matched);
    triggerEverySlot(game.events, matched);
    showEvents(game.events, matched);
    return 0;
}
