// brask-tool paint GAME.TXT IMGDIR: draws a castle's pictures from its grid, so that a new castle
// can be walked before its artist has painted it: a view for every walkable cell and facing, the
// title picture and the game-over picture. paint.txt beside game.txt, if there is one, asks for
// doors, windows and the like on particular walls.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/files.h"
#include "game/castle_layout.h"
#include "game/game_file.h"
#include "game/maze.h"
#include "tools/commands.h"
#include "tools/paint/paint.h"

namespace brask::tool {

namespace {

namespace fs = std::filesystem;

constexpr const char* marksFileName = "paint.txt";
constexpr std::size_t marksFileLimit = 1u << 20;  // a line per wall is a few kilobytes at most

paint::Marks readMarksBeside(const fs::path& gameFile, const MazeGrid& grid) {
    const fs::path path = gameFile.parent_path() / marksFileName;
    std::string text;
    if (files::readWholeFile(path.string(), marksFileLimit, text) != files::ReadResult::ok) return {};
    std::vector<paint::MarkProblem> problems;
    paint::Marks marks = paint::readMarks(text, grid, problems);
    for (const auto& problem : problems) {
        std::fprintf(stderr, "%s:%d: warning: %s\n", path.string().c_str(), problem.line, problem.message.c_str());
    }
    return marks;
}

bool writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int runPaint(const Args& args) {
    if (args.size() != 2) {
        const auto fileName = [](std::string_view name) { return fs::path(name).filename().string(); };
        std::fprintf(stderr,
                     "usage: brask-tool paint GAME.TXT IMGDIR\n"
                     "  draws every view picture of the castle's walkable cells, the title picture\n"
                     "  (%s) and the game-over picture (%s) into IMGDIR; the marks\n"
                     "  listed in %s beside GAME.TXT are drawn on their walls\n",
                     fileName(layout::titlePictureName).c_str(), fileName(layout::gameOverPictureName).c_str(),
                     marksFileName);
        return 2;
    }
    GameData data;
    if (!readGameFile(args[0], data)) {
        std::puts("Can't locate game file!");
        return 1;
    }
    const paint::Marks marks = readMarksBeside(args[0], data.grid);
    const fs::path dir = args[1];
    std::error_code error;
    fs::create_directories(dir, error);

    int written = 0;
    // The layout's names say where a picture lies in the castle; IMGDIR stands for its img/.
    auto save = [&](std::string_view layoutName, const paint::Canvas& canvas) {
        const fs::path path = dir / fs::path(layoutName).filename();
        if (!writeFile(path, paint::encodeBmpRle8(canvas))) {
            std::fprintf(stderr, "brask-tool: cannot write %s\n", path.string().c_str());
            return false;
        }
        ++written;
        return true;
    };
    for (int y = 0; y < gridHeight; ++y) {
        for (int x = 0; x < gridWidth; ++x) {
            if (!isWalkable(data.grid, x, y)) continue;
            for (Direction facing = 0; facing < 4; ++facing) {
                paint::Canvas canvas;
                paint::drawView(canvas, data.grid, marks, x, y, facing);
                if (!save(layout::viewPictureName(x, y, facing), canvas)) return 1;
            }
        }
    }
    paint::Canvas title;
    paint::drawTitle(title, data.grid, data.start);
    paint::Canvas gameOver;
    paint::drawGameOver(gameOver);
    if (!save(layout::titlePictureName, title) || !save(layout::gameOverPictureName, gameOver)) return 1;
    std::printf("%d pictures written to %s\n", written, dir.string().c_str());
    return 0;
}

}  // namespace brask::tool
