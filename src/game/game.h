// Game: the game data file, the maze and the player, the scene and its event spots, the asset
// files and the title / play / game-over cycle. Everything here runs on the game's one thread.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "files/files.h"
#include "keyboard/keyboard.h"

namespace brask {

// ---- shared types ---------------------------------------------------------------------------

inline constexpr int gridWidth = 6;
inline constexpr int gridHeight = 8;
inline constexpr int eventSlots = 51;

// 0 north, 1 west, 2 south, 3 east: a left turn adds 1, a right turn subtracts 1, modulo 4.
using Direction = std::int32_t;

struct GridPos {
    int x = 0;
    int y = 0;
};

// grid values by [y][x]; non-zero marks a walkable cell.
struct MazeGrid {
    std::array<std::array<std::int32_t, gridWidth>, gridHeight> cells{};

    std::int32_t at(int x, int y) const { return cells[y][x]; }
    void set(int x, int y, std::int32_t v) { cells[y][x] = v; }
};

// The player's cell and facing. As read from the file the values are not range-checked.
struct PlayerState {
    std::int32_t x = 0;
    std::int32_t y = 0;
    Direction facing = 0;
};

struct EventRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;
    Direction facing = 0;
    std::string trigger;  // key text that fires the spot, "_" for every frame; without its "%"
    std::string text;     // the message, lines separated by "^"
    bool fatal = false;   // the trigger was written with the suffix "%"
    std::string sound;    // base name of an Ogg file in sfx/, or "-" for none
};

struct EventTable {
    std::array<EventRecord, eventSlots> slots{};
    int count = 0;  // slots filled from the file, 0..51
};

struct GameData {
    MazeGrid grid;
    PlayerState start;
    EventTable events;
};

// ---- the game data file -----------------------------------------------------------------------

inline constexpr std::size_t numberFieldLimit = 67;
inline constexpr std::size_t textFieldLimit = 4096;
// readLine keeps at most this many bytes of a line and passes over the rest: the text panel shows
// ten lines of 80 characters, and no field keeps more than textFieldLimit.
inline constexpr std::size_t lineLimit = 4096;

// One forward pass over game.txt, with at most one held-back character. The bytes come in chunks
// of a fixed size, from the file or from bytes in memory alike, so a file of any length costs the
// chunk, the kept fields and nothing more. Never reports a format error: missing or malformed values
// read as 0 or empty.
class GameFileReader {
public:
    static constexpr std::size_t defaultChunkBytes = 64 * 1024;

    // `chunkBytes` (at least 1) is how many bytes are taken from the source at a time.
    explicit GameFileReader(std::size_t chunkBytes = defaultChunkBytes);
    GameFileReader(const GameFileReader&) = delete;
    GameFileReader& operator=(const GameFileReader&) = delete;

    // Opens a regular file (files.h): false for anything that cannot be opened, a directory or a
    // FIFO included.
    bool open(const std::string& path);
    // Reads `bytes` instead of a file (tests and tools), through the same chunks.
    void openBytes(std::string bytes);
    void close();

    std::int32_t readIntField();
    std::string readTextField();
    // The rest of the current line: its first lineLimit bytes, without the LF and a CR before it.
    std::string readLine();
    bool atEnd();
    // The 1-based number of the line that holds the next byte to be read (LFs consumed + 1).
    int line() const { return line_; }

private:
    bool refill();  // false at the end of the source
    int nextChar();  // the held-back character or the next byte; -1 at the end
    int nextNonBlank();
    void holdBack(int c);
    void countLineEnd();
    std::string readField(std::size_t limit, bool numberField);
    void finishField(int current);

    files::TextFile file_;
    bool fromFile_ = false;
    std::string bytes_;  // the source of openBytes
    std::size_t bytesTaken_ = 0;
    std::vector<std::uint8_t> chunk_;
    std::size_t chunkPos_ = 0;
    std::size_t chunkEnd_ = 0;
    int held_ = -1;
    int line_ = 1;
};

// The number rules applied to a number field's characters.
std::int32_t convertIntField(std::string_view field);

// Called for every walkable cell right after its value is read. Returning false stops the read
// (a missing view picture ends the program).
using WalkableCellHandler = std::function<bool(int x, int y)>;

// Returns false when onWalkableCell stopped the read.
bool readMazeGrid(GameFileReader& reader, MazeGrid& grid, const WalkableCellHandler& onWalkableCell);
PlayerState readStart(GameFileReader& reader);
void readEventTable(GameFileReader& reader, EventTable& events);

// ---- maze and movement ------------------------------------------------------------------------

// True when (x, y) lies inside the grid and its value is not 0.
bool isWalkable(const MazeGrid& grid, int x, int y);

// Applies a cursor key string to the player. Returns true when the player stepped or turned.
bool applyMoveKey(PlayerState& player, const MazeGrid& grid, std::string_view key);

// True when the player's cell and facing have a view picture: inside the grid, walkable, facing
// 0..3.
bool isShowablePosition(const MazeGrid& grid, const PlayerState& player);

// ---- asset files ------------------------------------------------------------------------------

// view images by [x][y][facing]; only walkable cells are filled.
struct ViewImages {
    std::array<std::array<std::array<std::unique_ptr<Image>, 4>, gridHeight>, gridWidth> images;

    const Image* at(int x, int y, int facing) const { return images[x][y][facing].get(); }
};

// The running executable's path, absolute, symbolic links resolved, of any length; empty when it
// cannot be found.
std::string executablePath();

// The directory of the running executable, without a trailing "/"; empty when it cannot be
// found, so that every name then starts at the root directory.
std::string programDir();

// The folder the castle is read from (game.txt, img/, sfx/), without a trailing separator: the one
// chooseCastleDir named, else programDir().
std::string castleDir();
// Names the castle's folder for the rest of the run (`brask DIR`); empty goes back to programDir().
// Called before runGame.
void chooseCastleDir(std::string dir);

// A line that ends the program at start-up ("Can't locate game file!", a missing picture, no
// window), shown where the player will see it: a windowed Windows program has no console, so there
// it also comes in a message box, which waits to be dismissed. Nothing more on Linux or in a console
// program, where the line has gone to the terminal already. Platform code; game's thread.
void showFailureNotice(const std::string& line);

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that nothing the
// program opens later (the X connection, a castle file) takes one of those numbers and receives
// what is written to standard output or error. Nothing to do on Windows, whose window and files
// are not numbered with the C streams. Call first thing in main, before any thread starts.
void openClosedStandardStreams();

std::string_view facingLetter(Direction facing);

// castleDir + "/img/" + y + "_" + x + "_" + letter + ".bmp"
std::string viewPicturePath(int x, int y, Direction facing);

// Tests that the four view pictures of a cell exist, north, west, south, east. On a missing one:
// the " not found!" line, once (printLine, and the failure notice), and false. Reads no picture.
bool viewPicturesPresent(int x, int y);
// Decodes the four view pictures of a cell, north, west, south, east, into new Images (a file
// that fails to decode leaves its Image as created). Needs the screen open.
void loadViewImages(ViewImages& viewImages, int x, int y);
std::unique_ptr<Image> loadGameOverImage();
void showTitlePicture();

// ---- scene and events ---------------------------------------------------------------------------

inline constexpr std::string_view welcomeMessage =
    "Welcome to Castle Brask. Use the cursor keys to walk around. Find the exit!";

inline constexpr Colour wallBoxColour = 0x80000000;
inline constexpr Colour floorBoxColour = 0x800000FF;
inline constexpr Colour playerBoxColour = 0x8CFFFF00;
inline constexpr Colour panelColour = 0xC8000000;
inline constexpr Colour textColour = 0xFFFFFFFF;
inline constexpr int panelTop = 400;
inline constexpr int textLeft = 5;
inline constexpr int textTop = 405;
inline constexpr int lineHeight = 8;

// Draws one frame (the caller holds the screen lock). Returns true when the matched event is
// fatal; the screen then stays locked for the game-over picture.
bool drawScene(const PlayerState& player, std::string_view key, const GameData& gameData,
               const ViewImages& viewImages);
void drawMinimap(const PlayerState& player, const MazeGrid& grid);
// Index of the first matching slot, or -1.
int matchEvent(const PlayerState& player, std::string_view key, const EventTable& events);
void drawEventText(std::string_view text);
std::string eventSoundName(const EventRecord& slot);
// A sound name that stays inside sfx/: not empty, not "..", no "/" or "\\" (the Windows separator).
bool isSafeSoundName(std::string_view name);

// ---- game flow ----------------------------------------------------------------------------------

bool isQuitKey(std::string_view key);

// Runs the whole program: start-up, then the title / play / game-over cycle until a quit key.
// Returns the exit status: 0 after a quit key, 1 when start-up failed.
int runGame();

}  // namespace brask
