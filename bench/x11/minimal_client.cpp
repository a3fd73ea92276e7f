// The floor of "exec to a picture on the screen": the least an Xlib program does to show a 640 x 480
// picture. Opens the display, makes a window centred on the screen, waits for it to be exposed,
// puts one picture of the colour given as its argument (0xRRGGBB in hex), and waits until its
// standard input closes.
//
//   x11_minimal_client RRGGBB
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const std::uint32_t colour = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 16)) : 0;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 1;
    const int screen = DefaultScreen(display);
    const int left = (DisplayWidth(display, screen) - 640) / 2;
    const int top = (DisplayHeight(display, screen) - 480) / 2;
    const ::Window window = XCreateSimpleWindow(display, RootWindow(display, screen), left, top, 640, 480, 0, 0, 0);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = left;
    hints.y = top;
    hints.width = 640;
    hints.height = 480;
    XSetWMNormalHints(display, window, &hints);
    XStoreName(display, window, "floor");
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    for (XEvent event; XNextEvent(display, &event) == 0 && event.type != Expose;) {
    }
    std::vector<std::uint32_t> pixels(640 * 480, colour);
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
                                 ZPixmap, 0, reinterpret_cast<char*>(pixels.data()), 640, 480, 32, 0);
    XPutImage(display, window, DefaultGC(display, screen), image, 0, 0, 0, 0, 640, 480);
    XSync(display, False);
    image->data = nullptr;
    XDestroyImage(image);
    char byte;
    while (read(0, &byte, 1) > 0) {
    }
    XCloseDisplay(display);
    return 0;
}
