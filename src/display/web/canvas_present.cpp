// The browser's window: the page's canvas with the id "screen". Each presented run of rows is put
// into the canvas's 2D context at once, so that the canvas holds exactly the last presented frame
// (a test reads it back with getImageData); the browser shows it when the game next yields.
// Scaling, centring and full screen are the page's (CSS and the Fullscreen API): the canvas itself
// stays 640 x 480. Everything runs on the page's one thread.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "display/picture_fit.h"
#include "display/platform.h"
#include "display/web/canvas_pixels.h"
#include "keyboard/web/key_events_web.h"

namespace brask {
namespace {

std::vector<std::uint8_t> canvasBytes;  // the frame in the canvas's byte order
int canvasWidth = 0;

// False when the page has no canvas with the id "screen" or it gives no 2D context.
EM_JS(int, openCanvas, (int width, int height), {
    const canvas = document.getElementById('screen');
    const context = canvas && canvas.getContext('2d', {alpha: false});
    if (!context) return 0;
    canvas.width = width;
    canvas.height = height;
    Module.braskCanvas = {context: context, image: context.createImageData(width, height)};
    return 1;
});

EM_JS(void, putCanvasRows, (const std::uint8_t* bytes, int width, int first, int last), {
    const canvas = Module.braskCanvas;
    const rowBytes = width * 4;
    canvas.image.data.set(HEAPU8.subarray(bytes + first * rowBytes, bytes + (last + 1) * rowBytes),
                          first * rowBytes);
    canvas.context.putImageData(canvas.image, 0, 0, 0, first, width, last - first + 1);
    // Frames presented so far, for the page's tests and benchmarks: a key the game answers with
    // the same pixels is still answered.
    Module.braskPresents = (Module.braskPresents || 0) + 1;
    if (Module.braskPresents === 1) Module.braskFirstPresentAt = performance.now();
});

EM_JS(void, hideCanvasPointer, (), { document.getElementById('screen').style.cursor = 'none'; });

}  // namespace

namespace detail {

bool platformOpen(int width, int height, bool, const std::string&, std::string& whyNot) {
    // Full screen needs a gesture in a browser: the page offers it (a button, Alt+Enter).
    if (openCanvas(width, height) == 0) {
        whyNot = "the page has no canvas with the id \"screen\"";
        return false;
    }
    canvasWidth = width;
    canvasBytes.assign(static_cast<std::size_t>(width) * height * 4, 0);
    static bool listening = false;
    if (!listening) {
        webkeys::listenToKeys();
        listening = true;
    }
    return true;
}

void platformPresent(int firstRow, int lastRow) {
    const Image* page = screenPage();
    if (page == nullptr || canvasWidth == 0) return;
    web::toCanvasRows(*page, firstRow, lastRow, canvasBytes.data());
    putCanvasRows(canvasBytes.data(), canvasWidth, firstRow, lastRow);
}

void platformHidePointer() { hideCanvasPointer(); }

void platformClose() { canvasWidth = 0; }

}  // namespace detail
}  // namespace brask

// For the page: where a picture of pictureWidth x pictureHeight goes in an area of areaWidth x
// areaHeight device pixels, by the desktop's full-screen rule. Writes x, y, width, height and
// smooth (0 or 1) to `out`, five ints the page owns.
extern "C" EMSCRIPTEN_KEEPALIVE void brask_web_fit(int pictureWidth, int pictureHeight, int areaWidth,
                                                   int areaHeight, int* out) {
    const brask::PictureFit fit = brask::fitPicture(pictureWidth, pictureHeight, areaWidth, areaHeight);
    out[0] = fit.picture.x;
    out[1] = fit.picture.y;
    out[2] = fit.picture.width;
    out[3] = fit.picture.height;
    out[4] = fit.smooth ? 1 : 0;
}
