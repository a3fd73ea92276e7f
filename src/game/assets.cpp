// The castle's files: its folder (beside the executable unless another is named), the picture names
// and the picture loads.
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

namespace {

std::string& chosenCastleDir() {
    static std::string dir;
    return dir;
}

}  // namespace

std::string castleDir() { return chosenCastleDir().empty() ? programDir() : chosenCastleDir(); }

void chooseCastleDir(std::string dir) { chosenCastleDir() = std::move(dir); }

std::string_view facingLetter(Direction facing) {
    return layout::isFacing(facing) ? layout::facingLetters[facing] : std::string_view();
}

std::string viewPicturePath(int x, int y, Direction facing) {
    return castleDir() + "/" + layout::viewPictureName(x, y, facing);
}

// Tested in the order north, west, south, east, so the line names the first missing one. This runs
// before the screen opens, so printLine writes to standard output: one line in a terminal, and the
// failure notice adds the message box a windowed Windows program needs.
bool viewPicturesPresent(int x, int y) {
    for (Direction facing = 0; facing < 4; ++facing) {
        const std::string name = viewPicturePath(x, y, facing);
        if (!files::isReadableRegularFile(name)) {
            const std::string line = name + " not found!";
            printLine(line);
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
    if (image) loadBitmap(castleDir() + "/" + std::string(layout::gameOverPictureName), image.get());
    return image;
}

// As a frame of its own: presented at its unlock, not at the display thread's next pass.
void showTitlePicture() {
    lockScreen();
    loadBitmap(castleDir() + "/" + std::string(layout::titlePictureName), nullptr);
    unlockScreen(-1, -1);
}

}  // namespace brask
