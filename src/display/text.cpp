// Text on the screen in the 8 x 8 code page 437 font: drawText at any pixel position (glyph pixels
// only), and printLine, which writes lines to standard output before the screen is open and into a
// grid of 8 x 8 white-on-black cells once it is.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "display/font_cga8x8.h"
#include "display/screen_internal.h"

namespace brask {
namespace {

constexpr int cellSize = 8;

// Writes one glyph row's set pixels for columns [firstColumn, endColumn) of the cell starting at `to`.
template <typename Put>
void glyphRow(std::uint8_t bits, int firstColumn, int endColumn, Colour* to, Put put) {
    for (int c = firstColumn; c < endColumn; ++c) {
        if (bits & (0x80u >> c)) {
            put(to[c]);
        }
    }
}

template <typename Put>
void drawGlyphs(Image& page, int px, int py, std::string_view text, int firstRow, int endRow, Put put) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const long long cellX = px + static_cast<long long>(i) * cellSize;
        if (cellX >= page.width) {
            break;  // this cell and all later ones lie past the right edge
        }
        if (cellX + cellSize <= 0) {
            continue;
        }
        const int x = static_cast<int>(cellX);
        const int firstColumn = std::max(0, -x);
        const int endColumn = std::min(cellSize, page.width - x);
        const std::uint8_t* glyph = detail::cga8x8Font[static_cast<unsigned char>(text[i])];
        for (int r = firstRow; r < endRow; ++r) {
            glyphRow(glyph[r], firstColumn, endColumn, page.row(py + r) + x, put);
        }
    }
}

// The rows of the printLine grid: `rows` cells of 8 pixel rows, `columns` cells across.
struct Grid {
    int columns;
    int rows;
};

Grid textGrid(const Image& page) { return {page.width / cellSize, page.height / cellSize}; }

// Moves the grid up one text row and clears the last one to the background colour.
void scrollGrid(Image& page, const Grid& grid, const detail::DrawScope& scope) {
    const std::size_t rowBytes = static_cast<std::size_t>(grid.columns) * cellSize * sizeof(Colour);
    const int lastPixelRow = grid.rows * cellSize - 1;
    for (int y = 0; y + cellSize <= lastPixelRow; ++y) {
        std::memcpy(page.row(y), page.row(y + cellSize), rowBytes);
    }
    for (int y = lastPixelRow - cellSize + 1; y <= lastPixelRow; ++y) {
        std::fill_n(page.row(y), grid.columns * cellSize, defaultBackground);
    }
    scope.markRows(0, lastPixelRow);
}

// Draws all 64 pixels of a glyph into cell (row, column): white where set, black where clear.
void drawCell(Image& page, int row, int column, unsigned char byte) {
    const std::uint8_t* glyph = detail::cga8x8Font[byte];
    for (int r = 0; r < cellSize; ++r) {
        Colour* to = page.row(row * cellSize + r) + column * cellSize;
        for (int c = 0; c < cellSize; ++c) {
            to[c] = (glyph[r] & (0x80u >> c)) ? defaultForeground : defaultBackground;
        }
    }
}

}  // namespace

int drawText(double x, double y, std::string_view text, std::optional<Colour> colour) {
    detail::DrawScope scope;
    if (!scope) {
        return 1;
    }
    if (text.empty()) {
        return 0;
    }
    const Colour ink = colour.value_or(defaultForeground);
    Image& page = scope.page();
    const int px = toPixel(x);
    const int py = toPixel(y);

    // Clip once: the glyph rows on the screen, and whether any cell reaches it from the left edge on.
    const int firstRow = std::max(0, -py);
    const int endRow = std::min(cellSize, page.height - py);
    const long long lastCellEnd = px + static_cast<long long>(text.size()) * cellSize;
    if (firstRow >= endRow || px >= page.width || lastCellEnd <= 0) {
        return 0;
    }

    if (scope.blends() && (ink >> 24) < 255) {
        const detail::Blender blender(ink);
        drawGlyphs(page, px, py, text, firstRow, endRow, [&blender](Colour& p) { p = blender.over(p); });
    } else {
        drawGlyphs(page, px, py, text, firstRow, endRow, [ink](Colour& p) { p = ink; });
    }
    scope.markRows(py + firstRow, py + endRow - 1);
    return 0;
}

// On the screen, control bytes draw their glyphs like every other byte. When the cursor passes the last
// text row, the grid scrolls up one row (the top row is lost) and printing goes on in the last row.
void printLine(std::string_view text) {
    detail::DrawScope scope;
    if (!scope) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return;
    }
    Image& page = scope.page();
    const Grid grid = textGrid(page);
    if (grid.columns == 0 || grid.rows == 0) {
        return;
    }
    detail::TextCursor& cursor = detail::textCursor();
    for (const char ch : text) {
        if (cursor.row >= grid.rows) {
            scrollGrid(page, grid, scope);
            cursor.row = grid.rows - 1;
        }
        drawCell(page, cursor.row, cursor.column, static_cast<unsigned char>(ch));
        scope.markRows(cursor.row * cellSize, cursor.row * cellSize + cellSize - 1);
        if (++cursor.column == grid.columns) {
            cursor.column = 0;
            ++cursor.row;
        }
    }
    // The line break. The cursor may rest one row past the grid; a second step past it scrolls now.
    cursor.column = 0;
    if (++cursor.row > grid.rows) {
        scrollGrid(page, grid, scope);
        cursor.row = grid.rows;
    }
}

}  // namespace brask
