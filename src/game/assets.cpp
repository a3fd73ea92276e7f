// The castle's pictures beside the executable: their paths and their loads.
#include "game/assets.h"

#include <cstdio>

#include "files/files.h"
#include "game/castle_layout.h"
#include "game/failure_notice.h"
#include "game/program_dir.h"

namespace brask {

namespace {

std::unique_ptr<Image> newPicture() { return createImage(layout::pictureWidth, layout::pictureHeight); }

}  // namespace

void explainUnlessMissing(const std::string& path) {
    const files::OpenProblem problem = files::whyCannotOpen(path);
    if (!problem.missing && !problem.reason.empty()) std::fprintf(stderr, "brask: %s: %s\n", path.c_str(), problem.reason.c_str());
}

std::string viewPicturePath(int x, int y, Direction facing) {
    return castlePath(layout::viewPictureName(x, y, facing));
}

// Tested in the order north, west, south, east, so the line names the first missing one. This runs
// before the screen opens, so printLine writes it to standard output, once; the failure notice adds
// the message box a windowed Windows program needs.
bool viewPicturesPresent(int x, int y) {
    for (Direction facing = 0; facing < 4; ++facing) {
        const std::string name = viewPicturePath(x, y, facing);
        if (!files::isReadableRegularFile(name)) {
            const std::string line = name + " not found!";
            printLine(line);
            explainUnlessMissing(name);
            showFailureNotice(line);
            return false;
        }
    }
    return true;
}

void loadViewImages(ViewImages& viewImages, int x, int y) {
    for (Direction facing = 0; facing < 4; ++facing) {
        auto image = newPicture();
        if (image) loadBitmap(viewPicturePath(x, y, facing), image.get());
        viewImages.images[x][y][facing] = std::move(image);
    }
}

std::unique_ptr<Image> loadGameOverImage() {
    auto image = newPicture();
    // A null target would mean the screen.
    if (image) loadBitmap(castlePath(layout::gameOverPictureName), image.get());
    return image;
}

// As a frame of its own: presented at its unlock, not at the display thread's next pass.
void showTitlePicture() {
    lockScreen();
    loadBitmap(castlePath(layout::titlePictureName), nullptr);
    unlockScreen(-1, -1);
}

}  // namespace brask
