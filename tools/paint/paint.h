// brask-tool paint's pictures: 640 x 480 canvases of palette indexes, the castle's views drawn
// by casting a ray per column through the grid, the marks an author asks for on walls, and the
// 8-bit run-length encoded BMP files they are stored in. Pure and deterministic: the same castle
// gives the same bytes on every run. Any thread.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "game/game.h"
#include "game/maze.h"

namespace brask::paint {

inline constexpr int canvasWidth = 640;
inline constexpr int canvasHeight = 480;

// ---- palette ----------------------------------------------------------------------------------

struct Rgb {
    int r, g, b;
};

// Fixed colours, whatever the light.
enum Special : std::uint8_t { black = 0, magenta = 1, white = 2, red = 3, darkRed = 4, gold = 5, shadow = 6 };
inline constexpr int specialCount = 16;

// Materials, each in `shades` steps from full light (0) to near darkness.
enum Material : int {
    stone, coolStone, mortar, brick, moss, wood, darkWood, iron, flagstone, floorJoint, ceiling, fire,
    cloth, brass, sky, materialCount
};
inline constexpr int shades = 16;

std::uint8_t shaded(Material material, int shade);  // shade clamped to 0..shades-1

// std::lround(x) for 0 <= x < 2^31, halves away from zero, without the library call that took a
// tenth of paint's time (and more in WebAssembly). Exact: x - floor(x) is exact for such x.
inline int roundHalfAway(double x) {
    const double whole = std::floor(x);
    return static_cast<int>(whole) + (x - whole >= 0.5 ? 1 : 0);
}
const std::array<Rgb, 256>& palette();

// ---- canvas -----------------------------------------------------------------------------------

struct Canvas {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(canvasWidth * canvasHeight, black);

    void set(int x, int y, std::uint8_t index) {
        if (x >= 0 && x < canvasWidth && y >= 0 && y < canvasHeight) {
            pixels[static_cast<std::size_t>(y) * canvasWidth + x] = index;
        }
    }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * canvasWidth + x]; }
    void fillRect(int x0, int y0, int x1, int y1, std::uint8_t index);
};

// Whether the glyph pixel at (x, y) of `text`, counted in font pixels from its top-left, is set.
bool textPixel(std::string_view text, int x, int y);

// Text in the game's own 8 x 8 font, each font pixel `scale` x `scale`, centred across the canvas.
void drawCentredText(Canvas& canvas, int top, std::string_view text, int scale, std::uint8_t index,
                     bool withShadow);

// ---- marks ------------------------------------------------------------------------------------

// Things drawn on the wall that a cell faces, where the author's paint.txt asks for them. A hatch
// and a warning go well on a door: a wall takes several marks, each drawn over the ones before.
enum class Mark {
    door, portcullis, window, shelves, hearth, altar, banner, well,
    warning, arrowLeft, arrowRight, hatch, lever, doorway
};

// The mark a name in paint.txt stands for ("door", "arrow-left", ...); false for an unknown name.
bool markFromName(std::string_view name, Mark& mark);
// Every name, ", " between them, for messages and usage texts.
std::string markNameList();

// A mark and the words painted with it: the warning's text, the arrow's destination.
struct PlacedMark {
    Mark mark;
    std::string label;
};

struct WallKey {
    int x, y;
    Direction facing;  // the side of cell (x, y) the wall stands on
    bool operator<(const WallKey& o) const { return std::tie(x, y, facing) < std::tie(o.x, o.y, o.facing); }
};
using Marks = std::map<WallKey, std::vector<PlacedMark>>;

// One line of paint.txt that could not be used, 1-based.
struct MarkProblem {
    int line;
    std::string message;
};

// paint.txt: one mark per line, "row,column,facing,name[,label]" (the facing a letter n, w, s or e,
// as in game.txt's records; the label in the font's characters, commas included); blank lines,
// lines starting with "#" and the title line are skipped. Marks on walls that are not there (an
// open side, outside the grid) are reported and left out.
Marks readMarks(std::string_view text, const MazeGrid& grid, std::vector<MarkProblem>& problems);

// The castle's name for its title picture, from paint.txt's line "title,NAME" (the last such line);
// none when there is no such line.
inline constexpr std::string_view titleField = "title";
std::optional<std::string> readTitle(std::string_view text);

// ---- pictures ---------------------------------------------------------------------------------

// The view from cell (x, y) facing `facing`. The walls of each cell take their look from the cell's
// grid value: 2 brick, 3 mossy stone, 4 wood panelling, any other value stone blocks.
void drawView(Canvas& canvas, const MazeGrid& grid, const Marks& marks, int x, int y, Direction facing);
// The castle's name on a banner, as large as fits: the sample castle's is defaultTitle.
inline constexpr std::string_view defaultTitle = "CASTLE BRASK";
void drawTitle(Canvas& canvas, const MazeGrid& grid, const PlayerState& start, std::string_view title);
// Magenta everywhere but the sign: the game lays it over the fatal frame.
void drawGameOver(Canvas& canvas);

// The pictures paint draws for a castle, by their names in the castle ("img/1_2_n.bmp"), in the
// order it writes them: the views of the walkable cells, the title and the game-over picture.
std::vector<std::string> pictureNames(const GameData& data);
// Draws the picture of that name; false, and nothing drawn, for a name not in pictureNames.
bool drawPicture(Canvas& canvas, const GameData& data, const Marks& marks, std::string_view title,
                 std::string_view name);
// Every picture of pictureNames, drawn in turn; `each` returning false stops.
void forEachPicture(const GameData& data, const Marks& marks, std::string_view title,
                    const std::function<bool(const std::string& name, const Canvas& canvas)>& each);

// The whole file: headers, the palette and the RLE8 rows (runs and absolute stretches).
std::vector<std::uint8_t> encodeBmpRle8(const Canvas& canvas);

}  // namespace brask::paint
