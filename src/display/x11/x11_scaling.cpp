// The picture scaled into a window of another size than its own: the full-screen window, or the
// centred window once the player has resized it. Between black bars (the window's background),
// by the rule of picture_fit.h. The server scales where it has the Render extension; otherwise
// the client does. Display lock held throughout.
#include <X11/extensions/Xrender.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <new>
#include <string_view>

#include "display/platform.h"
#include "display/x11/x11_state.h"

namespace brask::x11 {
namespace {

XFixed toFixed(double value) { return XDoubleToFixed(value); }

// The server scales: the picture lives in a pixmap whose picture carries the scale as its
// transform, nearest-pixel for whole factors, bilinear with the edge repeated for a smooth fit.
bool setUpServerScaling() {
    int eventBase, errorBase;
    if (!XRenderQueryExtension(connection.display, &eventBase, &errorBase)) return false;
    XRenderPictFormat* format = XRenderFindVisualFormat(connection.display, connection.visual);
    if (format == nullptr) return false;
    ErrorTrap trap(connection.display);
    connection.sourcePixmap =
        XCreatePixmap(connection.display, connection.window, static_cast<unsigned>(connection.width),
                      static_cast<unsigned>(connection.height), static_cast<unsigned>(connection.depth));
    XRenderPictureAttributes attributes{};
    attributes.repeat = connection.fit.smooth ? RepeatPad : RepeatNone;
    connection.sourcePicture =
        XRenderCreatePicture(connection.display, connection.sourcePixmap, format, CPRepeat, &attributes);
    connection.windowPicture =
        XRenderCreatePicture(connection.display, connection.window, format, 0, nullptr);
    XTransform transform{{{toFixed(double(connection.width) / connection.fit.picture.width), 0, 0},
                          {0, toFixed(double(connection.height) / connection.fit.picture.height), 0},
                          {0, 0, toFixed(1.0)}}};
    XRenderSetPictureTransform(connection.display, connection.sourcePicture, &transform);
    XRenderSetPictureFilter(connection.display, connection.sourcePicture,
                            connection.fit.smooth ? FilterBilinear : FilterNearest, nullptr, 0);
    return !trap.failed();
}

bool setUpClientScaling() {
    if (!createStagingImage(connection.scaled, connection.fit.picture.width,
                            connection.fit.picture.height))
        return false;
    if (connection.converter->copies()) return true;
    try {
        connection.scaledPixels.assign(
            std::size_t(connection.fit.picture.width) * connection.fit.picture.height, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void tearDownServerScaling() {
    if (connection.windowPicture != 0) XRenderFreePicture(connection.display, connection.windowPicture);
    if (connection.sourcePicture != 0) XRenderFreePicture(connection.display, connection.sourcePicture);
    if (connection.sourcePixmap != 0) XFreePixmap(connection.display, connection.sourcePixmap);
    connection.windowPicture = connection.sourcePicture = 0;
    connection.sourcePixmap = 0;
}

void tearDownClientScaling() {
    destroyStagingImage(connection.scaled);
    connection.scaledPixels = {};
}

void tearDownScaling() {
    tearDownServerScaling();
    tearDownClientScaling();
}

enum class ScalingWish { cheaper, server, client };

ScalingWish scalingWish() {
    const char* value = std::getenv("BRASK_X11_SCALING");
    const std::string_view wish = value != nullptr ? value : "";
    if (wish == "server") return ScalingWish::server;
    if (wish == "client") return ScalingWish::client;
    return ScalingWish::cheaper;
}

bool setUpScaling() {
    connection.fit =
        fitPicture(connection.width, connection.height, connection.windowWidth, connection.windowHeight);
    if (connection.fit.picture.width <= 0 || connection.fit.picture.height <= 0) return false;
    const ScalingWish wish = scalingWish();
    const bool byServer = wish != ScalingWish::client && setUpServerScaling();
    if (!byServer) tearDownServerScaling();
    const bool tryBoth = byServer && !connection.fit.smooth && wish == ScalingWish::cheaper;
    if (byServer && !tryBoth) {
        connection.scaler = State::Scaler::server;
        return true;
    }
    if (!setUpClientScaling()) {
        tearDownClientScaling();
        connection.scaler = State::Scaler::server;
        return byServer;
    }
    connection.scaler = tryBoth ? State::Scaler::trying : State::Scaler::client;
    connection.clientWarm = false;
    connection.trials = 0;
    connection.fastestMs[0] = connection.fastestMs[1] = std::numeric_limits<double>::infinity();
    return true;
}

void presentScaledByServer(int firstRow, int lastRow) {
    stageRows(firstRow, lastRow);
    putStagingRows(connection.staging, connection.sourcePixmap, firstRow, lastRow, 0, 0,
                   connection.width);
    const RowSpan rows = scaledRows(connection.fit, connection.height, firstRow, lastRow);
    if (rows.first > rows.last) return;
    XRenderComposite(connection.display, PictOpSrc, connection.sourcePicture, None,
                     connection.windowPicture, 0, rows.first, 0, 0, connection.fit.picture.x,
                     connection.fit.picture.y + rows.first,
                     static_cast<unsigned>(connection.fit.picture.width),
                     static_cast<unsigned>(rows.last - rows.first + 1));
}

// Scaled rows [first, last] of the source rows' band into connection.scaled (through scaledPixels
// when the window's format needs a conversion); returns the target rows written.
RowSpan scaleBand(const Image& page, int first, int last) {
    XImage* image = connection.scaled.image;
    const RowSpan rows = scaledRows(connection.fit, connection.height, first, last);
    if (connection.converter->copies()) {
        scalePictureRows(page.pixels.data(), page.pitch, connection.width, connection.height,
                         connection.fit, reinterpret_cast<std::uint32_t*>(image->data),
                         image->bytes_per_line, first, last);
        return rows;
    }
    const int width = connection.fit.picture.width;
    scalePictureRows(page.pixels.data(), page.pitch, connection.width, connection.height,
                     connection.fit, connection.scaledPixels.data(), width * 4, first, last);
    for (int row = rows.first; row <= rows.last; ++row) {
        connection.converter->convertRow(&connection.scaledPixels[std::size_t(row) * width],
                                         reinterpret_cast<std::uint8_t*>(image->data) +
                                             std::size_t(row) * image->bytes_per_line,
                                         width);
    }
    return rows;
}

// Source rows per band: about bandBytes of scaled picture, so that the server starts copying soon
// after the frame begins, in a bounded number of requests (about forty at 3840 x 2160).
int sourceRowsPerBand() {
    constexpr std::int64_t bandBytes = 512 * 1024;
    const std::int64_t scaledBytes =
        std::int64_t{connection.fit.picture.width} * 4 * connection.fit.picture.height;
    return static_cast<int>(
        std::clamp<std::int64_t>(bandBytes * connection.height / std::max<std::int64_t>(scaledBytes, 1), 1,
                                 connection.height));
}

// A frame goes in bands from the top, each sent (flushed) as soon as it is scaled: the server
// copies one band while we scale the next, instead of starting only once the whole picture is
// scaled (at 3840 x 2160 the scaling takes 1.1 to 1.5 ms and the server's copy 3 to 3.5 ms; a key
// reached the screen 4.6 to 4.8 ms after the press instead of 4.9 to 5.6 on a quiet machine). The
// price: a frame reaches the window in several requests rather than one, all sent within a
// millisecond or two; a screen without vertical sync shows such a seam anyway. Neighbouring bands
// of a smooth fit share a row or two, scaled twice to the same values.
void presentScaledByClient(int firstRow, int lastRow) {
    const Image* page = detail::screenPage();
    if (page == nullptr || connection.scaled.image == nullptr) return;
    const int band = sourceRowsPerBand();
    for (int first = firstRow; first <= lastRow; first += band) {
        const int last = std::min(lastRow, first + band - 1);
        const RowSpan rows = scaleBand(*page, first, last);
        if (rows.first > rows.last) continue;
        putStagingRows(connection.scaled, connection.window, rows.first, rows.last,
                       connection.fit.picture.x, connection.fit.picture.y, connection.fit.picture.width);
        XFlush(connection.display);
    }
}

// Whole frames go each way in turn, timed until the server has them; the fastest of five each
// way decides. On a busy machine single frames take twice their time and more, and at 3840 x 2160
// on Xvfb the two ways are only a millisecond apart: three each way chose the slower in two of
// four runs here. Other frames go through the client, which scales from the page itself: the
// server's copy of the picture is only brought up to date by whole frames, and once it is chosen
// it composites only the rows it has just been sent. Until the client's image has been warmed
// (warmClientScaling) every frame goes to the server, whose copy therefore stays up to date.
void presentWhileTrying(int firstRow, int lastRow) {
    constexpr int framesEachWay = 5;
    if (!connection.clientWarm) {
        presentScaledByServer(firstRow, lastRow);
        return;
    }
    if (firstRow > 0 || lastRow < connection.height - 1) {
        presentScaledByClient(firstRow, lastRow);
        return;
    }
    const int way = connection.trials % 2;  // 0: the server, 1: the client
    const auto start = std::chrono::steady_clock::now();
    if (way == 0) {
        presentScaledByServer(firstRow, lastRow);
    } else {
        presentScaledByClient(firstRow, lastRow);
    }
    XSync(connection.display, False);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    connection.fastestMs[way] = std::min(connection.fastestMs[way], ms);
    if (++connection.trials < 2 * framesEachWay) return;
    if (connection.fastestMs[0] <= connection.fastestMs[1]) {
        tearDownClientScaling();
        connection.scaler = State::Scaler::server;
    } else {
        tearDownServerScaling();
        connection.scaler = State::Scaler::client;
    }
}

// The first frame through a fresh shared image costs 30 ms and more at 1920 x 1080 (100 ms and
// more at 4K): both processes touch each of its pages for the first time. Sent as an ordinary
// frame it would hold up the title or an early step, so the event thread sends the page that is
// on the screen once through it while nothing happens (the castle loading behind the title).
// Holding the display lock, it knows no frame is half drawn.
void warmClientScaling() {
    const Image* page = detail::screenPage();
    if (page == nullptr || page->width < connection.width || page->height < connection.height) return;
    presentScaledByClient(0, connection.height - 1);
    XSync(connection.display, False);
    connection.clientWarm = true;
}

bool clientWaitsForWarming() {
    return connection.scaling && connection.scaler == State::Scaler::trying && !connection.clientWarm;
}

}  // namespace

bool scaleToWindow(int width, int height) {
    tearDownScaling();
    connection.windowWidth = width;
    connection.windowHeight = height;
    connection.scaling = setUpScaling();
    if (!connection.scaling) tearDownScaling();
    return connection.scaling;
}

void stopScaling() {
    tearDownScaling();
    connection.scaling = false;
}

void presentScaled(int firstRow, int lastRow) {
    switch (connection.scaler) {
    case State::Scaler::server:
        presentScaledByServer(firstRow, lastRow);
        return;
    case State::Scaler::client:
        presentScaledByClient(firstRow, lastRow);
        return;
    case State::Scaler::trying:
        presentWhileTrying(firstRow, lastRow);
        return;
    }
}

int idleWorkDelayMs() {
    constexpr int quietMs = 100;
    return clientWaitsForWarming() ? quietMs : -1;
}

void doIdleWork() {
    if (clientWaitsForWarming()) warmClientScaling();
}

}  // namespace brask::x11
