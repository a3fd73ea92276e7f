// The castle's pictures: where each lies beside the executable, the test that they are there, and
// their loads into Images. Game's thread (the loads need the screen open).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "display/display.h"
#include "game/game.h"

namespace brask {

// view images by [x][y][facing]; only walkable cells are filled.
struct ViewImages {
    std::array<std::array<std::array<std::unique_ptr<Image>, 4>, gridHeight>, gridWidth> images;

    const Image* at(int x, int y, int facing) const { return images[x][y][facing].get(); }
};

// programDir + "/" + the view picture's name in the castle (castle_layout.h).
std::string viewPicturePath(int x, int y, Direction facing);

// The game's own lines say "not found!" of anything that does not open. When `path` is there all the
// same (no permission, a folder, a FIFO), the system's reason goes to standard error:
// "brask: /castle/img/1_1_n.bmp: Permission denied". Nothing for a missing file.
void explainUnlessMissing(const std::string& path);

// Tests that the four view pictures of a cell exist, north, west, south, east. On a missing one:
// the " not found!" line (standard output, or the screen when one is open, and standard error),
// the reason when the file is there, and false. Reads no picture.
bool viewPicturesPresent(int x, int y);
// Decodes the four view pictures of a cell, north, west, south, east, into new Images (a file
// that fails to decode leaves its Image as created). Needs the screen open.
void loadViewImages(ViewImages& viewImages, int x, int y);
std::unique_ptr<Image> loadGameOverImage();
void showTitlePicture();

}  // namespace brask
