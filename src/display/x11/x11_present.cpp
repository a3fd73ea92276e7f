// Staging images and the copy of changed rows to the server: MIT-SHM where the server shares
// memory with us, XPutImage otherwise. Display lock held throughout.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "display/platform.h"
#include "display/x11/x11_state.h"

namespace brask::x11 {
namespace {

int hostByteOrder() { return std::endian::native == std::endian::little ? LSBFirst : MSBFirst; }

// Shared memory saves a copy through the socket. It is missing on remote displays or when the
// server was started without it; attaching is then refused with an X error, caught here, and the
// caller falls back to a plain image.
XImage* createSharedImage(XShmSegmentInfo& shm, int width, int height) {
    if (!XShmQueryExtension(connection.display) || ImageByteOrder(connection.display) != hostByteOrder())
        return nullptr;
    XImage* image = XShmCreateImage(connection.display, connection.visual,
                                    static_cast<unsigned>(connection.depth), ZPixmap, nullptr, &shm,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image == nullptr) return nullptr;
    shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height,
                       IPC_CREAT | 0600);
    if (shm.shmid < 0) {
        XDestroyImage(image);
        return nullptr;
    }
    void* address = shmat(shm.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(shm.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return nullptr;
    }
    shm.shmaddr = image->data = static_cast<char*>(address);
    shm.readOnly = False;
    bool attached;
    {
        ErrorTrap trap(connection.display);
        attached = XShmAttach(connection.display, &shm) != 0 && !trap.failed();
    }
    // Marked for removal now, so the segment goes away with the last detach however we end.
    shmctl(shm.shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(address);
        image->data = nullptr;
        XDestroyImage(image);
        return nullptr;
    }
    return image;
}

XImage* createPlainImage(int width, int height) {
    XImage* image = XCreateImage(connection.display, connection.visual,
                                 static_cast<unsigned>(connection.depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (image == nullptr) return nullptr;
    image->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(image->bytes_per_line),
                                                 static_cast<std::size_t>(image->height)));
    if (image->data == nullptr) {
        XDestroyImage(image);
        return nullptr;
    }
    image->byte_order = hostByteOrder();  // rows are written in host order; Xlib swaps if needed
    return image;
}

}  // namespace

bool createStagingImage(StagingImage& staging, int width, int height) {
    staging.image = createSharedImage(staging.shm, width, height);
    staging.shared = staging.image != nullptr;
    if (staging.image == nullptr) staging.image = createPlainImage(width, height);
    return staging.image != nullptr;
}

void destroyStagingImage(StagingImage& staging) {
    if (staging.image == nullptr) return;
    if (staging.shared) {
        XShmDetach(connection.display, &staging.shm);
        XSync(connection.display, False);
        shmdt(staging.shm.shmaddr);
        staging.image->data = nullptr;
    }
    XDestroyImage(staging.image);
    staging = StagingImage{};
}

void putStagingRows(const StagingImage& staging, Drawable drawable, int firstRow, int lastRow,
                    int left, int top, int columns) {
    const auto count = static_cast<unsigned>(lastRow - firstRow + 1);
    if (staging.shared) {
        XShmPutImage(connection.display, drawable, connection.gc, staging.image, 0, firstRow, left,
                     top + firstRow, static_cast<unsigned>(columns), count, False);
    } else {
        XPutImage(connection.display, drawable, connection.gc, staging.image, 0, firstRow, left,
                  top + firstRow, static_cast<unsigned>(columns), count);
    }
}

void stageRows(int firstRow, int lastRow) {
    const Image* page = detail::screenPage();
    XImage* image = connection.staging.image;
    for (int y = firstRow; y <= lastRow; ++y) {
        auto* target = reinterpret_cast<std::uint8_t*>(image->data) +
                       static_cast<std::size_t>(y) * image->bytes_per_line;
        connection.converter->convertRow(page->row(y), target, connection.width);
    }
}

void wakeIfEventsQueued() {
    if (XEventsQueued(connection.display, QueuedAlready) > 0) wakeEventThread();
}

}  // namespace brask::x11

namespace brask::detail {

using x11::connection;

void platformPresent(int firstRow, int lastRow) {
    const Image* page = screenPage();
    if (connection.display == nullptr || connection.window == 0 || connection.staging.image == nullptr ||
        page == nullptr)
        return;
    if (page->width < connection.width) return;
    firstRow = std::max(firstRow, 0);
    lastRow = std::min({lastRow, connection.height - 1, page->height - 1});
    if (firstRow > lastRow) return;
    if (connection.scaling) {
        x11::presentScaled(firstRow, lastRow);
    } else {
        x11::stageRows(firstRow, lastRow);
        x11::putStagingRows(connection.staging, connection.window, firstRow, lastRow, 0, 0,
                            connection.width);
    }
    // The server must have read the shared rows before they are written again, and another client
    // reading the window right after the frame must see it.
    XSync(connection.display, False);
    x11::wakeIfEventsQueued();
}

}  // namespace brask::detail
