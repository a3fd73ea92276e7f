// The views: one ray per column through the grid, as far as the first wall, so that corridors and
// side openings show as deep as they go. The eye stands at half the wall's height; the light is a torch the player carries, so it falls off with distance and is
// strongest on walls seen face on. Textures are functions of the point on the wall (blocks, bricks,
// planks, moss), drawn flat within each block so that the run-length encoding stays small.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/castle_layout.h"
#include "tools/paint/paint.h"

namespace brask::paint {

namespace {

constexpr double focal = 260.0;    // pixels per unit of width at distance 1
// The eye stands this far behind the middle of its cell, so that the wall ahead of a dead end
// shows whole, with some floor and ceiling around it.
constexpr double eyeBack = 0.3;
constexpr double horizon = 215.0;  // a little above the middle: the text panel covers the bottom

// Grid values that choose a cell's walls; anything else is stone blocks.
constexpr std::int32_t brickCell = 2;
constexpr std::int32_t mossCell = 3;
constexpr std::int32_t woodCell = 4;

struct Vec {
    double x, y;
};

std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t c = 0) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

std::uint32_t cellHash(double a, double b, std::uint32_t salt) {
    return mix(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(a))),
               static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(b))), salt);
}

double fraction(double v) { return v - std::floor(v); }

// What a point of a surface is made of before the light: a material and a shade offset (the
// block's own face, a bevel). `lit` false for daylight and flames, which the torch does not shade.
struct Surface {
    Material material = stone;
    int variation = 0;
    bool lit = true;
};

// ---- walls ------------------------------------------------------------------------------------

// Blocks of five courses to the wall's height, each course shifted by half a block, every block
// with a face of its own; `along` runs along the wall in world units, so that the blocks of one
// long wall line up from cell to cell.
Surface stoneBlocks(double along, double v, std::uint32_t wall) {
    const double course = v * 5.0;
    const int row = static_cast<int>(std::floor(course));
    const double position = along * 2.5 + (row % 2 ? 0.5 : 0.0) + (mix(wall, row) % 5) * 0.1;
    const double across = fraction(position);
    const double up = fraction(course);
    if (up < 0.06 || across < 0.03) return {mortar, 0};
    const std::uint32_t h = cellHash(position, row, wall);
    Surface s{h % 4 == 0 ? coolStone : stone, static_cast<int>(h >> 8) % 3 - 1};
    if (up < 0.16) s.variation -= 1;  // the block's top edge catches the light
    if (up > 0.9 || across > 0.96) s.variation += 1;
    return s;
}

Surface bricks(double along, double v, std::uint32_t wall) {
    const double course = v * 12.0;
    const int row = static_cast<int>(std::floor(course));
    const double position = along * 5.0 + (row % 2 ? 0.5 : 0.0);
    if (fraction(course) < 0.14 || fraction(position) < 0.05) return {mortar, -3};
    const std::uint32_t h = cellHash(position, row, wall);
    return {brick, h % 7 == 0 ? 2 : static_cast<int>(h >> 8) % 2};
}

// Stone blocks with moss creeping up from the floor, thicker on some blocks than on others.
Surface mossyStone(double along, double v, std::uint32_t wall) {
    const Surface block = stoneBlocks(along, v, wall);
    const double patch = (cellHash(along * 10.0, v * 14.0, wall ^ 0x5A5Au) % 100) / 100.0;
    if (v * 0.9 + patch * 0.55 > 1.0) return {moss, block.variation + (patch > 0.8 ? 1 : 0)};
    return block;
}

Surface woodPanels(double along, double v, std::uint32_t wall) {
    if ((v > 0.44 && v < 0.49) || v > 0.92) return {darkWood, 0};
    const double plank = along * 6.0;
    if (fraction(plank) < 0.06) return {darkWood, 1};
    return {wood, static_cast<int>(cellHash(plank, v < 0.44 ? 0 : 1, wall) % 3) - 1};
}

Surface wallSurface(std::int32_t cellValue, double along, double v, std::uint32_t wall) {
    switch (cellValue) {
        case brickCell: return bricks(along, v, wall);
        case mossCell: return mossyStone(along, v, wall);
        case woodCell: return woodPanels(along, v, wall);
        default: return stoneBlocks(along, v, wall);
    }
}

// ---- marks, in the wall's own coordinates: u 0..1 from the viewer's left, v 0..1 from the top ----

bool insideArch(double u, double v, double halfWidth, double top, double archHeight) {
    const double du = std::abs(u - 0.5);
    if (du > halfWidth || v < top) return false;
    if (v >= top + archHeight) return true;
    const double a = du / halfWidth;
    const double b = (top + archHeight - v) / archHeight;
    return a * a + b * b <= 1.0;
}

bool drawDoor(double u, double v, Surface& s) {
    if (!insideArch(u, v, 0.3, 0.14, 0.16)) return false;
    if (!insideArch(u, v, 0.25, 0.2, 0.14)) {
        s = {stone, 3};  // the deep frame
        return true;
    }
    const double ring = std::hypot(u - 0.66, (v - 0.6) * 0.75);
    if (ring > 0.018 && ring < 0.03) s = {brass, 0};
    else if ((v > 0.36 && v < 0.4) || (v > 0.8 && v < 0.84)) s = {iron, 0};
    else if (fraction((u - 0.25) / 0.0833) < 0.09) s = {darkWood, 2};
    else s = {wood, static_cast<int>(std::floor((u - 0.25) / 0.0833)) % 2};
    return true;
}

// Iron bars with daylight and a green meadow behind: the way out.
bool drawPortcullis(double u, double v, Surface& s) {
    if (!insideArch(u, v, 0.36, 0.08, 0.2)) return false;
    if (!insideArch(u, v, 0.32, 0.12, 0.18)) {
        s = {coolStone, 3};
        return true;
    }
    if (fraction((u - 0.18) / 0.08) < 0.2 || fraction((v - 0.12) / 0.14) < 0.1) s = {iron, 1};
    else if (v < 0.72) s = {sky, static_cast<int>((0.72 - v) * 6.0), false};
    else s = {moss, 1, false};
    return true;
}

bool drawWindow(double u, double v, Surface& s) {
    if (std::abs(u - 0.5) < 0.15 && v > 0.55 && v < 0.59) {
        s = {stone, -2};  // the sill
        return true;
    }
    if (v >= 0.55 || !insideArch(u, v, 0.11, 0.18, 0.09)) return false;
    if (std::abs(u - 0.5) < 0.008 || std::abs(v - 0.39) < 0.008) s = {iron, 2};
    else s = {sky, static_cast<int>((v - 0.18) * 8.0), false};
    return true;
}

bool drawShelves(double u, double v, Surface& s) {
    const double du = std::abs(u - 0.5);
    if (du > 0.42 || v < 0.08 || v > 0.97) return false;
    if (du > 0.4 || v < 0.1 || v > 0.95) {
        s = {darkWood, 1};
        return true;
    }
    const double shelf = (v - 0.1) / 0.17;
    const int row = static_cast<int>(std::floor(shelf));
    const double within = fraction(shelf);
    if (within > 0.88) {
        s = {wood, 0};  // the board
        return true;
    }
    const int book = static_cast<int>(std::floor(u * 48.0));
    const std::uint32_t h = mix(static_cast<std::uint32_t>(book), static_cast<std::uint32_t>(row), 77);
    const double top = 0.12 + (h % 5) * 0.07;
    if (h % 13 == 0 || within < top) {
        s = {darkWood, 12};  // the dark back of the shelf
        return true;
    }
    constexpr Material covers[] = {cloth, moss, iron, brass, darkWood, coolStone};
    s = {covers[(h >> 4) % 6], static_cast<int>((h >> 8) % 3)};
    if (fraction(u * 48.0) < 0.12) s.variation += 3;
    return true;
}

bool drawHearth(double u, double v, Surface& s) {
    const double du = std::abs(u - 0.5);
    if (du < 0.37 && v > 0.4 && v < 0.46) {
        s = {darkWood, 0};  // the mantel
        return true;
    }
    if (du > 0.32 || v < 0.46) return false;
    if (du > 0.22 || v < 0.56) {
        s = {stone, -2};
        return true;
    }
    if (v > 0.95) {
        s = {darkWood, 3};
        return true;
    }
    const double flame = 0.1 + 0.12 * std::abs(std::sin(u * 37.0)) + 0.08 * std::abs(std::sin(u * 11.0 + 1.0));
    if (v > 0.95 - flame) s = {fire, static_cast<int>((0.95 - v) / flame * 6.0), false};
    else s = {mortar, 13};
    return true;
}

bool drawAltar(double u, double v, Surface& s) {
    const double du = std::abs(u - 0.5);
    if (du < 0.035 && v > 0.52 && v < 0.58) s = {brass, 0, false};       // the cup
    else if (du < 0.008 && v >= 0.58 && v < 0.61) s = {brass, 1, false};  // its stem
    else if (du < 0.025 && v >= 0.605 && v < 0.62) s = {brass, 1, false};
    else if ((std::abs(u - 0.3) < 0.012 || std::abs(u - 0.7) < 0.012) && v > 0.5 && v < 0.62) s = {sky, 0, false};
    else if (std::hypot((std::abs(u - 0.5) - 0.2) * 2.0, v - 0.475) < 0.025) s = {fire, 0, false};
    else if (du < 0.28 && v >= 0.62 && v < 0.7) s = {cloth, 0};
    else if (du < 0.25 && v >= 0.7) s = {stone, -3};
    else return false;
    return true;
}

bool drawBanner(double u, double v, Surface& s) {
    const double du = std::abs(u - 0.5);
    if (du < 0.17 && v > 0.05 && v < 0.065) {
        s = {darkWood, 0};
        return true;
    }
    const double bottom = 0.54 + 0.08 * (1.0 - du / 0.14);
    if (du > 0.14 || v < 0.065 || v > bottom) return false;
    if (du > 0.125 || v > bottom - 0.015) s = {brass, 1};
    else if (du / 0.06 + std::abs(v - 0.3) / 0.09 < 1.0) s = {brass, 0};
    else s = {cloth, 0};
    return true;
}

// Words across the wall between u0 and u1, `height` tall from `top`, each glyph square on the wall
// and no wider than `height`; true where a glyph pixel falls.
bool wordsCover(std::string_view words, double u, double v, double u0, double u1, double top, double height) {
    if (words.empty()) return false;
    const double size = std::min(height, (u1 - u0) / static_cast<double>(words.size()));
    const double left = 0.5 * (u0 + u1) - 0.5 * size * static_cast<double>(words.size());
    if (u < left || v < top) return false;
    return textPixel(words, static_cast<int>(std::floor((u - left) / size * 8.0)),
                     static_cast<int>(std::floor((v - top) / size * 8.0)));
}

// Red letters painted straight onto the wall (or the door on it), a red stripe above and below.
bool drawWarning(std::string_view label, double u, double v, Surface& s) {
    const std::string_view words = label.empty() ? std::string_view("DANGER") : label;
    // Inside a door's planks, under its upper iron band and above its ring.
    constexpr double left = 0.27, right = 0.73, top = 0.43, height = 0.06;
    const double halfWidth = 0.5 * std::min(right - left, height * static_cast<double>(words.size()));
    const bool stripe = std::abs(u - 0.5) < halfWidth + 0.01 &&
                        (std::abs(v - (top - 0.015)) < 0.006 || std::abs(v - (top + height + 0.015)) < 0.006);
    if (!stripe && !wordsCover(words, u, v, left, right, top, height)) return false;
    s = {cloth, -1};
    return true;
}

// Pale lines cut into the stone: an arrow across the wall, its words beneath.
bool drawArrow(bool pointsLeft, std::string_view label, double u, double v, Surface& s) {
    const double tip = pointsLeft ? 0.3 : 0.7;
    const double along = pointsLeft ? u - tip : tip - u;  // 0 at the tip, growing towards the tail
    const bool shaft = along >= 0.0 && along < 0.4 && std::abs(v - 0.4) < 0.008;
    const bool head = along >= 0.0 && along < 0.08 && std::abs(std::abs(v - 0.4) - along) < 0.01;
    if (!shaft && !head && !wordsCover(label, u, v, 0.3, 0.7, 0.5, 0.05)) return false;
    s = {stone, -5};
    return true;
}

// A small barred opening in a door, dark behind its bars.
bool drawHatch(double u, double v, Surface& s) {
    const double du = std::abs(u - 0.5);
    if (du > 0.1 || v < 0.27 || v > 0.41) return false;
    if (du > 0.085 || v < 0.285 || v > 0.395) s = {iron, 1};
    else if (fraction((u - 0.4) / 0.04) < 0.3) s = {iron, 0};
    else s = {mortar, 15};
    return true;
}

// An iron lever on its plate, the handle up and to the right.
bool drawLever(double u, double v, Surface& s) {
    const double du = u - 0.5;
    const double knob = std::hypot(u - 0.57, v - 0.38);
    // The handle runs from the pivot (0.5, 0.55) to the knob (0.57, 0.38).
    const double t = std::clamp(((u - 0.5) * 0.07 + (v - 0.55) * -0.17) / (0.07 * 0.07 + 0.17 * 0.17), 0.0, 1.0);
    const double fromHandle = std::hypot(u - (0.5 + 0.07 * t), v - (0.55 - 0.17 * t));
    if (knob < 0.018) s = {darkWood, 0};
    else if (fromHandle < 0.008) s = {iron, -1};
    else if (std::hypot(du, v - 0.55) < 0.015) s = {brass, 1};
    else if (std::abs(du) < 0.045 && v > 0.5 && v < 0.62) s = {iron, 3};
    else return false;
    return true;
}

// An open arch: the wall ends, and beyond it the dark.
bool drawDoorway(double u, double v, Surface& s) {
    if (!insideArch(u, v, 0.3, 0.14, 0.16)) return false;
    if (!insideArch(u, v, 0.25, 0.2, 0.14)) s = {stone, 3};
    else s = {mortar, 12 + static_cast<int>(std::min(3.0, (0.98 - v) * 6.0)), true};
    return true;
}

bool drawMark(const PlacedMark& placed, double u, double v, Surface& s) {
    switch (placed.mark) {
        case Mark::door: return drawDoor(u, v, s);
        case Mark::portcullis: return drawPortcullis(u, v, s);
        case Mark::window: return drawWindow(u, v, s);
        case Mark::shelves: return drawShelves(u, v, s);
        case Mark::hearth: return drawHearth(u, v, s);
        case Mark::altar: return drawAltar(u, v, s);
        case Mark::banner: return drawBanner(u, v, s);
        case Mark::well: return false;  // it stands in front of the wall: drawStandingWell
        case Mark::warning: return drawWarning(placed.label, u, v, s);
        case Mark::arrowLeft: return drawArrow(true, placed.label, u, v, s);
        case Mark::arrowRight: return drawArrow(false, placed.label, u, v, s);
        case Mark::hatch: return drawHatch(u, v, s);
        case Mark::lever: return drawLever(u, v, s);
        case Mark::doorway: return drawDoorway(u, v, s);
    }
    return false;
}

// ---- light ------------------------------------------------------------------------------------

// 1 at the eye, about a third three cells away.
double torchLight(double distance) { return std::exp(-0.33 * distance); }

std::uint8_t lightSurface(const Surface& s, double light) {
    const int shade = s.lit ? roundHalfAway((1.0 - light) * (shades - 1)) : 0;
    return shaded(s.material, shade + s.variation);
}

// ---- casting ----------------------------------------------------------------------------------

Vec facingVector(Direction facing) {
    const layout::Step step = layout::forwardStep[facing];
    return {static_cast<double>(step.dx), static_cast<double>(step.dy)};
}

// Where a ray leaves the walkable cells: the last walkable cell, the side of it the wall stands
// on, the distance along the view (which gives the wall's height) and the point hit.
struct Hit {
    int cellX, cellY;
    Direction side;
    double depth;
    Vec point;
};

Hit castRay(const MazeGrid& grid, Vec eye, Vec ray) {
    int x = static_cast<int>(std::floor(eye.x));
    int y = static_cast<int>(std::floor(eye.y));
    const double deltaX = ray.x == 0.0 ? 1e30 : std::abs(1.0 / ray.x);
    const double deltaY = ray.y == 0.0 ? 1e30 : std::abs(1.0 / ray.y);
    const int stepX = ray.x < 0 ? -1 : 1;
    const int stepY = ray.y < 0 ? -1 : 1;
    double nextX = ray.x < 0 ? (eye.x - x) * deltaX : (x + 1.0 - eye.x) * deltaX;
    double nextY = ray.y < 0 ? (eye.y - y) * deltaY : (y + 1.0 - eye.y) * deltaY;
    // The grid is at most 8 cells across, and every cell outside it is a wall.
    for (;;) {
        Hit hit{x, y, 0, 0.0, {}};
        if (nextX < nextY) {
            hit.depth = nextX;
            hit.side = stepX > 0 ? 3 : 1;
            nextX += deltaX;
            x += stepX;
        } else {
            hit.depth = nextY;
            hit.side = stepY > 0 ? 2 : 0;
            nextY += deltaY;
            y += stepY;
        }
        if (!isWalkable(grid, x, y)) {
            hit.point = {eye.x + ray.x * hit.depth, eye.y + ray.y * hit.depth};
            return hit;
        }
    }
}

struct Camera {
    Vec eye, forward, right;

    Vec rayThroughColumn(int column) const {
        const double across = (column + 0.5 - canvasWidth / 2.0) / focal;
        return {forward.x + right.x * across, forward.y + right.y * across};
    }
};

// The rows a wall at `depth` covers in its column, inside the canvas.
struct Rows {
    int first, last;
};

Rows wallRows(double depth) {
    const int top = static_cast<int>(std::ceil(horizon - 0.5 * focal / depth - 0.5));
    const int bottom = static_cast<int>(std::floor(horizon + 0.5 * focal / depth - 0.5));
    return {std::max(0, top), std::min(canvasHeight - 1, bottom)};
}

void drawWallColumn(Canvas& canvas, const MazeGrid& grid, const Marks& marks, int column, const Hit& hit,
                    Vec ray) {
    const Vec normal = facingVector(hit.side);
    const double length = std::hypot(ray.x, ray.y);
    const double faceOn = std::abs(ray.x * normal.x + ray.y * normal.y) / length;
    const double light = torchLight(hit.depth * length) * (0.6 + 0.4 * faceOn);
    // Along the wall in world units, and across it from the left of someone facing it.
    const bool northSouth = hit.side == 0 || hit.side == 2;
    const double along = northSouth ? hit.point.x : hit.point.y;
    const Vec viewerRight = facingVector(layout::rightOf(hit.side));
    const double u = (hit.point.x - (hit.cellX + 0.5)) * viewerRight.x +
                     (hit.point.y - (hit.cellY + 0.5)) * viewerRight.y + 0.5;
    const std::uint32_t wall = mix(northSouth ? 1u : 2u,
                                   static_cast<std::uint32_t>(northSouth ? hit.cellY * 2 + (hit.side == 2)
                                                                         : hit.cellX * 2 + (hit.side == 3)));
    const auto mark = marks.find({hit.cellX, hit.cellY, hit.side});
    const std::int32_t value = grid.at(hit.cellX, hit.cellY);
    const Rows rows = wallRows(hit.depth);
    for (int row = rows.first; row <= rows.last; ++row) {
        const double v = std::clamp((row + 0.5 - horizon) * hit.depth / focal + 0.5, 0.0, 0.9999);
        Surface s = wallSurface(value, along, v, wall);
        if (mark != marks.end()) {
            for (const PlacedMark& placed : mark->second) drawMark(placed, u, v, s);
        }
        canvas.set(column, row, lightSurface(s, light));
    }
}

// Flagstones below, beams above, both where the view ray meets them. The beams cross the view,
// whichever way it looks. Only around each column's wall (`walls`): what the wall covers would be
// drawn over, and the floor's light is the most of the painting's time. `rays`: each column's.
void drawFloorAndCeiling(Canvas& canvas, const Camera& camera, const std::vector<Vec>& rays,
                         const std::vector<Rows>& walls) {
    const bool beamsAlongX = camera.forward.y != 0.0;
    std::vector<double> lengths;  // each column's, the same for every row
    for (const Vec& ray : rays) lengths.push_back(std::hypot(ray.x, ray.y));
    for (int row = 0; row < canvasHeight; ++row) {
        const double fromHorizon = row + 0.5 - horizon;
        const double depth = 0.5 * focal / std::abs(fromHorizon);
        for (int column = 0; column < canvasWidth; ++column) {
            const Rows& wall = walls[static_cast<std::size_t>(column)];
            if (row >= wall.first && row <= wall.last) continue;
            const Vec ray = rays[static_cast<std::size_t>(column)];
            const Vec point{camera.eye.x + ray.x * depth, camera.eye.y + ray.y * depth};
            const double light = torchLight(depth * lengths[static_cast<std::size_t>(column)]);
            Surface s;
            if (fromHorizon > 0) {
                const double across = point.y * 2.0;
                const double along = point.x * 2.0 + (static_cast<int>(std::floor(across)) % 2 ? 0.5 : 0.0);
                if (fraction(across) < 0.05 || fraction(along) < 0.05) s = {floorJoint, 0};
                else s = {flagstone, static_cast<int>(cellHash(along, across, 9) % 3) - 1};
                canvas.set(column, row, lightSurface(s, light * 0.85));
            } else {
                const double across = beamsAlongX ? point.y : point.x;
                s = fraction(across) < 0.1 ? Surface{darkWood, 0} : Surface{ceiling, 0};
                canvas.set(column, row, lightSurface(s, light * 0.7));
            }
        }
    }
}

// ---- the well: a round stone curb with a frame over it, standing on the floor before its wall ----

// In world units: the curb's centre lies wellSetBack from the wall, its height a third of the wall's.
constexpr double wellSetBack = 0.22;
constexpr double wellRadius = 0.17;
constexpr double wellInnerRadius = 0.115;
constexpr double wellCurbHeight = 0.3;

double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }

// The frame in its own plane, through the curb's centre and parallel to the wall: `across` from the
// centre towards the right of someone facing the wall, `height` from the floor.
bool wellFrame(double across, double height, Surface& s) {
    const double side = std::abs(across);
    if (height < 0.0) return false;
    if (side > wellRadius && side < wellRadius + 0.03 && height < 0.86) s = {darkWood, 0};
    else if (side < wellRadius + 0.05 && height >= 0.82 && height < 0.86) s = {wood, 0};
    else if (side < 0.005 && height >= 0.56 && height < 0.82) s = {brass, 3};
    else if (side < 0.045 && height >= 0.47 && height < 0.56) s = {wood, 1};
    else return false;
    return true;
}

// The curb's outside: courses of stone around it, each stone a fixed arc.
Surface wellCurb(double angle, double height) {
    const int course = static_cast<int>(std::floor(height / 0.075));
    const double around = angle / (2.0 * std::numbers::pi) * 14.0 + (course % 2 ? 0.5 : 0.0);
    if (fraction(height / 0.075) < 0.12 || fraction(around) < 0.06) return {mortar, 0};
    const std::uint32_t stone = mix(static_cast<std::uint32_t>(std::floor(around)), course, 5);
    // Moss from the floor up, as on the walls: the well is old and damp.
    const double patch = (cellHash(around * 3.0, height * 40.0, 0x3A3Au) % 100) / 100.0;
    if (height * 2.2 + patch * 0.6 < 0.55) return {moss, static_cast<int>(stone % 2)};
    return {coolStone, static_cast<int>(stone % 3) - 1};
}

// Nearest of the curb's outside, its top ring with the dark shaft inside, and the frame, where each
// column's ray meets them in front of that column's wall: drawn in perspective from any side.
void drawStandingWell(Canvas& canvas, const Camera& camera, const WallKey& wall, const std::vector<double>& wallDepth) {
    const Vec normal = facingVector(wall.facing);  // towards the wall
    const Vec across = facingVector(layout::rightOf(wall.facing));
    const Vec centre{wall.x + 0.5 + normal.x * (0.5 - wellSetBack), wall.y + 0.5 + normal.y * (0.5 - wellSetBack)};
    const Vec toEye{camera.eye.x - centre.x, camera.eye.y - centre.y};
    // Facing away from the well in its own cell, the eye (set back from the cell's middle) stands
    // where the well is: the well is behind the viewer, and nothing of it shows.
    if (std::hypot(toEye.x, toEye.y) < wellRadius + 0.05) return;
    for (int column = 0; column < canvasWidth; ++column) {
        const Vec ray = camera.rayThroughColumn(column);
        const double length = std::hypot(ray.x, ray.y);
        // Where the ray enters the curb's circle (depth along the view, as the walls').
        const double a = dot(ray, ray);
        const double b = 2.0 * dot(ray, toEye);
        const double c = dot(toEye, toEye) - wellRadius * wellRadius;
        const double discriminant = b * b - 4.0 * a * c;
        const double enter = discriminant >= 0.0 ? (-b - std::sqrt(discriminant)) / (2.0 * a) : -1.0;
        const double towardsWall = dot(ray, normal);
        const double framePlane = std::abs(towardsWall) > 1e-9 ? -dot(toEye, normal) / towardsWall : -1.0;
        for (int row = 0; row < canvasHeight; ++row) {
            const double fromHorizon = row + 0.5 - horizon;
            auto heightAt = [&](double depth) { return 0.5 - fromHorizon * depth / focal; };
            double nearest = wallDepth[static_cast<std::size_t>(column)];
            Surface surface;
            double light = 0.0;
            if (enter > 0.0 && enter < nearest) {
                const double height = heightAt(enter);
                if (height >= 0.0 && height < wellCurbHeight) {
                    const Vec point{toEye.x + ray.x * enter, toEye.y + ray.y * enter};
                    nearest = enter;
                    surface = wellCurb(std::atan2(point.y, point.x) + std::numbers::pi, height);
                    light = torchLight(enter * length) * (0.6 + 0.4 * std::abs(dot(point, ray)) / (wellRadius * length));
                }
            }
            if (fromHorizon > 0.0) {
                const double onTop = (0.5 - wellCurbHeight) * focal / fromHorizon;
                const Vec point{toEye.x + ray.x * onTop, toEye.y + ray.y * onTop};
                // Its distance from the centre only where the curb's top would be nearest and may be
                // within reach (a distance is never shorter than either of its parts).
                const bool mayBeOnTop = onTop > 0.0 && onTop < nearest && std::abs(point.x) <= wellRadius &&
                                        std::abs(point.y) <= wellRadius;
                const double fromCentre = mayBeOnTop ? std::hypot(point.x, point.y) : wellRadius + 1.0;
                if (fromCentre <= wellRadius) {
                    nearest = onTop;
                    surface = fromCentre < wellInnerRadius ? Surface{mortar, 15} : Surface{stone, -1};
                    light = torchLight(onTop * length);
                }
            }
            if (framePlane > 0.0 && framePlane < nearest) {
                const Vec point{toEye.x + ray.x * framePlane, toEye.y + ray.y * framePlane};
                Surface frame;
                if (wellFrame(dot(point, across), heightAt(framePlane), frame)) {
                    surface = frame;
                    light = torchLight(framePlane * length) * 0.8;
                    nearest = framePlane;
                }
            }
            if (light > 0.0) canvas.set(column, row, lightSurface(surface, light));
        }
    }
}

}  // namespace

void drawView(Canvas& canvas, const MazeGrid& grid, const Marks& marks, int x, int y, Direction facing) {
    const Vec forward = facingVector(facing);
    const Vec eye{x + 0.5 - forward.x * eyeBack, y + 0.5 - forward.y * eyeBack};
    const Camera camera{eye, forward, facingVector(layout::rightOf(facing))};
    std::vector<Vec> rays;
    std::vector<Hit> hits;
    std::vector<Rows> wallRowsOf;
    std::vector<double> wallDepth;
    for (int column = 0; column < canvasWidth; ++column) {
        rays.push_back(camera.rayThroughColumn(column));
        hits.push_back(castRay(grid, camera.eye, rays.back()));
        wallRowsOf.push_back(wallRows(hits.back().depth));
        wallDepth.push_back(hits.back().depth);
    }
    drawFloorAndCeiling(canvas, camera, rays, wallRowsOf);
    for (std::size_t column = 0; column < rays.size(); ++column) {
        drawWallColumn(canvas, grid, marks, static_cast<int>(column), hits[column], rays[column]);
    }
    for (const auto& [wall, placed] : marks) {
        const bool hasWell = std::any_of(placed.begin(), placed.end(),
                                         [](const PlacedMark& p) { return p.mark == Mark::well; });
        if (hasWell) drawStandingWell(canvas, camera, wall, wallDepth);
    }
}

}  // namespace brask::paint
