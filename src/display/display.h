// Display: the 640 x 480 32-bit screen, off-screen images, boxes, text and bitmap files.
//
// Every operation here is called from the game's thread only. Coordinates are pixels given as
// real numbers and converted with toPixel; rectangles include both corners; the origin is the
// top-left pixel. Operations that return an int return 0 when done and 1 when there was nothing
// to work on (no screen open, no image). The screen is one per program: openScreen creates it,
// closeScreen (or the end of the program) removes it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/pixel_store.h"

namespace brask {

// 0xAARRGGBB. Only red, green and blue are ever shown; the alpha of a colour given to fillBox or
// drawText is its blend weight (255 opaque, 0 invisible).
using Colour = std::uint32_t;

inline constexpr Colour maskColour = 0x00FF00FF;         // transparent key (red, green, blue only)
inline constexpr Colour defaultForeground = 0xFFFFFFFF;  // text colour, printLine glyphs
inline constexpr Colour defaultBackground = 0xFF000000;  // new screen, printLine cells
inline constexpr Colour newImageColour = 0xFF000000 | maskColour;  // what createImage fills with

enum class PutMode { opaque, transparent };

// openScreen flags.
inline constexpr int fullScreen = 0x01;
inline constexpr int alphaPrimitives = 0x40;

// An off-screen picture of 32-bit pixels, the top row first. pitch is in bytes: width * 4 rounded
// up to a multiple of 16. Owned by whoever created it. Its pixels come from the pixel pool (see
// display/pixel_store.h), which keeps the program's end quick however many pictures it holds.
struct Image {
    int width = 0;
    int height = 0;
    int pitch = 0;
    std::vector<Colour, PixelAllocator<Colour>> pixels;  // height * pitch / 4 values

    Colour* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * (pitch / 4); }
    const Colour* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * (pitch / 4); }
    Colour at(int x, int y) const { return row(y)[x]; }
};

// Real coordinate to pixel: halves round away from zero (0.5 -> 1, -0.5 -> -1).
int toPixel(double v);

// Opens the screen: width x height pixels, flags fullScreen / alphaPrimitives. Full screen falls
// back to a centred window. Returns 1 when no screen could be opened; the reason has then been
// written as one line on standard error. `depth`, `pages` and `refreshRate` are accepted and
// ignored: the screen is always 32 bits per pixel with one page, drawn on and shown, at the
// display's own rate.
int openScreen(int width, int height, int depth, int pages, int flags, int refreshRate);

// The title of the window the next openScreen opens, as bytes (shown as Latin-1 by X11's WM_NAME, in
// the system's code page by Windows). Empty, as it is until called, means the executable's file name
// without its directory and extension. A screen already open keeps its title.
void setWindowTitle(std::string_view title);

// Closes the screen: stops presentation, leaves full screen, removes the window.
// Images are not touched. Safe to call when no screen is open; also runs at program end.
void closeScreen();

// Hides the pointer while it is over the screen.
void hideMouseCursor();

// A new image filled with newImageColour (maskColour at alpha 255), or null when no screen is open
// or a size is not positive.
std::unique_ptr<Image> createImage(int width, int height);

// Copies `image` with its top-left pixel at (x, y), clipped to the screen. transparent skips
// pixels whose red, green and blue equal maskColour and writes the others with alpha 0.
int putImage(double x, double y, const Image* image, PutMode mode);

// Fills the box between two opposite corners (both inside), blending when the screen has
// alphaPrimitives and alpha < 255: d + floor((s - d) * a / 256) per channel.
int fillBox(double x1, double y1, double x2, double y2, Colour colour);

// Batch a frame: nothing drawn between the first lockScreen and the matching last unlockScreen
// becomes visible before that unlock; then all of it at once. Nestable. unlockScreen marks rows
// firstRow..lastRow as changed (-1 means the first / last row).
void lockScreen();
void unlockScreen(int firstRow = -1, int lastRow = -1);

// Draws text in the 8 x 8 code page 437 font with its top-left at (x, y); only glyph pixels are
// touched. No colour means defaultForeground. Returns 1 when no screen is open.
int drawText(double x, double y, std::string_view text, std::optional<Colour> colour = std::nullopt);

// Says in words what the screen now shows (the panel's text, the title, the game's end) for players
// who cannot see it: the page puts it where a screen reader reads it out; the desktop builds keep
// nothing of it. `text` in code page 437, "^" between lines, as the panel takes it. Game's thread.
void describeScreen(std::string_view text);

// Writes a line of text output: to standard output before the screen is open, on the screen's
// 80 x 60 text grid (white on black cells) once it is.
void printLine(std::string_view text);

// Result codes of loadBitmap and decodeBitmap.
enum BitmapResult : int {
    bitmapLoaded = 0,
    bitmapNoTarget = 1,
    bitmapCannotOpen = 2,
    bitmapUnreadable = 3,
};

// Where a decoded bitmap goes: `width` x `height` pixels, rows `pitch` Colour values apart.
struct PixelTarget {
    Colour* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;  // in Colour values, not bytes
};

// Decodes a BMP file held in memory into the target, aligned at its top-left and cut to its size.
// Returns bitmapLoaded; bitmapNoTarget for an unusable target (no pixels, a size that is not
// positive, a pitch below the width); or bitmapUnreadable (the target untouched when the headers
// are refused; rows written so far kept when the data ends inside the rows). Pure: no screen
// needed.
int decodeBitmap(std::span<const std::uint8_t> file, const PixelTarget& target);

// Loads a BMP file into `target`, or onto the screen when target is null.
int loadBitmap(std::string_view path, Image* target);

}  // namespace brask
