// The portable screen: the frame buffer, the changed rows, the lock count and presentation, images,
// image copies and boxes. The window itself is the platform layer's (platform.h).
//
// Presentation happens when the lock count returns to 0: at the last unlockScreen, or at the end of a
// drawing operation called outside any frame. Every run of changed rows then goes to platformPresent,
// still under the display lock, so nothing drawn inside a frame is shown before the frame's last unlock.
// The platform's event thread repaints with redrawAllRows (exposure, refocus, mode switch).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "files/files.h"
#include "display/platform.h"
#include "display/screen_internal.h"

namespace brask {
namespace {

// Pixel coordinates are kept within this range so that sums such as x + width never overflow an int.
constexpr double coordinateLimit = 1 << 30;

// The one screen. Its fields change only on the game's thread; those the platform's event thread reads
// (page, flags, changed rows, lock count) change only with the display lock held.
struct Screen {
    bool open = false;
    int flags = 0;
    Image page;                         // page 0, drawn on and shown; the unused second page is not made
    std::vector<std::uint8_t> changed;  // one flag per row of the page
    int lockCount = 0;
    detail::TextCursor cursor;
};

Screen& screen() {
    static Screen instance;
    return instance;
}

// The widest row whose pitch still fits an int.
constexpr int maxWidth = (std::numeric_limits<int>::max() - 15) / 4;

int imagePitch(int width) { return (width * 4 + 15) / 16 * 16; }

void markRows(Screen& s, int first, int last) {
    std::fill(s.changed.begin() + first, s.changed.begin() + last + 1, std::uint8_t{1});
}

// Sends every run of changed rows to the window and clears their flags. Display lock held.
void presentChangedRows(Screen& s) {
    const int height = static_cast<int>(s.changed.size());
    int row = 0;
    while (row < height) {
        if (!s.changed[row]) {
            ++row;
            continue;
        }
        const int first = row;
        while (row < height && s.changed[row]) {
            s.changed[row] = 0;
            ++row;
        }
        detail::platformPresent(first, row - 1);
    }
}

// Frees the page and the row flags and forgets the screen. Display lock held.
void discardScreen(Screen& s) {
    s.open = false;
    s.flags = 0;
    s.page = Image{};
    s.changed = {};
    s.lockCount = 0;
    s.cursor = {};
}

// One count of the frame lock: the first takes the display lock. Screen open.
void holdFrame(Screen& s) {
    if (s.lockCount == 0) {
        detail::displayLock().lock();
    }
    ++s.lockCount;
}

// Gives one count back: the last presents the changed rows and releases the display lock.
void releaseFrame(Screen& s) {
    if (--s.lockCount == 0) {
        presentChangedRows(s);
        detail::displayLock().unlock();
    }
}

std::string executableTitle() {
    std::string title = detail::windowTitleFromPath(files::executablePath());
    return title.empty() ? std::string("brask") : title;
}

// Clips the span [start, start + length) to [0, limit); false when nothing is left.
bool clipSpan(long long start, long long length, int limit, int& from, int& to) {
    from = static_cast<int>(std::max<long long>(start, 0));
    to = static_cast<int>(std::min<long long>(start + length, limit));
    return from < to;
}

}  // namespace

namespace detail {

std::recursive_mutex& displayLock() {
    static std::recursive_mutex lock;
    return lock;
}

Image* screenPage() {
    Screen& s = screen();
    return s.page.pixels.empty() ? nullptr : &s.page;
}

int screenFlags() { return screen().open ? screen().flags : 0; }

void redrawAllRows() {
    Screen& s = screen();
    if (s.changed.empty()) {
        return;
    }
    markRows(s, 0, static_cast<int>(s.changed.size()) - 1);
    // A frame in progress (only its own thread can hold the lock then) is shown at its last unlock.
    if (s.lockCount == 0) {
        presentChangedRows(s);
    }
}

DrawScope::DrawScope() : page_(nullptr) {
    Screen& s = screen();
    if (!s.open) {
        return;
    }
    holdFrame(s);
    page_ = &s.page;
}

DrawScope::~DrawScope() {
    if (page_ == nullptr) {
        return;
    }
    releaseFrame(screen());
}

bool DrawScope::blends() const { return (screen().flags & alphaPrimitives) != 0; }

void DrawScope::markRows(int first, int last) const { brask::markRows(screen(), first, last); }

TextCursor& textCursor() { return screen().cursor; }

std::string windowTitleFromPath(std::string_view path) {
    // "/" everywhere, and the system's own separator ("\\" on Windows).
    constexpr char separators[] = {'/', static_cast<char>(std::filesystem::path::preferred_separator), '\0'};
    const std::size_t slash = path.find_last_of(separators);
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    return std::string(name.substr(0, 127));
}

}  // namespace detail

int toPixel(double v) {
    // v + 0.5 truncated towards zero when v > 0, v - 0.5 truncated otherwise: halves go away from zero.
    double p = v > 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    if (std::isnan(p)) {
        p = 0;
    }
    return static_cast<int>(std::clamp(p, -coordinateLimit, coordinateLimit));
}

int openScreen(int width, int height, int /*depth*/, int /*pages*/, int flags, int /*refreshRate*/) {
    if (width <= 0 || height <= 0 || width > maxWidth) {
        return 1;
    }
    closeScreen();

    Screen& s = screen();
    const std::string title = executableTitle();
    std::string whyNot;
    bool opened = false;
    {
        std::lock_guard hold(detail::displayLock());
        try {
            s.page.width = width;
            s.page.height = height;
            s.page.pitch = imagePitch(width);
            s.page.pixels.assign(static_cast<std::size_t>(height) * (s.page.pitch / 4), defaultBackground);
            s.changed.assign(static_cast<std::size_t>(height), 0);
        } catch (const std::bad_alloc&) {
            whyNot = "no memory for a " + std::to_string(width) + " x " + std::to_string(height) + " frame buffer";
        }
        s.lockCount = 0;
        s.cursor = {};
        s.flags = flags;
        if (whyNot.empty()) {
            opened = detail::platformOpen(width, height, (flags & fullScreen) != 0, title, whyNot);
        }
        if (opened) {
            s.open = true;
        } else {
            discardScreen(s);
        }
    }
    if (!opened) {
        std::replace(whyNot.begin(), whyNot.end(), '\n', ' ');
        std::fprintf(stderr, "brask: cannot open the window: %s\n", whyNot.c_str());
        std::fflush(stderr);
        return 1;
    }

    static const bool closesAtExit = std::atexit(closeScreen) == 0;
    (void)closesAtExit;
    return 0;
}

void closeScreen() {
    Screen& s = screen();
    if (!s.open) {
        return;
    }
    // A frame left open (the program ending inside lockScreen) gives the display lock back first, so
    // that the platform's event thread can finish.
    if (s.lockCount > 0) {
        s.lockCount = 0;
        detail::displayLock().unlock();
    }
    detail::platformClose();
    std::lock_guard hold(detail::displayLock());
    discardScreen(s);
}

void hideMouseCursor() {
    if (!screen().open) {
        return;
    }
    std::lock_guard hold(detail::displayLock());
    detail::platformHidePointer();
}

std::unique_ptr<Image> createImage(int width, int height) {
    if (!screen().open || width <= 0 || height <= 0 || width > maxWidth) {
        return nullptr;
    }
    try {
        auto image = std::make_unique<Image>();
        image->width = width;
        image->height = height;
        image->pitch = imagePitch(width);
        image->pixels.assign(static_cast<std::size_t>(height) * (image->pitch / 4), newImageColour);
        return image;
    } catch (const std::bad_alloc&) {
        return nullptr;  // too large to exist: there is nothing to work on
    }
}

void lockScreen() {
    Screen& s = screen();
    if (s.open) {
        holdFrame(s);
    }
}

void unlockScreen(int firstRow, int lastRow) {
    Screen& s = screen();
    if (!s.open) {
        return;
    }
    const int lastOnScreen = s.page.height - 1;
    if (firstRow < 0) {
        firstRow = 0;
    }
    if (lastRow < 0) {
        lastRow = lastOnScreen;
    }
    if (s.lockCount == 0) {
        // No frame held: only mark the rows; they go out with the next presentation.
        if (firstRow <= lastRow && lastRow <= lastOnScreen) {
            std::lock_guard hold(detail::displayLock());
            markRows(s, firstRow, lastRow);
        }
        return;
    }
    if (firstRow <= lastRow && lastRow <= lastOnScreen) {
        markRows(s, firstRow, lastRow);
    }
    releaseFrame(s);
}

int putImage(double x, double y, const Image* image, PutMode mode) {
    if (image == nullptr) {
        return 1;
    }
    detail::DrawScope scope;
    if (!scope) {
        return 1;
    }
    Image& page = scope.page();
    const int px = toPixel(x);
    const int py = toPixel(y);
    int left, right, top, bottom;  // the clipped rectangle on the screen, right and bottom excluded
    if (!clipSpan(px, image->width, page.width, left, right) ||
        !clipSpan(py, image->height, page.height, top, bottom)) {
        return 0;
    }
    const int width = right - left;
    const int sourceLeft = left - px;
    for (int row = top; row < bottom; ++row) {
        const Colour* from = image->row(row - py) + sourceLeft;
        Colour* to = page.row(row) + left;
        if (mode == PutMode::opaque) {
            std::memcpy(to, from, static_cast<std::size_t>(width) * sizeof(Colour));
        } else {
            for (int i = 0; i < width; ++i) {
                const Colour p = from[i] & 0x00FFFFFFu;
                if (p != maskColour) {
                    to[i] = p;
                }
            }
        }
    }
    scope.markRows(top, bottom - 1);
    return 0;
}

int fillBox(double x1, double y1, double x2, double y2, Colour colour) {
    detail::DrawScope scope;
    if (!scope) {
        return 1;
    }
    Image& page = scope.page();
    int left = toPixel(x1), right = toPixel(x2), top = toPixel(y1), bottom = toPixel(y2);
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    if (right < 0 || bottom < 0 || left >= page.width || top >= page.height) {
        return 0;
    }
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, page.width - 1);
    bottom = std::min(bottom, page.height - 1);

    const int width = right - left + 1;
    if (scope.blends() && (colour >> 24) < 255) {
        const detail::Blender blender(colour);
        for (int row = top; row <= bottom; ++row) {
            Colour* to = page.row(row) + left;
            for (int i = 0; i < width; ++i) {
                to[i] = blender.over(to[i]);
            }
        }
    } else {
        for (int row = top; row <= bottom; ++row) {
            std::fill_n(page.row(row) + left, width, colour);
        }
    }
    scope.markRows(top, bottom);
    return 0;
}

}  // namespace brask
