// The program's spine: start-up, then title, play and game over without end.
#include "game/game_flow.h"

#include "audio/audio.h"
#include "display/display.h"
#include "game/assets.h"
#include "game/castle_layout.h"
#include "game/failure_notice.h"
#include "game/game_file.h"
#include "game/maze.h"
#include "game/program_dir.h"
#include "game/scene.h"
#include "keyboard/keyboard.h"

namespace brask {

namespace {

// The screen shows one picture at a time, whole.
constexpr int screenWidth = layout::pictureWidth;
constexpr int screenHeight = layout::pictureHeight;

// Everything the game holds for its whole run. It lives in runGame and is released when runGame
// returns, so that nothing of the game's own is left on the heap at exit: LeakSanitizer then has
// only the system libraries' own tables to account for (Xlib's, SDL's, the dynamic loader's).
struct LoadedGame {
    GameData data;
    ViewImages views;
    std::unique_ptr<Image> gameOver;
    ChannelHandle music = 0;
};

// The grid, and every view picture's existence in the grid's order, before any window: a castle
// with a missing picture ends with its line, nothing decoded and no window flashing up.
bool readGridFindingEveryPicture(GameFileReader& reader, MazeGrid& grid) {
    return readMazeGrid(reader, grid, [](int x, int y) { return viewPicturesPresent(x, y); });
}

void loadEveryViewPicture(const MazeGrid& grid, ViewImages& views) {
    for (int y = 0; y < gridHeight; ++y) {
        for (int x = 0; x < gridWidth; ++x) {
            if (isWalkable(grid, x, y)) loadViewImages(views, x, y);
        }
    }
}

// The title goes up as soon as the screen is open and stays while the audio starts and the
// pictures decode, which is most of the start-up. Keys pressed meanwhile wait in the key queue
// until the title loop takes them. False when there is no window.
bool startUp(GameFileReader& reader, LoadedGame& game) {
    // Without a window no key could ever arrive and the title would wait for ever.
    if (openScreen(screenWidth, screenHeight, 32, 2, fullScreen | alphaPrimitives, 0) != 0) {
        showFailureNotice("Can't open the game window!");
        return false;
    }
    hideMouseCursor();
    showTitlePicture();
    describeScreen(titleWords);
    initAudio();
    startGamepads();
    game.music = loadMusic(castlePath(layout::musicName));
    game.gameOver = loadGameOverImage();
    loadEveryViewPicture(game.data.grid, game.views);
    game.data.start = readStart(reader);
    readEventTable(reader, game.data.events);
    reader.close();
    return true;
}

enum class PlayEnd { fatalEvent, quit };

// The main loop. On a fatal event the screen is left locked with the fatal frame drawn.
PlayEnd play(const LoadedGame& game) {
    PlayerState player = game.data.start;
    bool redraw = true;
    for (;;) {
        const KeyString key = pollKey();
        if (applyMoveKey(player, game.data.grid, key)) redraw = true;
        if (!key.empty()) redraw = true;
        if (redraw) {
            lockScreen();
            if (drawScene(player, key, game.data, game.views)) return PlayEnd::fatalEvent;
            redraw = false;
            unlockScreen(-1, -1);
        }
        sleepMs(10);
        if (isQuitKey(key)) return PlayEnd::quit;
    }
}

}  // namespace

bool isQuitKey(std::string_view key) { return key == "\x1b" || key == KeyString{extendedKeyPrefix, 'h'}; }

int runGame() {
    GameFileReader reader;
    if (!reader.open(castlePath(layout::gameFileName))) {
        printLine("Can't locate game file!");
        explainUnlessMissing(castlePath(layout::gameFileName));
        showFailureNotice("Can't locate game file!");
        return 1;
    }
    LoadedGame game;
    if (!readGridFindingEveryPicture(reader, game.data.grid)) return 1;
    if (!startUp(reader, game)) {
        stopGamepads();
        shutdownAudio();
        return 1;
    }
    playChannel(game.music);

    // The title is on the screen already from the start-up.
    for (;;) {
        waitKey();
        if (play(game) == PlayEnd::quit) break;
        // The fatal frame and the game-over picture become visible together.
        putImage(0, 0, game.gameOver.get(), PutMode::transparent);
        unlockScreen(-1, -1);
        describeScreen(gameOverWords);
        waitKey();
        showTitlePicture();
        describeScreen(titleWords);
    }
    stopGamepads();
    shutdownAudio();
    closeScreen();  // gone for the player now, before the pictures are freed
    return 0;
}

}  // namespace brask
