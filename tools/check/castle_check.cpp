// The lint reads game.txt once, with the game's own reading operations, which also say on which
// line each value stands. The files beside it are asked of a CastleFiles (check_folder.cpp for a
// folder on disk).
#include "tools/check/castle_check.h"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>

#include "game/castle_layout.h"
#include "game/game_file.h"
#include "game/maze.h"
#include "keyboard/keyboard.h"
#include "tools/check/text_lint.h"

namespace brask::check {

namespace {

// Indexed by the facing number, in the order that checkStart's message spells out.
const char* const facingNames[4] = {"north", "west", "south", "east"};

// Takes x first but prints the row first: cellName(2, 5) gives "(row 5, column 2)".
std::string cellName(int x, int y) {
    return "(row " + std::to_string(y) + ", column " + std::to_string(x) + ")";
}

// "6 x 8"
std::string gridSize() { return std::to_string(gridWidth) + " x " + std::to_string(gridHeight); }

// Callers ask this before they look at the grid or index a Reach, since coordinates read from the
// file can be anything.
bool insideGrid(std::int64_t x, std::int64_t y) { return x >= 0 && x < gridWidth && y >= 0 && y < gridHeight; }

// Cells the player can walk to: steps go to the four neighbours, turns are always free.
using Reach = std::array<std::array<bool, gridWidth>, gridHeight>;

// A breadth-first walk from the start cell. That cell is marked without a test, so the caller must
// pass one that lies inside the grid and is walkable, as checkStart does.
Reach reachableFrom(const MazeGrid& grid, int startX, int startY) {
    Reach reached{};
    std::deque<GridPos> queue{{startX, startY}};
    // Cells are marked when they are queued, not when they are taken out. That way a cell enters
    // the queue once, and the loop ends even where paths form a ring.
    reached[startY][startX] = true;
    while (!queue.empty()) {
        const GridPos cell = queue.front();
        queue.pop_front();
        for (const layout::Step& step : layout::forwardStep) {
            const int x = cell.x + step.dx;
            const int y = cell.y + step.dy;
            // From a cell at the edge, x or y can be -1 or one past the end. isWalkable has to
            // come first and refuse such positions, because reached must not be indexed with them.
            if (!isWalkable(grid, x, y) || reached[y][x]) continue;
            reached[y][x] = true;
            queue.push_back({x, y});
        }
    }
    return reached;
}

// ---- the checks ------------------------------------------------------------------------------

class Checker {
public:
    Checker(const CastleFiles& files, Report& report) : files_(files), report_(report) {}

    // checkStart has to run first: it fills startReach_, which the cell and record checks read.
    // Warnings are added in the order they are found; sorting them is left to orderForReading.
    void run(const GameData& data, const GameFileSource& lines) {
        checkStart(data, lines);
        checkCells(data, lines);
        checkRecords(data, lines);
        checkLoosePictures();
        if (!files_.isRegularFile(std::string(layout::musicName))) {
            warnFile(std::string(layout::musicName), "the tune is missing: the game plays without music");
        }
    }

private:
    void warn(int line, std::string message) {
        report_.warnings.push_back({std::string(layout::gameFileName), line, std::move(message)});
    }
    void warnFile(std::string file, std::string message) {
        report_.warnings.push_back({std::move(file), 0, std::move(message)});
    }

    void checkStart(const GameData& data, const GameFileSource& lines) {
        const PlayerState& start = data.start;
        const std::string where = cellName(start.x, start.y);
        if (!insideGrid(start.x, start.y)) {
            warn(lines.startLine, "the start " + where + " lies outside the " + gridSize() + " grid");
        } else if (!isWalkable(data.grid, start.x, start.y)) {
            warn(lines.startLine, "the start " + where + " is on a wall: the game has no picture to show there");
        } else {
            // Only a start on a walkable cell gets here. Otherwise startReach_ stays empty and the
            // reachability checks keep quiet, so one bad start doesn't bring a warning for every
            // cell and spot.
            startReach_ = reachableFrom(data.grid, start.x, start.y);
        }
        // Tested apart from the position, so a start with a bad place and a bad facing gets both
        // warnings.
        if (!layout::isFacing(start.facing)) {
            warn(lines.startLine, "the start facing " + std::to_string(start.facing) +
                                      " is not 0 (north), 1 (west), 2 (south) or 3 (east)");
        }
    }

    // Pictures in the order the game loads them, and cells nobody can walk to.
    void checkCells(const GameData& data, const GameFileSource& lines) {
        for (int y = 0; y < gridHeight; ++y) {
            for (int x = 0; x < gridWidth; ++x) {
                // Walls need no pictures and are left out of the count.
                if (!isWalkable(data.grid, x, y)) continue;
                ++report_.walkableCells;
                // Everything found for this cell points at its place in game.txt, even a picture
                // problem: up to five warnings, four for the facings and one for reachability.
                const int line = lines.cellLines[y][x];
                for (Direction facing = 0; facing < 4; ++facing) {
                    const std::string name = layout::viewPictureName(x, y, facing);
                    if (auto problem = files_.pictureProblem(name)) {
                        warn(line, "cell " + cellName(x, y) + " facing " + facingNames[facing] + ": " + *problem);
                    }
                }
                if (startReach_ && !(*startReach_)[y][x]) {
                    warn(line, "walkable cell " + cellName(x, y) + " cannot be reached from the start");
                }
            }
        }
    }

    void checkLoosePictures() {
        const struct {
            std::string_view name;
            const char* what;
        } pictures[] = {{layout::titlePictureName, "the title stays black"},
                        {layout::gameOverPictureName, "a fatal spot shows no game-over picture"}};
        for (const auto& picture : pictures) {
            if (auto problem = files_.pictureProblem(std::string(picture.name))) {
                warnFile(std::string(picture.name), *problem + ": " + picture.what);
            }
        }
    }

    void checkRecords(const GameData& data, const GameFileSource& lines) {
        const auto& records = lines.records;
        // Counts the records as they stand in the file, before blank ones are trimmed and surplus
        // ones dropped.
        report_.eventSpots = static_cast<int>(records.size());
        // Steps back over the blank records at the end only; a blank one between two others still
        // counts. With 54 records of which the last is blank, meant becomes 53, and with 51 slots
        // two are reported as dropped and one as empty.
        std::size_t meant = records.size();
        while (meant > 0 && records[meant - 1].blank) --meant;
        // Capped at the number of slots, because checkSpot uses the index on data.events.slots as
        // well as on the source records.
        const std::size_t stored = std::min<std::size_t>(meant, eventSlots);
        for (std::size_t i = 0; i < stored; ++i) checkSpot(data, lines, i);
        if (meant > stored) {
            const std::size_t dropped = meant - stored;
            // Since meant is larger than stored, records[stored] exists: it is the first record
            // that doesn't fit.
            warn(records[stored].separatorLine,
                 std::to_string(dropped) + (dropped == 1 ? " event record after the 51st is dropped"
                                                         : " event records after the 51st are dropped") +
                     ": the game holds 51");
        }
        if (meant < records.size()) {
            const std::size_t empty = records.size() - meant;
            // records[meant] is the first of the blank records at the end.
            warn(records[meant].separatorLine,
                 "empty lines after the last record add " + std::to_string(empty) + " empty event spot" +
                     (empty == 1 ? "" : "s"));
        }
    }

    // The slot and the source record with the same index belong together: the first holds the
    // values as read, the second their lines and the facing as written. The checks don't depend on
    // each other, so one spot can get several warnings.
    void checkSpot(const GameData& data, const GameFileSource& lines, std::size_t index) {
        const EventRecord& spot = data.events.slots[index];
        const EventRecordSource& source = lines.records[index];
        const int line = source.fieldLine;
        checkSpotPlace(data, spot, line);
        checkFacingLetter(source.facingText, line);
        checkTrigger(data, spot, line);
        checkSound(spot, line);
        checkShadowing(data, lines, index);
        for (std::string& problem : eventTextProblems(spot.text)) warn(source.textLine, std::move(problem));
    }

    void checkSpotPlace(const GameData& data, const EventRecord& spot, int line) {
        const std::string where = cellName(spot.x, spot.y);
        // The order of the tests matters: a spot gets only the first reason that applies, and
        // startReach_ is indexed only once the spot is known to lie inside the grid.
        if (!insideGrid(spot.x, spot.y)) {
            warn(line, "event spot " + where + " lies outside the " + gridSize() + " grid: it never fires");
        } else if (!isWalkable(data.grid, spot.x, spot.y)) {
            warn(line, "event spot " + where + " is on a wall: it never fires");
        } else if (startReach_ && !(*startReach_)[spot.y][spot.x]) {
            warn(line, "event spot " + where + " cannot be reached from the start");
        }
    }

    // Works on the field as written. An unknown letter is read as north, so the stored facing
    // could not be told from a real north.
    void checkFacingLetter(const std::string& text, int line) {
        if (facingOfField(text)) return;
        const auto letter = [](int facing) { return std::string(layout::facingLetters[facing]); };
        warn(line, "facing \"" + text + "\" is not " + letter(0) + ", " + letter(1) + ", " + letter(2) + " or " +
                       letter(3) + ": the game reads it as " + facingNames[0]);
    }

    // The first matching case gives the only warning: "Ab" is reported for its capital, not for
    // its length. A special key is excused from the length test alone, so a capital as its code is
    // still reported.
    void checkTrigger(const GameData& data, const EventRecord& spot, int line) {
        const std::string& trigger = spot.trigger;
        const std::string quoted = "trigger \"" + trigger + "\"";
        const bool hasCapital = trigger.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos;
        // A key without a character: byte 255 and a code the game lower-cases.
        const bool specialKey = trigger.size() == 2 && trigger[0] == extendedKeyPrefix;
        if (trigger.empty()) {
            const PlayerState& start = data.start;
            // An empty trigger passes without a warning when place and facing are both those of
            // the start.
            if (spot.x != start.x || spot.y != start.y || spot.facing != start.facing) {
                warn(line, "empty trigger: it fires only in a game's first frame, and only at the start");
            }
        } else if (trigger.size() > 1 && trigger.find_first_of(" \t") != std::string::npos) {
            warn(line, quoted + " holds a blank: it never fires");
        } else if (hasCapital) {
            warn(line, quoted + " holds a capital letter: it never fires (keys are matched in small letters)");
        } else if (trigger.size() > 1 && !specialKey) {
            warn(line, quoted + " is more than one character: no key gives it");
        }
    }

    // Goes from the special values to real names: the no-sound mark, an empty field, a refused
    // name, and last the file itself. Each early return keeps a value from being looked up as a
    // file name it was never meant to be.
    void checkSound(const EventRecord& spot, int line) {
        const std::string& sound = spot.sound;
        if (sound == layout::noSound) {
            // On a fatal spot the no-sound mark stands for the death sound, so that file has to
            // exist. On other spots the mark needs nothing.
            if (spot.fatal && !files_.isRegularFile(layout::soundFileName(layout::deathSoundName))) {
                warn(line, "this fatal spot plays " + layout::soundFileName(layout::deathSoundName) +
                               ", which is missing");
            }
            return;
        }
        if (sound.empty()) {
            if (spot.fatal) warn(line, "empty sound field: this fatal spot is silent (write - for the death sound)");
            return;
        }
        // Has to come before soundFileName, so that a name the game refuses is never turned into a
        // path to look up.
        if (!layout::isSafeSoundName(sound)) {
            warn(line, "the game refuses the sound name \"" + sound + "\"");
            return;
        }
        const std::string file = layout::soundFileName(sound);
        if (!files_.isRegularFile(file)) {
            warn(line, "sound \"" + sound + "\" names no file in sfx/ (" + file + ")");
        } else if (!files_.isOggFile(file)) {
            warn(line, file + " is not an Ogg file");
        }
    }

    // The game takes the first matching spot: an earlier one at the same place and facing wins
    // whenever its trigger is "_" or the same as the later one's.
    void checkShadowing(const GameData& data, const GameFileSource& lines, std::size_t index) {
        const EventRecord& spot = data.events.slots[index];
        // Only earlier spots are compared, so a spot never matches itself. With triggers a, b, a
        // at one place and facing, the third is reported against the first and the second stays
        // unreported.
        for (std::size_t i = 0; i < index; ++i) {
            const EventRecord& earlier = data.events.slots[i];
            if (earlier.x != spot.x || earlier.y != spot.y || earlier.facing != spot.facing) continue;
            const bool everyFrame = earlier.trigger == layout::everyFrameTrigger;
            if (!everyFrame && earlier.trigger != spot.trigger) continue;
            warn(lines.records[index].fieldLine,
                 "this spot never fires: the spot on line " + std::to_string(lines.records[i].fieldLine) +
                     " has the same place, facing and " +
                     (everyFrame ? "the trigger \"" + std::string(layout::everyFrameTrigger) + "\"" : std::string("trigger")) +
                     " and always wins");
            // One earlier spot is enough to explain the silence, so a spot gets at most one such
            // warning.
            return;
        }
    }

    // Both are references: the castle's files and the report must outlive the Checker, which
    // writes straight into the caller's report.
    const CastleFiles& files_;
    Report& report_;
    // Empty until checkStart has found a usable start, so test it before reading it.
    std::optional<Reach> startReach_;
};

}  // namespace

Report checkGameData(const GameData& data, const GameFileSource& lines, const CastleFiles& files) {
    Report report;
    // The data was read before this call, so the report counts as readable from the outset.
    report.readable = true;
    Checker(files, report).run(data, lines);
    return report;
}

// Data and line numbers are filled by the same read, which keeps slots and source records in step
// for the checks.
Report checkGameText(std::string gameText, const CastleFiles& files) {
    GameFileReader reader;
    reader.openBytes(std::move(gameText));
    GameData data;
    GameFileSource lines;
    readGameData(reader, data, nullptr, &lines);
    return checkGameData(data, lines, files);
}

void orderForReading(std::vector<Warning>& warnings) {
    std::stable_sort(warnings.begin(), warnings.end(), [](const Warning& a, const Warning& b) {
        const bool aGame = a.line > 0;
        const bool bGame = b.line > 0;
        if (aGame != bGame) return aGame;
        return a.line < b.line;
    });
}

std::string formatWarning(const Warning& warning) {
    std::string location = warning.file;
    if (warning.line > 0) location += ":" + std::to_string(warning.line);
    return location + ": warning: " + warning.message;
}

}  // namespace brask::check
