// brask-tool paint GAME.TXT IMGDIR: draws a castle's pictures from its grid, so that a new castle
// can be walked before its artist has painted it: a view for every walkable cell and facing
// (stone corridors in perspective, as far as the eye reaches), the title picture and the
// game-over picture. The files are 8-bit run-length encoded BMPs, small enough to keep in a repo.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands.h"
#include "font_cga8x8.h"
#include "game.h"

namespace brask::tool {

namespace {

constexpr int width = 640;
constexpr int height = 480;
constexpr double focal = 300.0;  // pixels per unit of width at distance 1
constexpr double horizon = 215.0;  // a little above the middle: the text panel covers the bottom
constexpr int farthestSlice = 6;

// ---- palette ------------------------------------------------------------------------------------

struct Rgb {
    int r, g, b;
};

enum Material { frontStone, sideStone, mortar, floorStone, ceiling, openingStone, materialCount };
constexpr Rgb materialBase[materialCount] = {
    {168, 150, 124}, {132, 116, 96}, {58, 50, 44}, {104, 92, 78}, {52, 46, 58}, {110, 98, 82}};
constexpr int shades = 16;

enum Special : std::uint8_t { black = 0, magenta = 1, white = 2, red = 3, darkRed = 4, gold = 5, shadow = 6 };
constexpr Rgb specialColours[] = {{0, 0, 0}, {255, 0, 255}, {255, 255, 255}, {170, 24, 24},
                                  {70, 8, 8},  {232, 184, 64}, {24, 16, 12}};

std::uint8_t shaded(Material material, int shade) {
    return static_cast<std::uint8_t>(16 + material * shades + std::clamp(shade, 0, shades - 1));
}

std::array<Rgb, 256> makePalette() {
    std::array<Rgb, 256> palette{};
    for (std::size_t i = 0; i < std::size(specialColours); ++i) palette[i] = specialColours[i];
    for (int m = 0; m < materialCount; ++m) {
        for (int s = 0; s < shades; ++s) {
            const double light = 1.0 - 0.85 * s / (shades - 1);
            const Rgb base = materialBase[m];
            palette[shaded(static_cast<Material>(m), s)] = {static_cast<int>(base.r * light),
                                                           static_cast<int>(base.g * light),
                                                           static_cast<int>(base.b * light)};
        }
    }
    return palette;
}

// Farther is darker, as under torchlight.
int shadeAt(double z) { return static_cast<int>(z * 2.6); }

// ---- canvas -----------------------------------------------------------------------------------------

struct Canvas {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(width * height, black);

    void set(int x, int y, std::uint8_t index) {
        if (x >= 0 && x < width && y >= 0 && y < height) pixels[static_cast<std::size_t>(y) * width + x] = index;
    }
    void fillRect(int x0, int y0, int x1, int y1, std::uint8_t index) {
        for (int y = std::max(0, y0); y <= std::min(height - 1, y1); ++y) {
            for (int x = std::max(0, x0); x <= std::min(width - 1, x1); ++x) set(x, y, index);
        }
    }
};

// A glyph of the game's own font, each pixel `scale` x `scale`.
void drawGlyphs(Canvas& canvas, int left, int top, std::string_view text, int scale, std::uint8_t index) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto& glyph = detail::cga8x8Font[static_cast<unsigned char>(text[i])];
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 8; ++col) {
                if (!(glyph[row] & (0x80 >> col))) continue;
                const int x = left + static_cast<int>(i) * 8 * scale + col * scale;
                canvas.fillRect(x, top + row * scale, x + scale - 1, top + row * scale + scale - 1, index);
            }
        }
    }
}

void drawCentredText(Canvas& canvas, int top, std::string_view text, int scale, std::uint8_t index,
                     bool withShadow) {
    const int left = (width - static_cast<int>(text.size()) * 8 * scale) / 2;
    if (withShadow) drawGlyphs(canvas, left + scale, top + scale, text, scale, shadow);
    drawGlyphs(canvas, left, top, text, scale, index);
}

// ---- the corridor in perspective --------------------------------------------------------------------

// Camera space: X to the right, Y downwards (the floor at +0.5), z away from the eye; the eye
// stands in the middle of its cell, whose walls lie at X = ±0.5.
double screenX(double x, double z) { return width / 2.0 + x / z * focal; }
double screenY(double y, double z) { return horizon + y / z * focal; }

void drawFloorAndCeiling(Canvas& canvas) {
    for (int y = 0; y < height; ++y) {
        const double fromHorizon = std::abs(y - horizon) + 0.5;
        const double z = 0.5 * focal / fromHorizon;
        const std::uint8_t index = y < horizon ? shaded(ceiling, shadeAt(z) + 2) : shaded(floorStone, shadeAt(z));
        canvas.fillRect(0, y, width - 1, y, index);
    }
}

// A wall facing the eye at distance z, from x0 to x1 (camera units), with staggered bricks.
void drawFacingWall(Canvas& canvas, double x0, double x1, double z, Material material) {
    const int left = static_cast<int>(std::lround(screenX(x0, z)));
    const int right = static_cast<int>(std::lround(screenX(x1, z))) - 1;
    const int top = static_cast<int>(std::lround(screenY(-0.5, z)));
    const int bottom = static_cast<int>(std::lround(screenY(0.5, z))) - 1;
    const std::uint8_t stone = shaded(material, shadeAt(z));
    const std::uint8_t joint = shaded(mortar, shadeAt(z));
    canvas.fillRect(left, top, right, bottom, stone);
    const double course = (bottom - top + 1) / 6.0;
    const double brick = (right - left + 1) / (x1 - x0) / 4.0;  // four bricks per cell width
    for (int band = 0; band < 6; ++band) {
        const int y = top + static_cast<int>(band * course);
        canvas.fillRect(left, y, right, y, joint);
        const double offset = (band % 2) * brick / 2.0;
        for (double x = screenX(std::floor(x0), z) + offset; x <= right; x += brick) {
            if (x >= left) canvas.fillRect(static_cast<int>(x), y, static_cast<int>(x), y + static_cast<int>(course) - 1, joint);
        }
    }
}

// A side wall at X = side (±0.5) from distance z0 to z1, one column at a time, so that its light
// and its bricks follow the depth.
void drawSideWall(Canvas& canvas, double side, double z0, double z1) {
    const double a = screenX(side, z0);
    const double b = screenX(side, z1);
    const int from = static_cast<int>(std::lround(std::min(a, b)));
    const int to = static_cast<int>(std::lround(std::max(a, b))) - 1;
    for (int x = std::max(0, from); x <= std::min(width - 1, to); ++x) {
        const double z = side * focal / (x + 0.5 - width / 2.0);
        if (z < z0 || z > z1) continue;
        const int top = static_cast<int>(std::lround(screenY(-0.5, z)));
        const int bottom = static_cast<int>(std::lround(screenY(0.5, z)));
        for (int y = std::max(0, top); y <= std::min(height - 1, bottom); ++y) {
            const double wallY = (y - horizon) * z / focal + 0.5;  // 0 at the top, 1 at the bottom
            const int band = static_cast<int>(wallY * 6.0);
            const bool horizontalJoint = std::abs(wallY * 6.0 - std::round(wallY * 6.0)) * (bottom - top) / 6.0 < 0.5;
            const double along = z * 4.0 + (band % 2) * 0.5;
            const bool verticalJoint = std::abs(along - std::round(along)) * 4.0 / z * focal / 40.0 < 0.5;
            canvas.set(x, y, horizontalJoint || verticalJoint ? shaded(mortar, shadeAt(z)) : shaded(sideStone, shadeAt(z)));
        }
    }
}

struct Step {
    int dx, dy;
};
constexpr Step directions[4] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};  // north, west, south, east

void drawView(Canvas& canvas, const MazeGrid& grid, int x, int y, Direction facing) {
    drawFloorAndCeiling(canvas);
    const Step ahead = directions[facing];
    const Step left = directions[(facing + 1) % 4];
    const Step right = directions[(facing + 3) % 4];
    auto open = [&grid](int cx, int cy) { return isWalkable(grid, cx, cy); };

    int blocked = 1;
    while (blocked <= farthestSlice && open(x + ahead.dx * blocked, y + ahead.dy * blocked)) ++blocked;
    if (blocked > farthestSlice) {
        canvas.fillRect(static_cast<int>(screenX(-0.5, blocked - 0.5)), static_cast<int>(screenY(-0.5, blocked - 0.5)),
                        static_cast<int>(screenX(0.5, blocked - 0.5)), static_cast<int>(screenY(0.5, blocked - 0.5)), black);
    } else {
        drawFacingWall(canvas, -0.5, 0.5, blocked - 0.5, frontStone);
    }
    // Far to near, so that nearer walls cover farther ones.
    for (int slice = blocked - 1; slice >= 0; --slice) {
        const int cx = x + ahead.dx * slice;
        const int cy = y + ahead.dy * slice;
        const double nearZ = std::max(slice - 0.5, 0.2);
        const double farZ = slice + 0.5;
        for (const auto& [side, step] : {std::pair{-0.5, left}, std::pair{0.5, right}}) {
            if (!open(cx + step.dx, cy + step.dy)) {
                drawSideWall(canvas, side, nearZ, farZ);
            } else if (!open(cx + step.dx + ahead.dx, cy + step.dy + ahead.dy)) {
                // Through a side opening: the far wall of the side passage.
                drawFacingWall(canvas, side < 0 ? -1.5 : 0.5, side < 0 ? -0.5 : 1.5, farZ, openingStone);
            }
        }
    }
}

// ---- title and game over ---------------------------------------------------------------------------

void drawTitle(Canvas& canvas) {
    drawFloorAndCeiling(canvas);
    drawFacingWall(canvas, -1.5, 1.5, 1.2, frontStone);
    canvas.fillRect(40, 110, 599, 250, shadow);
    canvas.fillRect(44, 114, 595, 246, darkRed);
    drawCentredText(canvas, 140, "CASTLE BRASK", 5, gold, true);
    drawCentredText(canvas, 200, "a maze of stone and shadow", 2, white, false);
    drawCentredText(canvas, 300, "Press any key to enter", 2, white, true);
}

// Everything magenta is see-through when the game lays this over the fatal frame.
void drawGameOver(Canvas& canvas) {
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), magenta);
    canvas.fillRect(110, 120, 529, 300, darkRed);
    canvas.fillRect(114, 124, 525, 296, black);
    drawCentredText(canvas, 160, "GAME OVER", 5, red, false);
    drawCentredText(canvas, 240, "Press any key", 2, white, false);
}

// ---- 8-bit run-length encoded BMP ------------------------------------------------------------------

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Runs only (no absolute mode): rows are stored bottom-up, each closed by an end of line, the
// last by the end of the bitmap.
std::vector<std::uint8_t> encodeRle8(const Canvas& canvas) {
    std::vector<std::uint8_t> data;
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* row = &canvas.pixels[static_cast<std::size_t>(y) * width];
        for (int x = 0; x < width;) {
            int run = 1;
            while (x + run < width && run < 255 && row[x + run] == row[x]) ++run;
            data.push_back(static_cast<std::uint8_t>(run));
            data.push_back(row[x]);
            x += run;
        }
        data.push_back(0);
        data.push_back(y == 0 ? 1 : 0);
    }
    return data;
}

bool writeBmp(const std::filesystem::path& path, const Canvas& canvas) {
    static const std::array<Rgb, 256> palette = makePalette();
    const std::vector<std::uint8_t> data = encodeRle8(canvas);
    const std::uint32_t dataOffset = 14 + 40 + 256 * 4;
    std::vector<std::uint8_t> file;
    file.push_back('B');
    file.push_back('M');
    put32(file, dataOffset + static_cast<std::uint32_t>(data.size()));
    put32(file, 0);
    put32(file, dataOffset);
    put32(file, 40);
    put32(file, width);
    put32(file, height);
    put16(file, 1);
    put16(file, 8);
    put32(file, 1);  // run-length encoded, 8 bits
    put32(file, static_cast<std::uint32_t>(data.size()));
    put32(file, 2835);
    put32(file, 2835);
    put32(file, 256);
    put32(file, 0);
    for (const Rgb& c : palette) {
        file.push_back(static_cast<std::uint8_t>(c.b));
        file.push_back(static_cast<std::uint8_t>(c.g));
        file.push_back(static_cast<std::uint8_t>(c.r));
        file.push_back(0);
    }
    file.insert(file.end(), data.begin(), data.end());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

}  // namespace

int runPaint(const Args& args) {
    if (args.size() != 2) {
        std::fputs("usage: brask-tool paint GAME.TXT IMGDIR\n"
                   "  draws every view picture of the castle's walkable cells, the title picture\n"
                   "  (kestrand.bmp) and the game-over picture (gameover.bmp) into IMGDIR\n",
                   stderr);
        return 2;
    }
    GameFileReader reader;
    if (!reader.open(args[0])) {
        std::puts("Can't locate game file!");
        return 1;
    }
    MazeGrid grid;
    readMazeGrid(reader, grid, nullptr);
    const std::filesystem::path dir = args[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);

    int written = 0;
    auto save = [&](const std::string& name, const Canvas& canvas) {
        if (!writeBmp(dir / name, canvas)) {
            std::fprintf(stderr, "brask-tool: cannot write %s\n", (dir / name).string().c_str());
            return false;
        }
        ++written;
        return true;
    };
    for (int y = 0; y < gridHeight; ++y) {
        for (int x = 0; x < gridWidth; ++x) {
            if (grid.at(x, y) == 0) continue;
            for (Direction facing = 0; facing < 4; ++facing) {
                Canvas canvas;
                drawView(canvas, grid, x, y, facing);
                const std::string name = std::to_string(y) + "_" + std::to_string(x) + "_" +
                                         std::string(facingLetter(facing)) + ".bmp";
                if (!save(name, canvas)) return 1;
            }
        }
    }
    Canvas title;
    drawTitle(title);
    Canvas gameOver;
    drawGameOver(gameOver);
    if (!save("kestrand.bmp", title) || !save("gameover.bmp", gameOver)) return 1;
    std::printf("%d pictures written to %s\n", written, dir.string().c_str());
    return 0;
}

}  // namespace brask::tool
