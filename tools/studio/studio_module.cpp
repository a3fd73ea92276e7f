// The studio page's WebAssembly module: brask-tool's check and paint on the text the author is
// typing, with nothing read from or written to a file system. The page passes bytes it owns
// (malloc'd in the module's memory) and reads each result before its next call: every result lives
// in one static buffer per kind. The page's thread only.
#include <emscripten.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "game/assets.h"
#include "game/castle_layout.h"
#include "game/game_file.h"
#include "game/json_text.h"
#include "game/maze.h"
#include "game/scene.h"
#include "keyboard/keyboard.h"
#include "tools/check/castle_check.h"
#include "tools/new/starter_castle.h"
#include "tools/paint/paint.h"
#include "tools/paint/painted_record.h"
#include "tools/studio/frame_platform.h"

namespace brask::studio {

namespace {

// The castle as the studio holds it: every picture is there, painted or the author's own, and each
// is a 640 x 480 BMP the game reads (the page makes it so); the sounds are the ones listed.
class StudioFiles final : public check::CastleFiles {
public:
    explicit StudioFiles(std::set<std::string> soundFiles) : soundFiles_(std::move(soundFiles)) {}

    std::optional<std::string> pictureProblem(const std::string&) const override { return std::nullopt; }
    bool isRegularFile(const std::string& name) const override {
        return name == layout::musicName || soundFiles_.count(name) > 0;
    }
    bool isOggFile(const std::string& name) const override { return soundFiles_.count(name) > 0; }

private:
    std::set<std::string> soundFiles_;
};

std::string_view bytesAt(const char* at, std::size_t size) { return size == 0 ? std::string_view() : std::string_view(at, size); }

std::set<std::string> linesOf(std::string_view text) {
    std::set<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end > start) lines.emplace(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

GameData readCastle(std::string_view gameText, GameFileSource* source = nullptr) {
    GameFileReader reader;
    reader.openBytes(std::string(gameText));
    GameData data;
    readGameData(reader, data, nullptr, source);
    return data;
}

std::string warningJson(const std::string& file, int line, const std::string& message, const std::string& text) {
    return "{\"file\":" + jsonString(file, true) + ",\"line\":" + std::to_string(line) +
           ",\"message\":" + jsonString(message, true) + ",\"text\":" + jsonString(text, true) + "}";
}

constexpr std::string_view marksFileName = layout::paintFileName;

// The castle's name for its title: paint.txt's title line, or the sample castle's.
std::string titleOf(std::string_view paintText) {
    return paint::readTitle(paintText).value_or(std::string(paint::defaultTitle));
}

std::string lastText;
std::vector<std::uint8_t> lastBytes;

const char* keep(std::string text) {
    lastText = std::move(text);
    return lastText.c_str();
}

void toRgba(const paint::Canvas& canvas) {
    const auto& colours = paint::palette();
    lastBytes.resize(canvas.pixels.size() * 4);
    std::uint8_t* out = lastBytes.data();
    for (const std::uint8_t index : canvas.pixels) {
        const paint::Rgb& c = colours[index];
        *out++ = static_cast<std::uint8_t>(c.r);
        *out++ = static_cast<std::uint8_t>(c.g);
        *out++ = static_cast<std::uint8_t>(c.b);
        *out++ = 255;
    }
}

void imageToRgba(const Image& image) {
    lastBytes.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    std::uint8_t* out = lastBytes.data();
    for (int y = 0; y < image.height; ++y) {
        const Colour* row = image.row(y);
        for (int x = 0; x < image.width; ++x) {
            *out++ = static_cast<std::uint8_t>(row[x] >> 16);
            *out++ = static_cast<std::uint8_t>(row[x] >> 8);
            *out++ = static_cast<std::uint8_t>(row[x]);
            *out++ = 255;
        }
    }
}

}  // namespace

}  // namespace brask::studio

using namespace brask;
using namespace brask::studio;

extern "C" {

// check's warnings for game.txt and paint.txt, as JSON: {"warnings": [{file, line, message, text}],
// "cells", "spots"}, in check's order, `text` the line brask-tool prints. `sounds`: the castle's
// sound files, one name a line ("sfx/creak.ogg").
EMSCRIPTEN_KEEPALIVE const char* brask_studio_check(const char* game, std::size_t gameSize, const char* marks,
                                                   std::size_t marksSize, const char* sounds, std::size_t soundsSize) {
    const std::string_view gameText = bytesAt(game, gameSize);
    check::Report report = check::checkGameText(std::string(gameText), StudioFiles(linesOf(bytesAt(sounds, soundsSize))));
    check::orderForReading(report.warnings);
    std::string out = "{\"warnings\":[";
    bool first = true;
    for (const check::Warning& w : report.warnings) {
        out += (first ? "" : ",") + warningJson(w.file, w.line, w.message, check::formatWarning(w));
        first = false;
    }
    // paint's warnings about paint.txt, as brask-tool paint gives them.
    std::vector<paint::MarkProblem> problems;
    paint::readMarks(bytesAt(marks, marksSize), readCastle(gameText).grid, problems);
    for (const paint::MarkProblem& p : problems) {
        const std::string file(marksFileName);
        out += (first ? "" : ",") +
               warningJson(file, p.line, p.message, file + ":" + std::to_string(p.line) + ": warning: " + p.message);
        first = false;
    }
    out += "],\"cells\":" + std::to_string(report.walkableCells) + ",\"spots\":" + std::to_string(report.eventSpots) + "}";
    return keep(std::move(out));
}

// What the game reads from game.txt and where each value stands, as JSON: {"grid": rows of values,
// "cellLines": rows of 1-based lines, "start": {x, y, facing, line}, "spots": [{x, y, facing,
// trigger, fatal, sound, text, line, textLine}]} (the spots the game keeps, at most 51).
EMSCRIPTEN_KEEPALIVE const char* brask_studio_castle(const char* game, std::size_t gameSize) {
    GameFileSource source;
    const GameData data = readCastle(bytesAt(game, gameSize), &source);
    std::string grid = "[";
    std::string lines = "[";
    for (int y = 0; y < gridHeight; ++y) {
        grid += y ? ",[" : "[";
        lines += y ? ",[" : "[";
        for (int x = 0; x < gridWidth; ++x) {
            grid += (x ? "," : "") + std::to_string(data.grid.at(x, y));
            lines += (x ? "," : "") + std::to_string(source.cellLines[y][x]);
        }
        grid += "]";
        lines += "]";
    }
    std::string out = "{\"grid\":" + grid + "],\"cellLines\":" + lines + "],\"start\":{\"x\":" +
                      std::to_string(data.start.x) + ",\"y\":" + std::to_string(data.start.y) +
                      ",\"facing\":" + std::to_string(data.start.facing) + ",\"line\":" +
                      std::to_string(source.startLine) + "},\"spots\":[";
    for (int i = 0; i < data.events.count; ++i) {
        const EventRecord& e = data.events.slots[i];
        const EventRecordSource& s = source.records[i];
        out += (i ? ",{" : "{") + std::string("\"x\":") + std::to_string(e.x) + ",\"y\":" + std::to_string(e.y) +
               ",\"facing\":" + std::to_string(e.facing) + ",\"trigger\":" + jsonString(e.trigger, true) +
               ",\"fatal\":" + (e.fatal ? "true" : "false") + ",\"sound\":" + jsonString(e.sound, true) +
               ",\"text\":" + jsonString(e.text, true) + ",\"line\":" + std::to_string(s.fieldLine) +
               ",\"textLine\":" + std::to_string(s.textLine) + "}";
    }
    return keep(out + "]}");
}

// The picture paint draws for cell (x, y) facing `facing` (black where the game has no view), or
// the title picture when x is negative, as 640 x 480 RGBA bytes, exactly the colours of paint's BMP
// file.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* brask_studio_view(const char* game, std::size_t gameSize, const char* marks,
                                                          std::size_t marksSize, int x, int y, int facing) {
    const std::string_view marksText = bytesAt(marks, marksSize);
    const GameData data = readCastle(bytesAt(game, gameSize));
    paint::Canvas canvas;
    if (x < 0) {
        paint::drawTitle(canvas, data.grid, data.start, titleOf(marksText));
    } else {
        std::vector<paint::MarkProblem> problems;
        const paint::Marks placed = paint::readMarks(marksText, data.grid, problems);
        if (isShowablePosition(data.grid, {x, y, facing})) paint::drawView(canvas, data.grid, placed, x, y, facing);
    }
    toRgba(canvas);
    return lastBytes.data();
}

// The frame the game draws on arriving at cell (x, y) facing `facing` by a step: the view's picture
// read as the game reads its file (`picture`, the author's own BMP, or else paint's), the minimap,
// the panel and the first spot that matches, by the game's own drawScene. 640 x 480 RGBA bytes.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* brask_studio_frame(const char* game, std::size_t gameSize, const char* marks,
                                                           std::size_t marksSize, const std::uint8_t* picture,
                                                           std::size_t pictureSize, int x, int y, int facing) {
    static const bool screenOpen =
        openScreen(layout::pictureWidth, layout::pictureHeight, 32, 1, alphaPrimitives, 0) == 0;
    const GameData data = readCastle(bytesAt(game, gameSize));
    const PlayerState player{x, y, facing};
    if (!screenOpen || !isShowablePosition(data.grid, player)) {
        lastBytes.assign(static_cast<std::size_t>(layout::pictureWidth) * layout::pictureHeight * 4, 0);
        return lastBytes.data();
    }
    std::vector<std::uint8_t> file(picture, picture + pictureSize);
    if (file.empty()) {
        std::vector<paint::MarkProblem> problems;
        paint::Canvas canvas;
        paint::drawView(canvas, data.grid, paint::readMarks(bytesAt(marks, marksSize), data.grid, problems), x, y,
                        facing);
        file = paint::encodeBmpRle8(canvas);
    }
    ViewImages views;
    auto& image = views.images[x][y][facing];
    image = createImage(layout::pictureWidth, layout::pictureHeight);
    decodeBitmap(file, {image->pixels.data(), image->width, image->height, image->pitch / 4});
    // The key a step forward gives: "_" spots match it, as on arriving there in play.
    const char stepKey[] = {static_cast<char>(extendedKeyPrefix), 'H'};
    lockScreen();
    drawScene(player, std::string_view(stepKey, 2), data, views);
    unlockScreen();
    imageToRgba(presentedFrame());
    return lastBytes.data();
}

// The castle-relative name of the view picture of cell (x, y) facing `facing` (0..3).
EMSCRIPTEN_KEEPALIVE const char* brask_studio_view_name(int x, int y, int facing) {
    return keep(layout::isFacing(facing) ? layout::viewPictureName(x, y, facing) : std::string());
}

// Where a cursor key takes the player from cell (x, y) facing `facing`, by the game's own move:
// `code` is the key's code letter ('H' up, 'P' down, 'K' left, 'M' right). Returns x, y and facing
// in the low three bytes.
EMSCRIPTEN_KEEPALIVE int brask_studio_move(const char* game, std::size_t gameSize, int x, int y, int facing, int code) {
    const GameData data = readCastle(bytesAt(game, gameSize));
    PlayerState player{x, y, facing};
    const char key[] = {static_cast<char>(extendedKeyPrefix), static_cast<char>(code)};
    applyMoveKey(player, data.grid, std::string_view(key, 2));
    return (player.x & 0xFF) | (player.y & 0xFF) << 8 | (player.facing & 0xFF) << 16;
}

// Every picture paint writes for the castle but those named in `own` (one castle-relative name a
// line: the author's, never painted over), and paint's record of them: their BMP files one after
// another in brask_studio_bytes, and as JSON [{name, offset, size}] with the record last
// ("img/painted.txt").
EMSCRIPTEN_KEEPALIVE const char* brask_studio_pictures(const char* game, std::size_t gameSize, const char* marks,
                                                      std::size_t marksSize, const char* own, std::size_t ownSize) {
    const std::string_view marksText = bytesAt(marks, marksSize);
    const std::set<std::string> owned = linesOf(bytesAt(own, ownSize));
    const GameData data = readCastle(bytesAt(game, gameSize));
    std::vector<paint::MarkProblem> problems;
    const paint::Marks placed = paint::readMarks(marksText, data.grid, problems);
    lastBytes.clear();
    paint::PaintedRecord record;
    std::string out = "[";
    const auto add = [&](const std::string& name, const std::vector<std::uint8_t>& bytes, bool recorded) {
        out += (out.size() > 1 ? ",{" : "{") + std::string("\"name\":") + jsonString(name) +
               ",\"offset\":" + std::to_string(lastBytes.size()) + ",\"size\":" + std::to_string(bytes.size()) + "}";
        lastBytes.insert(lastBytes.end(), bytes.begin(), bytes.end());
        if (recorded) {
            const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            record[name.substr(name.rfind('/') + 1)].insert(paint::fileChecksum(text));
        }
    };
    paint::forEachPicture(data, placed, titleOf(marksText), [&](const std::string& name, const paint::Canvas& canvas) {
        if (owned.count(name) == 0) add(name, paint::encodeBmpRle8(canvas), true);
        return true;
    });
    const std::string recordText = paint::formatPaintedRecord(record);
    add(std::string(layout::pictureDirName) + "/" + std::string(paint::paintedRecordName),
        std::vector<std::uint8_t>(recordText.begin(), recordText.end()), false);
    return keep(out + "]");
}

// The castle brask-tool new writes for a folder named `name`, as JSON: {game, paint, title}.
EMSCRIPTEN_KEEPALIVE const char* brask_studio_starter(const char* name, std::size_t nameSize) {
    const std::string title = tool::titleFromName(bytesAt(name, nameSize));
    return keep("{\"game\":" + jsonString(tool::starterGameText) + ",\"paint\":" + jsonString(tool::starterPaint(title)) +
                ",\"title\":" + jsonString(title) + "}");
}

// What every castle has without bringing it, as JSON: {"sounds": the built-in sound files ("sfx/die.ogg",
// ...), "tune": the tune's file}.
EMSCRIPTEN_KEEPALIVE const char* brask_studio_built_in() {
    std::string out = "{\"sounds\":[";
    for (const std::string_view name : layout::builtInSoundNames) {
        out += (out.back() == '[' ? "" : ",") + jsonString(layout::soundFileName(name));
    }
    return keep(out + "],\"tune\":" + jsonString(layout::musicName) + "}");
}

// The names of the pictures paint draws for the castle ("img/1_2_n.bmp", ...), as a JSON array.
EMSCRIPTEN_KEEPALIVE const char* brask_studio_picture_names(const char* game, std::size_t gameSize) {
    std::string out = "[";
    for (const std::string& name : paint::pictureNames(readCastle(bytesAt(game, gameSize)))) {
        out += (out.size() > 1 ? "," : "") + jsonString(name);
    }
    return keep(out + "]");
}

// The BMP file paint writes for the picture `name` (one of brask_studio_picture_names), its size
// from brask_studio_size; none (size 0) for any other name.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* brask_studio_picture(const char* game, std::size_t gameSize, const char* marks,
                                                             std::size_t marksSize, const char* name,
                                                             std::size_t nameSize) {
    const std::string_view marksText = bytesAt(marks, marksSize);
    const GameData data = readCastle(bytesAt(game, gameSize));
    std::vector<paint::MarkProblem> problems;
    paint::Canvas canvas;
    lastBytes.clear();
    if (paint::drawPicture(canvas, data, paint::readMarks(marksText, data.grid, problems), titleOf(marksText),
                           bytesAt(name, nameSize))) {
        lastBytes = paint::encodeBmpRle8(canvas);
    }
    return lastBytes.data();
}

// Whether `picture`, the castle's file `name`, is paint's to paint again, by brask-tool paint's own
// rule: its bytes are what paint draws for that name from the texts, or paint's record (the castle's
// img/painted.txt, `record`) lists them. Any other picture is the author's, never painted over.
EMSCRIPTEN_KEEPALIVE int brask_studio_painted(const char* game, std::size_t gameSize, const char* marks,
                                            std::size_t marksSize, const char* record, std::size_t recordSize,
                                            const char* name, std::size_t nameSize, const char* picture,
                                            std::size_t pictureSize) {
    const std::string_view bytes = bytesAt(picture, pictureSize);
    const std::string_view pictureName = bytesAt(name, nameSize);
    const paint::PaintedRecord recorded = paint::readPaintedRecord(bytesAt(record, recordSize));
    const auto listed = recorded.find(std::string(pictureName.substr(pictureName.rfind('/') + 1)));
    if (listed != recorded.end() && listed->second.count(paint::fileChecksum(bytes)) > 0) return 1;
    const std::string_view marksText = bytesAt(marks, marksSize);
    const GameData data = readCastle(bytesAt(game, gameSize));
    std::vector<paint::MarkProblem> problems;
    paint::Canvas canvas;
    if (!paint::drawPicture(canvas, data, paint::readMarks(marksText, data.grid, problems), titleOf(marksText),
                            pictureName)) {
        return 0;
    }
    const std::vector<std::uint8_t> painted = paint::encodeBmpRle8(canvas);
    return bytes == std::string_view(reinterpret_cast<const char*>(painted.data()), painted.size()) ? 1 : 0;
}

// The size of the last result in brask_studio_bytes.
EMSCRIPTEN_KEEPALIVE std::size_t brask_studio_size() { return lastBytes.size(); }

// The bytes of the last view or pictures call.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* brask_studio_bytes() { return lastBytes.data(); }

}  // extern "C"
