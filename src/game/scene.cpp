// One frame of play: the view, the minimap, the text panel and the first matching event spot.
#include "game/scene.h"

#include "audio/audio.h"
#include "game/castle_layout.h"
#include "game/maze.h"
#include "game/program_dir.h"

namespace brask {

namespace {

// Boxes stand 10 pixels apart after a 5-pixel margin and drawMinimap fills 9 pixels of each, so x
// = 3 covers 35 to 43 and column 44 stays clear.
int boxLeft(int x) { return 5 + 10 * x; }
int boxTop(int y) { return 5 + 10 * y; }

// A position without a view picture (off the grid, on a wall, or a facing outside 0..3, all
// possible only through the start line of the data file) shows a black view.
void drawView(const PlayerState& player, const GameData& gameData, const ViewImages& viewImages) {
    if (isShowablePosition(gameData.grid, player)) {
        putImage(0, 0, viewImages.at(player.x, player.y, player.facing), PutMode::opaque);
    } else {
        fillBox(0, 0, layout::pictureWidth - 1, layout::pictureHeight - 1, defaultBackground);
    }
}

// The name is built from the record's own sound field, so it must pass isSafeSoundName before it
// becomes part of a path; a name that fails plays nothing.
void playEventSound(const EventRecord& slot) {
    const std::string name = layout::eventSoundName(slot.fatal, slot.sound);
    if (layout::isSafeSoundName(name)) playSoundFile(castlePath(layout::soundFileName(name)));
}

}  // namespace

// The player's colour is chosen last, so it shows even on a wall cell; a player off the grid gets
// no box.
void drawMinimap(const PlayerState& player, const MazeGrid& grid) {
    for (int y = 0; y < gridHeight; ++y) {
        for (int x = 0; x < gridWidth; ++x) {
            Colour colour = wallBoxColour;
            if (isWalkable(grid, x, y)) colour = floorBoxColour;
            if (x == player.x && y == player.y) colour = playerBoxColour;
            fillBox(boxLeft(x), boxTop(y), boxLeft(x) + 8, boxTop(y) + 8, colour);
        }
    }
}

// The lowest matching slot wins: an every-frame record hides later records for the same cell and
// facing. Only the key is lowered here; the trigger is compared as stored.
int matchEvent(const PlayerState& player, std::string_view key, const EventTable& events) {
    const std::string lowered = layout::lowerCased(key);
    for (int i = 0; i < eventSlots; ++i) {
        const EventRecord& slot = events.slots[i];
        if (slot.x != player.x || slot.y != player.y || slot.facing != player.facing) continue;
        if (slot.trigger == lowered || slot.trigger == layout::everyFrameTrigger) return i;
    }
    return -1;
}

// Each '^' ends a line, and empty lines still take their height: "a^^b" puts a at 405 and b at
// 421.
void drawEventText(std::string_view text) {
    int lineY = textTop;
    for (std::size_t caret = text.find('^'); caret != std::string_view::npos; caret = text.find('^')) {
        drawText(textLeft, lineY, text.substr(0, caret), textColour);
        text.remove_prefix(caret + 1);
        lineY += lineHeight;
    }
    drawText(textLeft, lineY, text, textColour);
}

bool drawScene(const PlayerState& player, std::string_view key, const GameData& gameData,
               const ViewImages& viewImages) {
    // The view fills the whole picture, so it must come before the minimap and the panel, which
    // would otherwise be painted over.
    drawView(player, gameData, viewImages);
    drawMinimap(player, gameData.grid);
    fillBox(0, panelTop, layout::pictureWidth - 1, layout::pictureHeight - 1, panelColour);

    const int matched = matchEvent(player, key, gameData.events);
    if (matched < 0) {
        drawText(textLeft, textTop, welcomeMessage, textColour);
        describeScreen(welcomeMessage);
        return false;
    }
    const EventRecord& slot = gameData.events.slots[matched];
    drawEventText(slot.text);
    describeScreen(slot.text);
    // This runs once per drawn frame, and play redraws on every key, so a matching every-frame
    // record requests its sound again at each key press but not while idle.
    playEventSound(slot);
    return slot.fatal;
}

}  // namespace brask
