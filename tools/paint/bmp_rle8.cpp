// The palette, the canvas, text in the game's font, and the 8-bit run-length encoded BMP file.
#include <algorithm>

#include "display/font_cga8x8.h"
#include "tools/paint/paint.h"

namespace brask::paint {

namespace {

constexpr Rgb specialColours[] = {{0, 0, 0},     {255, 0, 255},  {255, 255, 255}, {170, 24, 24},
                                  {70, 8, 8},    {232, 184, 64}, {24, 16, 12}};

// Full-light colours of the materials, in the order of Material.
constexpr Rgb materialBase[materialCount] = {
    {170, 156, 132},  // stone: warm grey
    {140, 146, 150},  // coolStone: blue-grey, for variety among the blocks
    {62, 54, 46},     // mortar
    {168, 74, 52},    // brick
    {84, 126, 52},    // moss
    {140, 92, 50},    // wood
    {64, 38, 20},     // darkWood
    {88, 92, 104},    // iron
    {120, 108, 92},   // flagstone
    {50, 44, 38},     // floorJoint
    {70, 60, 64},     // ceiling
    {255, 168, 48},   // fire
    {150, 30, 40},    // cloth
    {220, 180, 70},   // brass
    {190, 220, 250},  // sky
};

// Fills index 0 up with the fixed colours, then 15 materials of 16 shades from index 16 on, which
// ends exactly at 255. Entries 7 to 15 stay black from the value initialisation.
std::array<Rgb, 256> makePalette() {
    std::array<Rgb, 256> colours{};
    std::copy(std::begin(specialColours), std::end(specialColours), colours.begin());
    for (int m = 0; m < materialCount; ++m) {
        for (int s = 0; s < shades; ++s) {
            // Light falls evenly from 1.0 at shade 0 to 0.06 at shade 15, so even the darkest step
            // keeps a trace of its colour: stone's red goes from 170 to 10.
            const double light = 1.0 - 0.94 * s / (shades - 1);
            const Rgb base = materialBase[m];
            colours[shaded(static_cast<Material>(m), s)] = {static_cast<int>(base.r * light),
                                                            static_cast<int>(base.g * light),
                                                            static_cast<int>(base.b * light)};
        }
    }
    return colours;
}

// Low byte first, as BMP wants it; the casts drop the higher bits.
void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Stops at 255 because the count must fit one byte, and at the row's end so that no run crosses
// rows. A row of 640 equal pixels becomes runs of 255, 255 and 130.
int runLength(const std::uint8_t* row, int from) {
    int run = 1;
    while (from + run < canvasWidth && run < 255 && row[from + run] == row[from]) ++run;
    return run;
}

// Runs of three and more are stored as runs; what lies between them as absolute stretches, which
// cost one byte a pixel instead of two (stretches shorter than three cannot be absolute).
void encodeRow(const std::uint8_t* row, std::vector<std::uint8_t>& data) {
    int x = 0;
    while (x < canvasWidth) {
        const int run = runLength(row, x);
        if (run >= 3) {
            data.push_back(static_cast<std::uint8_t>(run));
            data.push_back(row[x]);
            x += run;
            continue;
        }
        // The pixel at x starts no run of three, so the loop takes at least one step and the outer
        // loop cannot stall. It ends where the next run worth storing begins.
        int end = x;
        while (end < canvasWidth && end - x < 255 && runLength(row, end) < 3) ++end;
        const int count = end - x;
        // A zero followed by 0, 1 or 2 means end of line, end of bitmap or a move, so one or two
        // pixels are written as runs of one: 7 8 becomes 1 7 1 8.
        if (count < 3) {
            for (int i = x; i < end; ++i) {
                data.push_back(1);
                data.push_back(row[i]);
            }
        } else {
            data.push_back(0);
            // The count leaves out the padding byte: five pixels give 0, 5, the five indexes and a
            // 0.
            data.push_back(static_cast<std::uint8_t>(count));
            data.insert(data.end(), row + x, row + end);
            if (count % 2) data.push_back(0);  // absolute stretches keep 16-bit alignment
        }
        x = end;
    }
}

}  // namespace

// Stone at shade 0 is index 16, sky at shade 15 is 255. Without the clamp, a shade of -1 for
// coolStone would land on 31, the darkest stone.
std::uint8_t shaded(Material material, int shade) {
    return static_cast<std::uint8_t>(specialCount + material * shades + std::clamp(shade, 0, shades - 1));
}

const std::array<Rgb, 256>& palette() {
    // Built on the first call; the language makes that initialisation happen once even when
    // threads race.
    static const std::array<Rgb, 256> colours = makePalette();
    return colours;
}

// Both corners are included, and the loops are clipped to the canvas, so callers may pass
// rectangles that hang over its edges. Reversed corners draw nothing.
void Canvas::fillRect(int x0, int y0, int x1, int y1, std::uint8_t index) {
    for (int y = std::max(0, y0); y <= std::min(canvasHeight - 1, y1); ++y) {
        for (int x = std::max(0, x0); x <= std::min(canvasWidth - 1, x1); ++x) set(x, y, index);
    }
}

bool textPixel(std::string_view text, int x, int y) {
    // This check keeps both the character and the glyph row in range, and makes an empty text
    // answer false.
    if (x < 0 || y < 0 || y >= 8 || x >= static_cast<int>(text.size()) * 8) return false;
    // The cast keeps characters above 127 from becoming negative indexes.
    const auto& glyph = detail::cga8x8Font[static_cast<unsigned char>(text[static_cast<std::size_t>(x / 8)])];
    // The top bit is the leftmost pixel: x = 13 is character 1, column 5, mask 0x04.
    return (glyph[y] & (0x80 >> (x % 8))) != 0;
}

namespace {

void drawGlyphs(Canvas& canvas, int left, int top, std::string_view text, int scale, std::uint8_t index) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto& glyph = detail::cga8x8Font[static_cast<unsigned char>(text[i])];
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 8; ++col) {
                // Clear pixels are skipped, so the background shows through between the strokes.
                if (!(glyph[row] & (0x80 >> col))) continue;
                const int x = left + static_cast<int>(i) * 8 * scale + col * scale;
                canvas.fillRect(x, top + row * scale, x + scale - 1, top + row * scale + scale - 1, index);
            }
        }
    }
}

}  // namespace

void drawCentredText(Canvas& canvas, int top, std::string_view text, int scale, std::uint8_t index,
                     bool withShadow) {
    // Twelve characters at scale 5 take 480 pixels and start at 80. Text wider than the canvas
    // gets a negative left and loses both ends to the clipping.
    const int left = (canvasWidth - static_cast<int>(text.size()) * 8 * scale) / 2;
    // The shadow goes first, one font pixel down and right, so that the letters cover it.
    if (withShadow) drawGlyphs(canvas, left + scale, top + scale, text, scale, shadow);
    drawGlyphs(canvas, left, top, text, scale, index);
}

// Rows bottom-up, each closed by an end of line, the last by the end of the bitmap.
std::vector<std::uint8_t> encodeBmpRle8(const Canvas& canvas) {
    // The rows are encoded before the headers are written, because the headers hold the size of
    // the result.
    std::vector<std::uint8_t> data;
    for (int y = canvasHeight - 1; y >= 0; --y) {
        encodeRow(&canvas.pixels[static_cast<std::size_t>(y) * canvasWidth], data);
        data.push_back(0);
        data.push_back(y == 0 ? 1 : 0);
    }
    // File header, info header and four bytes per palette entry: the pixels start at byte 1078.
    const std::uint32_t dataOffset = 14 + 40 + 256 * 4;
    std::vector<std::uint8_t> file{'B', 'M'};
    put32(file, dataOffset + static_cast<std::uint32_t>(data.size()));
    put32(file, 0);
    put32(file, dataOffset);
    put32(file, 40);
    put32(file, canvasWidth);
    // A positive height declares the rows bottom-up, matching the loop above.
    put32(file, canvasHeight);
    put16(file, 1);
    put16(file, 8);
    put32(file, 1);  // run-length encoded, 8 bits
    put32(file, static_cast<std::uint32_t>(data.size()));
    put32(file, 2835);  // 72 dots per inch
    put32(file, 2835);
    put32(file, 256);
    put32(file, 0);
    // Entries are stored blue, green, red and a reserved zero.
    for (const Rgb& c : palette()) {
        file.push_back(static_cast<std::uint8_t>(c.b));
        file.push_back(static_cast<std::uint8_t>(c.g));
        file.push_back(static_cast<std::uint8_t>(c.r));
        file.push_back(0);
    }
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

}  // namespace brask::paint
