// The program's spine: start-up, then title, play and game over without end.
#include "audio.h"
#include "game.h"

namespace brask {

namespace {

constexpr int screenWidth = 640;
constexpr int screenHeight = 480;

struct LoadedGame {
    GameData data;
    ViewImages views;
    std::unique_ptr<Image> gameOver;
    ChannelHandle music = 0;
};

// Start-up steps 3 to 11; false when the program must end (no window, a missing view picture).
bool startUp(GameFileReader& reader, LoadedGame& game) {
    // Without a window no key could ever arrive and the title would wait for ever.
    if (openScreen(screenWidth, screenHeight, 32, 2, fullScreen | alphaPrimitives, 0) != 0) {
        showFailureNotice("Can't open the game window!");
        return false;
    }
    hideMouseCursor();
    initAudio();
    game.music = loadMusic(programDir() + "/sfx/tombreel.mo3");
    game.gameOver = loadGameOverImage();
    const bool complete = readMazeGrid(reader, game.data.grid,
                                       [&game](int x, int y) { return loadViewImages(game.views, x, y); });
    if (!complete) return false;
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

bool isQuitKey(std::string_view key) { return key == "\x1b" || key == "\xff" "h"; }

int runGame() {
    GameFileReader reader;
    if (!reader.open(programDir() + "/game.txt")) {
        printLine("Can't locate game file!");
        showFailureNotice("Can't locate game file!");
        return 1;
    }
    LoadedGame game;
    if (!startUp(reader, game)) {
        shutdownAudio();
        return 1;
    }
    playChannel(game.music);

    for (;;) {
        showTitlePicture();
        waitKey();
        if (play(game) == PlayEnd::quit) break;
        // The fatal frame and the game-over picture become visible together.
        putImage(0, 0, game.gameOver.get(), PutMode::transparent);
        unlockScreen(-1, -1);
        waitKey();
    }
    shutdownAudio();
    return 0;
}

}  // namespace brask
