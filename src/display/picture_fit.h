// Where the 640 x 480 picture goes on a monitor in full screen, and which monitor that is.
// Platform-neutral: plain values in, plain values out; any thread may call these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace brask {

// A rectangle in pixels: its top-left corner and its size (width and height, not corners).
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The picture's place on the monitor, relative to the monitor's top-left corner; everything
// outside it is a black bar. factor is the whole scale (each picture pixel a factor x factor
// square) and 0 when smooth: the picture is fitted to the monitor's height with its own aspect
// kept and filtered.
struct PictureFit {
    PixelRect picture;
    int factor = 1;
    bool smooth = false;
};

// Crisp by default: the largest whole factor that fits (at least 1). When that would leave more
// than a third of the monitor's height empty, the picture is fitted to the height (or to the
// width, on a monitor narrower than the aspect) and filtered instead. A picture larger than the
// monitor is shrunk the same smooth way. Sizes in pixels; non-positive sizes give an empty fit.
PictureFit fitPicture(int pictureWidth, int pictureHeight, int monitorWidth, int monitorHeight);

// The monitor the window is on: the one that holds most of the window's area; when the window
// touches none (not shown yet, or off every monitor), the first. 0 for an empty list.
std::size_t chooseMonitor(std::span<const PixelRect> monitors, const PixelRect& window);

// The rows of the scaled picture, counted from its top, that source rows first..last (inclusive)
// reach under fit. Smooth fits reach a little further, as the filter mixes neighbouring rows.
struct RowSpan {
    int first = 0;
    int last = -1;  // last < first: nothing
};
RowSpan scaledRows(const PictureFit& fit, int pictureHeight, int first, int last);

// Client-side scaling, for a window system that cannot scale. source: pictureWidth x
// pictureHeight pixels 0x??RRGGBB, sourcePitch bytes a row. target: the scaled picture's top-left
// pixel, fit.picture.width x fit.picture.height pixels, targetPitch bytes a row; the bars are not
// touched. Rewrites exactly the target rows scaledRows gives for source rows first..last. Target
// pixels get alpha 0. Allocates nothing; the caller owns both buffers.
void scalePictureRows(const std::uint32_t* source, int sourcePitch, int pictureWidth,
                      int pictureHeight, const PictureFit& fit, std::uint32_t* target,
                      int targetPitch, int first, int last);

namespace detail {
// Whole factors, as scalePictureRows does them: the rule, and the same in streaming stores where
// it applies (factors 2 to 4, a target and pitch on 16 bytes; false elsewhere, nothing written).
// Source rows first..last, already clipped to the picture. Tests hold the second to the first.
void scaleRowsByFactorRule(const std::uint32_t* source, int sourcePitch, int pictureWidth,
                           int factor, std::uint32_t* target, int targetPitch, int first, int last);
bool scaleRowsByFactorStreaming(const std::uint32_t* source, int sourcePitch, int pictureWidth,
                                int factor, std::uint32_t* target, int targetPitch, int first,
                                int last);
}  // namespace detail

}  // namespace brask
