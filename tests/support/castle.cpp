/*
 * Builds a castle folder piece by piece, each function writing its own part (the grid text,
 * flat-coloured pictures, the program and its tune), so a test calls just those it needs, in the
 * order it likes.
 */
#include "tests/support/castle.h"

#include "game/castle_layout.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/files.h"

namespace brask::test {

std::string oneCellGameText(std::string_view events, std::string_view start) {
    std::string game;
    // The 1 stands in the third column as plain text, so a change of oneCellColumn must be made
    // here too.
    for (int y = 0; y < 8; ++y) game += y == oneCellRow ? "0,0,1,0,0,0\n" : "0,0,0,0,0,0\n";
    return game + std::string(start) + "\n" + std::string(events);
}

void writeSolidPicture(const std::filesystem::path& castle, std::string_view name, std::uint32_t colour) {
    writeFile(castle / name, solidBmp24(layout::pictureWidth, layout::pictureHeight, colour));
}

void writeViews(const std::filesystem::path& castle, int column, int row, const std::array<std::uint32_t, 4>& colours) {
    for (int facing = 0; facing < 4; ++facing) {
        // The index into `colours` is the facing number itself.
        writeSolidPicture(castle, layout::viewPictureName(column, row, facing), colours[facing]);
    }
}

std::filesystem::path installGame(const std::filesystem::path& castle, const std::filesystem::path& game,
                                  const std::filesystem::path& tune) {
    const std::filesystem::path program = castle / "brask";
    std::filesystem::create_directories(castle);
    std::filesystem::copy_file(game, program, std::filesystem::copy_options::overwrite_existing);
    // An empty path means no tune, and the castle then gets no music file from here.
    if (!tune.empty()) {
        const std::filesystem::path music = castle / layout::musicName;
        std::filesystem::create_directories(music.parent_path());
        std::filesystem::copy_file(tune, music, std::filesystem::copy_options::overwrite_existing);
    }
    return program;
}

}  // namespace brask::test
