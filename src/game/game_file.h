// The game data file, game.txt: a flat sequence of fields and lines whose meaning comes only from
// the order in which the game reads them. The game reads it in pieces (the grid before the window
// opens, the rest after); the tools and the fuzz entry read it whole with readGameFile or
// readGameData, through the same pieces. Nothing here reports a format error: missing or malformed
// values read as 0 or empty. Each reader belongs to one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "game/game.h"

namespace brask {

inline constexpr std::size_t numberFieldLimit = 67;
inline constexpr std::size_t textFieldLimit = 4096;
// readLine keeps at most this many bytes of a line and passes over the rest: the text panel shows
// ten lines of 80 characters, and no field keeps more than textFieldLimit.
inline constexpr std::size_t lineLimit = 4096;

// One forward pass over game.txt, with at most one held-back character. The bytes come in chunks
// of a fixed size, from the file or from bytes in memory alike, so a file of any length costs the
// chunk, the kept fields and nothing more.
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

// The facing an event record's facing field gives: its letter (castle_layout.h) in either case,
// with spaces around it; none for anything else, which leaves the record's facing as it was.
std::optional<Direction> facingOfField(std::string_view field);

// Where the values of game.txt stand, for messages that point at a line (brask-tool check). Lines
// are 1-based: the line that holds the first byte of the value's read.
struct EventRecordSource {
    int separatorLine = 0;   // the record's first line, whose text is dropped
    int fieldLine = 0;       // the line of its y, x, facing, trigger and sound fields
    std::string facingText;  // the facing field as written
    bool blank = false;      // every line of the record empty: what empty lines at the end give
};

struct GameFileSource {
    std::array<std::array<int, gridWidth>, gridHeight> cellLines{};  // by [y][x]
    int startLine = 0;
    // Every record of the file, in order: those past the 51st, which have no slot, too.
    std::vector<EventRecordSource> records;
};

// Called for every walkable cell right after its value is read. Returning false stops the read
// (a missing view picture ends the program).
using WalkableCellHandler = std::function<bool(int x, int y)>;

// The three pieces of the file, in the order the game reads them. With a `source`, each also notes
// where its values stand; readEventTable then reads on to the end of the file, noting the records
// that have no slot, where without one it stops after the 51st record.

// Returns false when onWalkableCell stopped the read.
bool readMazeGrid(GameFileReader& reader, MazeGrid& grid, const WalkableCellHandler& onWalkableCell,
                  GameFileSource* source = nullptr);
PlayerState readStart(GameFileReader& reader, GameFileSource* source = nullptr);
void readEventTable(GameFileReader& reader, EventTable& events, GameFileSource* source = nullptr);

// The whole file from `reader`: grid, start and event table, as the game reads them. Returns false
// when onWalkableCell stopped the read (the rest then unread).
bool readGameData(GameFileReader& reader, GameData& data, const WalkableCellHandler& onWalkableCell = nullptr,
                  GameFileSource* source = nullptr);

// The whole file at `path`; false when it cannot be opened (data then untouched).
bool readGameFile(const std::string& path, GameData& data, GameFileSource* source = nullptr);

}  // namespace brask
