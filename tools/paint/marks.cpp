// paint.txt, the author's list of things drawn on walls. Read with plain line splitting: it is
// the tool's own file, never read by the game.
#include <algorithm>

#include "game/castle_layout.h"
#include "tools/paint/paint.h"

namespace brask::paint {

namespace {

// In the order of Mark.
constexpr std::string_view markNames[] = {"door",    "portcullis", "window",     "shelves", "hearth",
                                          "altar",   "banner",     "well",       "warning", "arrow-left",
                                          "arrow-right", "hatch",  "lever",      "doorway"};

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    // The last search cannot fail, since a character to keep was found above. The result still
    // points into the caller's text.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Gives at least one field, even for an empty line, so callers may read the first unchecked. Empty
// fields are kept: "3,,w" gives three.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        // With no comma left the length is huge, and substr cuts it to the rest of the line.
        fields.push_back(trimmed(line.substr(start, comma - start)));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

// One or two digits and no sign, so 0 to 99 and no overflow. On failure value may already be
// changed: "1x" leaves 1.
bool readNumber(std::string_view text, int& value) {
    if (text.empty() || text.size() > 2) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool readFacing(std::string_view text, Direction& facing) {
    for (Direction f = 0; f < 4; ++f) {
        // Setting bit 0x20 turns a capital into its small letter, so "N" reads as "n". The size is
        // tested first because the field may be empty.
        if (text.size() == 1 && (text[0] | 0x20) == layout::facingLetters[f][0]) {
            facing = f;
            return true;
        }
    }
    return false;
}

// Everything after the fourth comma, commas included: the words painted with the mark.
std::string_view labelOf(std::string_view line) {
    std::size_t at = 0;
    for (int comma = 0; comma < 4; ++comma) {
        at = line.find(',', at);
        if (at == std::string_view::npos) return {};
        ++at;
    }
    return trimmed(line.substr(at));
}

}  // namespace

std::string markNameList() {
    std::string list;
    for (const std::string_view name : markNames) list += (list.empty() ? "" : ", ") + std::string(name);
    return list;
}

bool markFromName(std::string_view name, Mark& mark) {
    const auto found = std::find(std::begin(markNames), std::end(markNames), name);
    if (found == std::end(markNames)) return false;
    // The position in markNames becomes the enum value, so a new mark must be put at the same
    // place in both lists.
    mark = static_cast<Mark>(found - std::begin(markNames));
    return true;
}

// Only the first comma splits, so a name may hold commas. "title," gives an empty name, which
// differs from no title at all.
std::optional<std::string> readTitle(std::string_view text) {
    std::optional<std::string> title;
    for (std::size_t start = 0; start < text.size();) {
        // A last line without a newline ends at the text's end; start then passes the size and the
        // loop stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        const std::size_t comma = line.find(',');
        if (comma != std::string_view::npos && trimmed(line.substr(0, comma)) == titleField) {
            title = std::string(trimmed(line.substr(comma + 1)));
        }
    }
    return title;
}

Marks readMarks(std::string_view text, const MazeGrid& grid, std::vector<MarkProblem>& problems) {
    Marks marks;
    int lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        // Counted before any line is skipped, so that reported numbers match what an editor shows.
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        const auto fields = splitFields(line);
        if (fields[0] == titleField) continue;
        WallKey key{};
        Mark mark{};
        // The field count is tested first, as it guards the indexes after it. The row comes first
        // in the file and goes to key.y.
        if (fields.size() < 4 || !readNumber(fields[0], key.y) || !readNumber(fields[1], key.x) ||
            !readFacing(fields[2], key.facing)) {
            problems.push_back({lineNumber, "expected row,column,facing,mark"});
        } else if (!markFromName(fields[3], mark)) {
            problems.push_back({lineNumber, "unknown mark \"" + std::string(fields[3]) + "\" (" + markNameList() + ")"});
        } else if (!isWalkable(grid, key.x, key.y)) {
            problems.push_back({lineNumber, "the cell is not walkable"});
        } else if (const layout::Step step = layout::forwardStep[key.facing];
                   isWalkable(grid, key.x + step.dx, key.y + step.dy)) {
            problems.push_back({lineNumber, "there is no wall on that side of the cell"});
        } else {
            // Appending keeps the file's order, which is the order the marks are painted over each
            // other.
            marks[key].push_back({mark, std::string(labelOf(line))});
        }
    }
    return marks;
}

}  // namespace brask::paint
