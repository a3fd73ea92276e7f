// The files beside the executable: the directory, the picture names and the picture loads.
#include <cstdio>
#include <filesystem>

#include "game/castle_layout.h"
#include "game/game.h"

namespace brask {

std::string programDir() {
    const std::string path = executablePath();
    // The system's own separator: "\\" in a Windows module name, "/" elsewhere.
    const std::size_t slash = path.rfind(static_cast<char>(std::filesystem::path::preferred_separator));
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string_view facingLetter(Direction facing) {
    return layout::isFacing(facing) ? layout::facingLetters[facing] : std::string_view();
}

std::string viewPicturePath(int x, int y, Direction facing) {
    return programDir() + "/" + layout::viewPictureName(x, y, facing);
}

// Tested in the order north, west, south, east, so the line names the first missing one. This runs
// before the screen opens, so printLine writes to standard output; the copy on standard error is
// kept for whoever reads the line there.
bool viewPicturesPresent(int x, int y) {
    for (Direction facing = 0; facing < 4; ++facing) {
        const std::string name = viewPicturePath(x, y, facing);
        if (!files::isReadableRegularFile(name)) {
            const std::string line = name + " not found!";
            printLine(line);
            std::fprintf(stderr, "%s\n", line.c_str());
            showFailureNotice(line);
            return false;
        }
    }
    return true;
}

void loadViewImages(ViewImages& viewImages, int x, int y) {
    for (Direction facing = 0; facing < 4; ++facing) {
        auto image = createImage(640, 480);
        if (image) loadBitmap(viewPicturePath(x, y, facing), image.get());
        viewImages.images[x][y][facing] = std::move(image);
    }
}

std::unique_ptr<Image> loadGameOverImage() {
    auto image = createImage(640, 480);
    // A null target would mean the screen.
    if (image) loadBitmap(programDir() + "/" + std::string(layout::gameOverPictureName), image.get());
    return image;
}

// As a frame of its own: presented at its unlock, not at the display thread's next pass.
void showTitlePicture() {
    lockScreen();
    loadBitmap(programDir() + "/" + std::string(layout::titlePictureName), nullptr);
    unlockScreen(-1, -1);
}

}  // namespace brask
