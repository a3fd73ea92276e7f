// The title and the game-over picture.
#include <algorithm>

#include "game/castle_layout.h"

#include "tools/paint/paint.h"

namespace brask::paint {

// The castle as seen from its start, darkened behind a banner with the name.
void drawTitle(Canvas& canvas, const MazeGrid& grid, const PlayerState& start, std::string_view title) {
    // Five times the font where it fits inside the banner, smaller for a longer name.
    constexpr int bannerInside = 520;
    // At least 1, so that an empty title does not divide by zero.
    const int glyphs = std::max(1, static_cast<int>(title.size()));
    // Twelve characters give 520 / 96 = 5, twenty give 3. From 66 on the division gives 0 and the
    // clamp holds the scale at 1, so a very long name can outgrow the banner.
    const int scale = std::clamp(bannerInside / (8 * glyphs), 1, 5);
    // From a start that cannot be shown no view is drawn, and the canvas keeps what it held behind
    // the banner. The empty marks leave the author's wall drawings out of the title.
    if (isShowablePosition(grid, start)) drawView(canvas, grid, {}, start.x, start.y, start.facing);
    canvas.fillRect(40, 110, 599, 250, shadow);
    canvas.fillRect(44, 114, 595, 246, darkRed);
    // Subtracting half the glyph height keeps the name centred on row 160 at every scale.
    drawCentredText(canvas, 160 - 4 * scale, title, scale, gold, true);
    drawCentredText(canvas, 200, "a maze of stone and shadow", 2, white, false);
    canvas.fillRect(120, 290, 519, 330, shadow);
    drawCentredText(canvas, 302, "Press any key to enter", 2, white, false);
}

void drawGameOver(Canvas& canvas) {
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), magenta);
    canvas.fillRect(110, 120, 529, 300, darkRed);
    canvas.fillRect(114, 124, 525, 296, black);
    drawCentredText(canvas, 160, "GAME OVER", 5, red, false);
    drawCentredText(canvas, 240, "Press any key", 2, white, false);
}

// Four views per walkable cell, row by row, then the two fixed pictures: the starter castle's 9
// cells give 38 names.
std::vector<std::string> pictureNames(const GameData& data) {
    std::vector<std::string> names;
    for (int y = 0; y < gridHeight; ++y) {
        for (int x = 0; x < gridWidth; ++x) {
            if (!isWalkable(data.grid, x, y)) continue;
            for (Direction facing = 0; facing < 4; ++facing) names.push_back(layout::viewPictureName(x, y, facing));
        }
    }
    names.emplace_back(layout::titlePictureName);
    names.emplace_back(layout::gameOverPictureName);
    return names;
}

bool drawPicture(Canvas& canvas, const GameData& data, const Marks& marks, std::string_view title,
                 std::string_view name) {
    if (name == layout::titlePictureName) {
        drawTitle(canvas, data.grid, data.start, title);
        return true;
    }
    if (name == layout::gameOverPictureName) {
        drawGameOver(canvas);
        return true;
    }
    for (int y = 0; y < gridHeight; ++y) {
        for (int x = 0; x < gridWidth; ++x) {
            if (!isWalkable(data.grid, x, y)) continue;
            for (Direction facing = 0; facing < 4; ++facing) {
                // Names are rebuilt and compared, not parsed, so this loop must visit the same
                // cells and facings as pictureNames.
                if (name != layout::viewPictureName(x, y, facing)) continue;
                drawView(canvas, data.grid, marks, x, y, facing);
                return true;
            }
        }
    }
    return false;
}

void forEachPicture(const GameData& data, const Marks& marks, std::string_view title,
                    const std::function<bool(const std::string& name, const Canvas& canvas)>& each) {
    for (const std::string& name : pictureNames(data)) {
        // A new black canvas for each picture keeps one from showing through in the next. It lives
        // for one round, so the callback must copy what it wants to keep.
        Canvas canvas;
        drawPicture(canvas, data, marks, title, name);
        if (!each(name, canvas)) return;
    }
}

}  // namespace brask::paint
