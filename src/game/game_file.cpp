// The game data file: the reader's fields and lines, the number rules and the reading operations.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "game/castle_layout.h"
#include "game/game_file.h"

namespace brask {

namespace {

constexpr int endOfFile = -1;

bool isBlank(int c) { return c == ' ' || c == '\t'; }

}  // namespace

GameFileReader::GameFileReader(std::size_t chunkBytes) : chunk_(std::max<std::size_t>(chunkBytes, 1)) {}

bool GameFileReader::open(const std::string& path) {
    close();
    fromFile_ = file_.open(path);
    return fromFile_;
}

void GameFileReader::openBytes(std::string bytes) {
    close();
    bytes_ = std::move(bytes);
}

void GameFileReader::close() {
    file_.close();
    fromFile_ = false;
    bytes_.clear();
    bytesTaken_ = 0;
    chunkPos_ = chunkEnd_ = 0;
    held_ = endOfFile;
    line_ = 1;
}

// A read error counts as the end of the file.
bool GameFileReader::refill() {
    chunkPos_ = 0;
    if (fromFile_) {
        chunkEnd_ = file_.read(chunk_.data(), chunk_.size());
    } else {
        chunkEnd_ = std::min(chunk_.size(), bytes_.size() - bytesTaken_);
        std::memcpy(chunk_.data(), bytes_.data() + bytesTaken_, chunkEnd_);
        bytesTaken_ += chunkEnd_;
    }
    return chunkEnd_ > 0;
}

void GameFileReader::countLineEnd() {
    if (line_ < std::numeric_limits<int>::max()) ++line_;
}

int GameFileReader::nextChar() {
    if (held_ != endOfFile) {
        const int c = held_;
        held_ = endOfFile;
        return c;
    }
    if (chunkPos_ == chunkEnd_ && !refill()) return endOfFile;
    const int c = chunk_[chunkPos_++];
    if (c == '\n') countLineEnd();
    return c;
}

// Runs of blanks pass at the speed of a scan, however long they are.
int GameFileReader::nextNonBlank() {
    int c = nextChar();
    while (isBlank(c)) {
        while (chunkPos_ < chunkEnd_ && isBlank(chunk_[chunkPos_])) ++chunkPos_;
        c = nextChar();
    }
    return c;
}

void GameFileReader::holdBack(int c) { held_ = c; }

bool GameFileReader::atEnd() {
    return held_ == endOfFile && chunkPos_ == chunkEnd_ && !refill();
}

// After a field that ended at a blank, a closing quote or its limit: skip blanks, then swallow
// one delimiter, or keep the character for the next field.
void GameFileReader::finishField(int current) {
    if (isBlank(current)) current = nextNonBlank();
    if (current == ',' || current == '\n' || current == endOfFile) return;
    if (current == '\r') {
        const int after = nextChar();
        if (after != '\n' && after != endOfFile) holdBack(after);
        return;
    }
    holdBack(current);
}

std::string GameFileReader::readField(std::size_t limit, bool numberField) {
    std::string field;
    int c = nextNonBlank();

    bool quoted = false;
    while (c != endOfFile) {
        if (c == '\n') return field;
        if (c == '\r') {
            const int after = nextChar();
            if (after != '\n' && after != endOfFile) holdBack(after);
            return field;
        }
        if (c == ',' && !quoted) return field;
        if (isBlank(c) && !quoted && numberField) {
            finishField(c);
            return field;
        }
        if (c == '"' && quoted) {
            if (!numberField) {
                finishField(nextChar());
                return field;
            }
            quoted = false;
            c = nextChar();
            continue;
        }
        if (c == '"' && field.empty()) {
            quoted = true;
            c = nextChar();
            continue;
        }
        field.push_back(static_cast<char>(c));
        c = nextChar();
        if (field.size() == limit) {
            finishField(c);
            return field;
        }
    }
    return field;
}

std::int32_t GameFileReader::readIntField() { return convertIntField(readField(numberFieldLimit, true)); }

std::string GameFileReader::readTextField() { return readField(textFieldLimit, false); }

// A character held back by a malformed field is not lost: the line starts with it. The line is
// found a chunk at a time; past lineLimit its bytes are only scanned for the LF, so a line of any
// length costs lineLimit bytes of memory and a pass over its stored bytes.
std::string GameFileReader::readLine() {
    std::string line;
    bool cut = false;
    bool endsInCr = false;  // the last byte before the LF or the end of the file is a CR
    if (held_ != endOfFile) {
        line.push_back(static_cast<char>(held_));
        endsInCr = held_ == '\r';
        held_ = endOfFile;
    }
    while (chunkPos_ < chunkEnd_ || refill()) {
        const std::uint8_t* from = chunk_.data() + chunkPos_;
        const std::size_t available = chunkEnd_ - chunkPos_;
        const auto* lineFeed = static_cast<const std::uint8_t*>(std::memchr(from, '\n', available));
        const std::size_t length = lineFeed ? static_cast<std::size_t>(lineFeed - from) : available;
        const std::size_t kept = std::min(length, lineLimit - line.size());
        line.append(reinterpret_cast<const char*>(from), kept);
        cut = cut || kept < length;
        if (length > 0) endsInCr = from[length - 1] == '\r';
        chunkPos_ += length;
        if (lineFeed) {
            ++chunkPos_;
            countLineEnd();
            break;
        }
        // A hole in a sparse file is zeros, with no LF in them: not even reading them is needed.
        if (cut && fromFile_) file_.skipHole();
    }
    // A cut line lost its CR with the rest.
    if (endsInCr && !cut) line.pop_back();
    return line;
}

// ---- number conversion ------------------------------------------------------------------------

namespace {

bool isSpaceChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isFraction(std::string_view field) {
    const std::string_view beforeAmpersand = field.substr(0, field.find('&'));
    return beforeAmpersand.find_first_of(".eEdD") != std::string_view::npos;
}

// The longest prefix that reads as a decimal number: spaces, sign, digits with at most one
// point, then an exponent (e, E, d or D, sign, digits) only when it has digits.
double readFraction(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && isSpaceChar(field[i])) ++i;
    std::string number;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) number.push_back(field[i++]);
    bool digits = false;
    bool point = false;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        number.push_back(c);
    }
    if (!digits) return 0.0;
    if (i < field.size() && std::string_view("eEdD").find(field[i]) != std::string_view::npos) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < field.size() && (field[j] == '+' || field[j] == '-')) exponent.push_back(field[j++]);
        const std::size_t firstDigit = j;
        while (j < field.size() && std::isdigit(static_cast<unsigned char>(field[j]))) exponent.push_back(field[j++]);
        if (j > firstDigit) number += exponent;
    }
    return std::strtod(number.c_str(), nullptr);
}

// Halves to the even neighbour; values beyond the 32-bit range saturate, and what is not a
// number at all gives 0.
std::int32_t roundFraction(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::nearbyint(value);
    if (rounded >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (rounded <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// Digits of `base` up to the first other character, keeping the low 32 bits.
std::uint32_t readBaseDigits(std::string_view digits, int base) {
    std::uint32_t value = 0;
    for (const char c : digits) {
        const int d = digitValue(c);
        if (d >= base) break;
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
    }
    return value;
}

std::uint32_t readAmpersandForm(std::string_view afterAmpersand) {
    if (afterAmpersand.empty()) return 0;
    switch (afterAmpersand[0]) {
        case 'H': case 'h': return readBaseDigits(afterAmpersand.substr(1), 16);
        case 'O': case 'o': return readBaseDigits(afterAmpersand.substr(1), 8);
        case 'B': case 'b': return readBaseDigits(afterAmpersand.substr(1), 2);
        default: return readBaseDigits(afterAmpersand, 8);
    }
}

// Accumulated as an unsigned 32-bit number: above 2^32 - 1 it saturates; a "-" negates modulo
// 2^32.
std::uint32_t readDecimal(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && isSpaceChar(field[i])) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    std::uint64_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(field[i] - '0');
        if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull + 1;  // sticky: stays saturated
    }
    const std::uint32_t magnitude = value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
    return negative ? 0u - magnitude : magnitude;
}

}  // namespace

std::int32_t convertIntField(std::string_view field) {
    if (isFraction(field)) return roundFraction(readFraction(field));
    std::size_t start = 0;
    while (start < field.size() && field[start] == ' ') ++start;
    const std::string_view rest = field.substr(start);
    const std::uint32_t bits = !rest.empty() && rest[0] == '&' ? readAmpersandForm(rest.substr(1)) : readDecimal(rest);
    return static_cast<std::int32_t>(bits);
}

// ---- the three reading operations -----------------------------------------------------------

bool readMazeGrid(GameFileReader& reader, MazeGrid& grid, const WalkableCellHandler& onWalkableCell,
                  GameFileSource* source) {
    for (int y = 0; y < gridHeight; ++y) {
        for (int x = 0; x < gridWidth; ++x) {
            if (source) source->cellLines[y][x] = reader.line();
            grid.set(x, y, reader.readIntField());
            if (grid.at(x, y) != 0 && onWalkableCell && !onWalkableCell(x, y)) return false;
        }
    }
    return true;
}

PlayerState readStart(GameFileReader& reader, GameFileSource* source) {
    if (source) source->startLine = reader.line();
    PlayerState start;
    start.x = reader.readIntField();
    start.y = reader.readIntField();
    start.facing = reader.readIntField();
    return start;
}

std::optional<Direction> facingOfField(std::string_view field) {
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    return layout::facingOfLetter(field.substr(first, field.find_last_not_of(' ') - first + 1));
}

namespace {

void readEventRecord(GameFileReader& reader, EventRecord& record, EventRecordSource* source) {
    if (source) source->separatorLine = reader.line();
    const std::string separator = reader.readLine();  // any text, dropped
    if (source) source->fieldLine = reader.line();
    record.y = reader.readIntField();
    record.x = reader.readIntField();
    const std::string facingText = reader.readTextField();
    if (const auto facing = facingOfField(facingText)) record.facing = *facing;
    record.trigger = reader.readTextField();
    record.fatal = !record.trigger.empty() && record.trigger.back() == layout::fatalSuffix;
    if (record.fatal) record.trigger.pop_back();
    record.sound = reader.readTextField();
    record.text = reader.readLine();
    if (source) {
        source->facingText = facingText;
        source->blank = separator.empty() && record.y == 0 && record.x == 0 && facingText.empty() &&
                        record.trigger.empty() && !record.fatal && record.sound.empty() && record.text.empty();
    }
}

// A new entry at the end of the source's records, or none when nobody asked.
EventRecordSource* nextRecordSource(GameFileSource* source) {
    return source ? &source->records.emplace_back() : nullptr;
}

}  // namespace

// Reading stops after the 51st record: records past it have no slot, and a file that goes on for
// ever (millions of records, or of empty lines) then costs nothing more. Only a tool that asks
// where the records stand reads on.
void readEventTable(GameFileReader& reader, EventTable& events, GameFileSource* source) {
    int index = 0;
    while (index < eventSlots && !reader.atEnd()) {
        readEventRecord(reader, events.slots[index], nextRecordSource(source));
        ++index;
    }
    events.count = index;
    if (!source) return;
    EventRecord unkept;
    while (!reader.atEnd()) readEventRecord(reader, unkept, nextRecordSource(source));
}

bool readGameData(GameFileReader& reader, GameData& data, const WalkableCellHandler& onWalkableCell,
                  GameFileSource* source) {
    if (!readMazeGrid(reader, data.grid, onWalkableCell, source)) return false;
    data.start = readStart(reader, source);
    readEventTable(reader, data.events, source);
    return true;
}

bool readGameFile(const std::string& path, GameData& data, GameFileSource* source) {
    GameFileReader reader;
    if (!reader.open(path)) return false;
    readGameData(reader, data, nullptr, source);
    return true;
}

}  // namespace brask
