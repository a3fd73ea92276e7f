// The frame drawn with GDI: the presented picture lives in a DIB section, and a client area other
// than the picture's size (a resized or maximised window, full screen) gets a second one with the
// picture scaled by the shared rule (picture_fit.h), so that every platform shows the same pixels
// and the game's thread scales only the rows it presents. Presentation copies the changed rows and
// draws them at once.
#include <algorithm>
#include <cstring>

#include "display/platform.h"
#include "display/win32/win32_screen.h"

namespace brask::win32screen {

bool createSurface(Surface& s, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first, as in the frame buffer
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) return false;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
        DeleteObject(bitmap);
        return false;
    }
    destroySurface(s);
    s.dc = dc;
    s.bitmap = bitmap;
    s.previous = SelectObject(dc, bitmap);
    s.pixels = static_cast<std::uint32_t*>(bits);
    s.width = width;
    s.height = height;
    std::fill_n(s.pixels, static_cast<std::size_t>(width) * height, 0u);
    return true;
}

void destroySurface(Surface& s) {
    if (s.dc != nullptr) {
        SelectObject(s.dc, s.previous);
        DeleteDC(s.dc);
    }
    if (s.bitmap != nullptr) DeleteObject(s.bitmap);
    s = Surface{};
}

namespace {

bool scaledInUse(const Screen& s) { return s.scaled.pixels != nullptr; }

bool needsScaling(const PictureFit& fit) { return fit.factor != 1 || fit.smooth; }

bool samePlace(const PixelRect& a, const PixelRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

void scaleRows(Screen& s, int first, int last) {
    scalePictureRows(s.frame.pixels, s.frame.width * 4, s.width, s.height, s.fit, s.scaled.pixels,
                     s.scaled.width * 4, first, last);
}

// The black bars around the picture in the client area.
void drawBars(HDC dc, const Screen& s) {
    RECT client{};
    GetClientRect(s.window, &client);
    const PixelRect& p = s.fit.picture;
    const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const RECT bars[4] = {
        {0, 0, client.right, p.y},
        {0, p.y + p.height, client.right, client.bottom},
        {0, p.y, p.x, p.y + p.height},
        {p.x + p.width, p.y, client.right, p.y + p.height},
    };
    for (const RECT& bar : bars) {
        if (bar.right > bar.left && bar.bottom > bar.top) FillRect(dc, &bar, black);
    }
}

}  // namespace

void storeRows(const std::uint32_t* page, int pitch, int first, int last) {
    Screen& s = screen();
    if (s.frame.pixels == nullptr) return;
    for (int row = first; row <= last; ++row) {
        std::memcpy(s.frame.pixels + static_cast<std::size_t>(row) * s.frame.width,
                    reinterpret_cast<const std::uint8_t*>(page) + static_cast<std::size_t>(row) * pitch,
                    static_cast<std::size_t>(s.frame.width) * 4);
    }
    if (scaledInUse(s)) scaleRows(s, first, last);
}

void drawRows(HDC dc, int first, int last, bool whole) {
    Screen& s = screen();
    if (s.frame.pixels == nullptr) return;
    if (whole) drawBars(dc, s);
    const PixelRect& p = s.fit.picture;
    if (!scaledInUse(s)) {  // 1 : 1
        BitBlt(dc, p.x, p.y + first, s.width, last - first + 1, s.frame.dc, 0, first, SRCCOPY);
        return;
    }
    const RowSpan rows = whole ? RowSpan{0, p.height - 1} : scaledRows(s.fit, s.height, first, last);
    if (rows.last < rows.first) return;
    BitBlt(dc, p.x, p.y + rows.first, p.width, rows.last - rows.first + 1, s.scaled.dc, 0, rows.first, SRCCOPY);
}

void fitClientArea(int clientWidth, int clientHeight) {
    Screen& s = screen();
    const PictureFit fit = fitPicture(s.width, s.height, clientWidth, clientHeight);
    if (fit.picture.width <= 0 || fit.picture.height <= 0) return;
    // The scaled frame follows every presented row, so an unchanged fit needs no new scaling.
    const bool unchanged = samePlace(fit.picture, s.fit.picture) && fit.factor == s.fit.factor &&
                           fit.smooth == s.fit.smooth && needsScaling(fit) == scaledInUse(s);
    if (unchanged) return;
    s.fit = fit;
    if (!needsScaling(fit)) {
        destroySurface(s.scaled);
        return;
    }
    const PixelRect& p = fit.picture;
    if (s.scaled.width != p.width || s.scaled.height != p.height) {
        if (!createSurface(s.scaled, p.width, p.height)) {
            destroySurface(s.scaled);
            s.fit = PictureFit{{(clientWidth - s.width) / 2, (clientHeight - s.height) / 2, s.width, s.height}, 1, false};
            return;
        }
    }
    scaleRows(s, 0, s.height - 1);
}

}  // namespace brask::win32screen

namespace brask::detail {

void platformPresent(int firstRow, int lastRow) {
    win32screen::Screen& s = win32screen::screen();
    const Image* page = screenPage();
    if (page == nullptr || s.window == nullptr) return;
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, s.height - 1);
    if (firstRow > lastRow) return;
    std::scoped_lock guard(s.frameLock);
    win32screen::storeRows(page->pixels.data(), page->pitch, firstRow, lastRow);
    // Drawn at once from this thread: the window thread would only add a message's delay.
    if (HDC dc = GetDC(s.window); dc != nullptr) {
        win32screen::drawRows(dc, firstRow, lastRow, false);
        ReleaseDC(s.window, dc);
    }
    GdiFlush();
    // Some window systems (Wine's, for one) keep a window's drawing in a buffer that the window's
    // own thread hands on only when it next waits for messages; an empty message wakes it, or a
    // frame presented while no key comes (the title) would not be seen until the next one.
    PostMessageA(s.window, WM_NULL, 0, 0);
}

}  // namespace brask::detail
