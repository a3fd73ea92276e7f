// One frame of play: the view, the minimap, the text panel and the first event spot that matches
// the player's place and key. Game's thread; drawing needs the screen open.
#pragma once

#include <string_view>

#include "display/display.h"
#include "game/assets.h"
#include "game/game.h"

namespace brask {

inline constexpr std::string_view welcomeMessage =
    "Welcome to Castle Brask. Use the cursor keys to walk around. Find the exit!";
// What the title and the game-over picture say in words, for players who cannot see them
// (describeScreen).
inline constexpr std::string_view titleWords = "The title picture. Press any key to start.";
inline constexpr std::string_view gameOverWords = "Game over. Press any key to go back to the title.";

inline constexpr Colour wallBoxColour = 0x80000000;
inline constexpr Colour floorBoxColour = 0x800000FF;
inline constexpr Colour playerBoxColour = 0x8CFFFF00;
inline constexpr Colour panelColour = 0xC8000000;
inline constexpr Colour textColour = 0xFFFFFFFF;
inline constexpr int panelTop = 400;
inline constexpr int textLeft = 5;
inline constexpr int textTop = 405;
inline constexpr int lineHeight = 8;

// Draws one frame (the caller holds the screen lock). Returns true when the matched event is
// fatal; the screen then stays locked for the game-over picture.
bool drawScene(const PlayerState& player, std::string_view key, const GameData& gameData,
               const ViewImages& viewImages);
void drawMinimap(const PlayerState& player, const MazeGrid& grid);
// Index of the first matching slot, or -1.
int matchEvent(const PlayerState& player, std::string_view key, const EventTable& events);
void drawEventText(std::string_view text);

}  // namespace brask
