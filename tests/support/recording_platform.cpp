/*
 * Defines the platform functions the game links against, each writing its call as a line into one
 * shared Recording instead of touching a screen, keyboard or sound device. A test calls
 * resetRecording first, then fills in keys and settings, runs the game's code and compares the
 * lines in `calls`. Keys flow from the script through pollKey and waitKey, and ScriptEnded thrown
 * from either one takes control back to the test. Since all state here is global, whatever is not
 * reset carries over into the next test.
 */
#include "tests/support/recording_platform.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "audio/audio.h"
#include "files/files.h"
#include "tests/support/hex.h"

namespace brask::test {

namespace {

Recording theRecording;
// The file name last loaded into each image, by address; the images themselves are owned
// elsewhere.
std::map<const Image*, std::string> imageLabels;
// Polls in a row that found the script empty, counted against idlePollsBeforeEnd.
int emptyPolls = 0;

void record(std::string line) {
    // Compared before the line is moved away below. Each matching call adds the `pressed` keys
    // again, not just the first.
    const bool pressNow = !theRecording.pressAfter.empty() && line == theRecording.pressAfter;
    theRecording.calls.push_back(std::move(line));
    auto& keys = theRecording.keys;
    if (pressNow) keys.insert(keys.end(), theRecording.pressed.begin(), theRecording.pressed.end());
}

std::string number(double v) {
    char text[32];
    // %g drops needless zeros: 5.0 is recorded as "5" and 0.5 as "0.5", with at most six
    // significant digits.
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string escaped(std::string_view bytes) {
    std::string out;
    for (const char ch : bytes) {
        // Through unsigned char, as a plain char may be negative: byte 0xFF followed by 'H'
        // becomes "\xffH". Quotes and backslashes pass unchanged.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        }
    }
    return out;
}

std::string labelOf(const Image* image) {
    if (!image) return "none";
    const auto it = imageLabels.find(image);
    // "unloaded" marks an image that loadBitmap has not filled since the last reset.
    return it == imageLabels.end() ? "unloaded" : it->second;
}

}  // namespace

Recording& recording() { return theRecording; }

Recording& resetRecording(const std::string& gameDir) {
    // Assigns into the same object, so references from recording() stay valid, but keys and
    // settings made before this call are lost.
    theRecording = Recording{};
    theRecording.gameDir = gameDir;
    imageLabels.clear();
    emptyPolls = 0;
    return theRecording;
}

std::string relativeToGame(const std::string& path) {
    const std::string& dir = theRecording.gameDir;
    // Only a leading match counts: with "/tmp/g", the path "/tmp/g/img/a.bmp" becomes
    // "$DIR/img/a.bmp".
    if (!dir.empty() && path.compare(0, dir.size(), dir) == 0) return "$DIR" + path.substr(dir.size());
    return path;
}

}  // namespace brask::test

// ---- the operations the game calls --------------------------------------------------------------

namespace brask {

using test::escaped;
using test::record;

// Joined as the system joins a module's name: "\\" on Windows, "/" elsewhere.
std::string files::executablePath() {
    return test::theRecording.gameDir + static_cast<char>(std::filesystem::path::preferred_separator) + "brask";
}

int openScreen(int width, int height, int depth, int pages, int flags, int refreshRate) {
    record("openScreen " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(depth) +
           " " + std::to_string(pages) + " " + std::to_string(flags) + " " + std::to_string(refreshRate));
    return test::theRecording.openScreenResult;
}

void closeScreen() { record("closeScreen"); }

void hideMouseCursor() { record("hideMouseCursor"); }

std::unique_ptr<Image> createImage(int width, int height) {
    record("createImage " + std::to_string(width) + " " + std::to_string(height));
    auto image = std::make_unique<Image>();
    // Only the size is set here; no picture is read or drawn.
    image->width = width;
    image->height = height;
    return image;
}

int loadBitmap(std::string_view path, Image* target) {
    const std::string relative = test::relativeToGame(std::string(path));
    // Keeps the part after the last '/'. Without one, npos + 1 wraps to 0 and the whole text is
    // the label.
    if (target) test::imageLabels[target] = relative.substr(relative.rfind('/') + 1);
    record("loadBitmap " + relative + (target ? " image" : " screen"));
    return 0;
}

int putImage(double x, double y, const Image* image, PutMode mode) {
    record("putImage " + test::number(x) + " " + test::number(y) + " " + test::labelOf(image) +
           (mode == PutMode::opaque ? " opaque" : " transparent"));
    return 0;
}

int fillBox(double x1, double y1, double x2, double y2, Colour colour) {
    record("fillBox " + test::number(x1) + " " + test::number(y1) + " " + test::number(x2) + " " +
           test::number(y2) + " " + test::hex(colour));
    return 0;
}

void lockScreen() { record("lockScreen"); }

void unlockScreen(int firstRow, int lastRow) {
    record("unlockScreen " + std::to_string(firstRow) + " " + std::to_string(lastRow));
}

int drawText(double x, double y, std::string_view text, std::optional<Colour> colour) {
    // A call without a colour is recorded with the default one, so it looks the same as a call
    // that passes that colour.
    record("drawText " + test::number(x) + " " + test::number(y) + " " +
           test::hex(colour.value_or(defaultForeground)) + " \"" + escaped(text) + "\"");
    return 0;
}

void printLine(std::string_view text) {
    record("printLine \"" + escaped(test::relativeToGame(std::string(text))) + "\"");
}

KeyString pollKey() {
    auto& keys = test::theRecording.keys;
    if (keys.empty()) {
        // With the limit at 3, three empty polls are recorded and the fourth throws, leaving no
        // line.
        if (++test::emptyPolls > test::theRecording.idlePollsBeforeEnd) throw test::ScriptEnded{};
        record("pollKey \"\"");
        return {};
    }
    // Any script entry restarts the count, even an empty one.
    test::emptyPolls = 0;
    KeyString key = keys.front();  // an empty entry is a pause: one poll finds no key
    keys.pop_front();
    record("pollKey \"" + escaped(key) + "\"");
    return key;
}

KeyCode waitKey() {
    auto& keys = test::theRecording.keys;
    while (!keys.empty() && keys.front().empty()) keys.pop_front();  // pauses only matter to pollKey
    // A real wait would never return here, so the script's end is thrown at once, without idle
    // polls.
    if (keys.empty()) throw test::ScriptEnded{};
    const KeyString key = keys.front();
    keys.pop_front();
    record("waitKey \"" + escaped(key) + "\"");
    // Just the first byte of the key is returned: "H" gives 72.
    return key.empty() ? 0 : static_cast<unsigned char>(key[0]);
}

// Returns at once, so a test does not spend the game's pauses.
void sleepMs(std::int32_t ms) { record("sleepMs " + std::to_string(ms)); }

// No pads here: the script's keys are the only ones. Not recorded, as nothing the game does
// depends on them.
void startGamepads() {}
void stopGamepads() {}

void initAudio() { record("initAudio"); }

ChannelHandle loadMusic(const std::string& path) {
    record("loadMusic " + test::relativeToGame(path));
    // Differs from the 9 of playSoundFile, so "playChannel 7" in the record points to the music.
    return 7;
}

void playChannel(ChannelHandle channel) { record("playChannel " + std::to_string(channel)); }

ChannelHandle playSoundFile(const std::string& path) {
    record("playSoundFile " + test::relativeToGame(path));
    return 9;
}

void shutdownAudio() { record("shutdownAudio"); }

}  // namespace brask
