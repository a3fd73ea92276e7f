// Windows key translation: the extended codes of the IBM PC BIOS keyboard service (INT 16h, the
// enhanced keyboard) by scan code, with their Shift, Ctrl and Alt columns, as data.
#include "keyboard/win32/key_translate_win32.h"

#include <array>
#include <cctype>

namespace brask::win32keys {
namespace {

// One key's entries; 0 where the key gives a character or nothing in that column.
struct Columns {
    std::uint8_t plain = 0, shift = 0, ctrl = 0, alt = 0;
};

constexpr int lastTableScanCode = 88;

// Keys by their scan code (set 1), 0 to 88.
constexpr std::array<Columns, lastTableScanCode + 1> scanCodeTable = [] {
    std::array<Columns, lastTableScanCode + 1> t{};
    t[1] = {0, 0, 0, 1};  // Escape
    // The digit row: 1..9, 0 give Alt 120..129; Ctrl+2 is the BIOS's NUL key, code 3.
    for (int key = 2; key <= 11; ++key) t[key].alt = static_cast<std::uint8_t>(118 + key);
    t[3].ctrl = 3;
    t[12].alt = 130;  // minus
    t[13].alt = 131;  // equals
    t[14].alt = 14;   // Backspace
    t[15] = {0, 15, 148, 15};  // Tab
    for (int key = 16; key <= 25; ++key) t[key].alt = static_cast<std::uint8_t>(key);  // Q..P
    t[26].alt = 26;  // [
    t[27].alt = 27;  // ]
    t[28].alt = 28;  // Enter
    for (int key = 30; key <= 38; ++key) t[key].alt = static_cast<std::uint8_t>(key);  // A..L
    t[39].alt = 39;  // ;
    t[40].alt = 40;  // '
    t[41].alt = 41;  // `
    // 43, the backslash key, has no Alt entry.
    for (int key = 44; key <= 50; ++key) t[key].alt = static_cast<std::uint8_t>(key);  // Z..M
    t[51].alt = 51;  // ,
    t[52].alt = 52;  // .
    t[53].alt = 53;  // /
    t[55] = {0, 0, 150, 55};  // keypad *
    // 57, the space bar, has no extended entry.
    for (int f = 0; f < 10; ++f) {  // F1..F10
        const auto plain = static_cast<std::uint8_t>(59 + f);
        t[59 + f] = {plain, static_cast<std::uint8_t>(84 + f), static_cast<std::uint8_t>(94 + f),
                     static_cast<std::uint8_t>(104 + f)};
    }
    // The keypad with Num Lock off: its cursor codes, the digit (a character) with Shift, no Alt.
    t[71] = {71, 0, 119, 0};   // 7 Home
    t[72] = {72, 0, 141, 0};   // 8 Up
    t[73] = {73, 0, 132, 0};   // 9 Page Up
    t[74] = {0, 0, 142, 74};   // keypad -
    t[75] = {75, 0, 115, 0};   // 4 Left
    t[76] = {76, 0, 143, 76};  // 5, the centre key
    t[77] = {77, 0, 116, 0};   // 6 Right
    t[78] = {0, 0, 144, 78};   // keypad +
    t[79] = {79, 0, 117, 0};   // 1 End
    t[80] = {80, 0, 145, 0};   // 2 Down
    t[81] = {81, 0, 118, 0};   // 3 Page Down
    t[82] = {82, 0, 146, 0};   // 0 Insert
    t[83] = {83, 0, 147, 0};   // . Delete
    t[87] = {133, 135, 137, 139};  // F11
    t[88] = {134, 136, 138, 140};  // F12
    return t;
}();

// The cursor block and the keypad's Enter and slash (extended-key flag set), by scan code.
struct CursorKey {
    unsigned scanCode;
    Columns columns;
};

constexpr std::array<CursorKey, 12> cursorBlockTable{{
    {71, {71, 71, 119, 151}},   // Home
    {72, {72, 72, 141, 152}},   // Up
    {73, {73, 73, 132, 153}},   // Page Up
    {75, {75, 75, 115, 155}},   // Left
    {77, {77, 77, 116, 157}},   // Right
    {79, {79, 79, 117, 159}},   // End
    {80, {80, 80, 145, 160}},   // Down
    {81, {81, 81, 118, 161}},   // Page Down
    {82, {82, 82, 146, 162}},   // Insert
    {83, {83, 83, 147, 163}},   // Delete
    {28, {0, 0, 0, 166}},       // keypad Enter
    {53, {0, 0, 149, 164}},     // keypad /
}};

// The column by precedence: Alt, then Ctrl, then Shift; `none` when no modifier is held.
std::uint8_t modifierColumn(const Columns& c, const KeyDown& key, std::uint8_t none) {
    if (key.alt) return c.alt;
    if (key.ctrl) return c.ctrl;
    if (key.shift) return c.shift;
    return none;
}

std::uint8_t cursorBlockCode(const KeyDown& key) {
    for (const CursorKey& entry : cursorBlockTable) {
        if (entry.scanCode == key.scanCode) return modifierColumn(entry.columns, key, entry.columns.plain);
    }
    return 0;
}

bool sameLetter(std::uint8_t a, std::uint8_t b) { return std::tolower(a) == std::tolower(b); }

}  // namespace

std::uint8_t extendedCode(const KeyDown& key) {
    if (key.extendedKey && key.character == 0) return cursorBlockCode(key);
    if (key.scanCode > lastTableScanCode) return 0;
    const Columns& columns = scanCodeTable[key.scanCode];
    const bool modified = key.alt || key.ctrl || key.shift;
    // Without a modifier a key with a character gives that character (through WM_CHAR).
    if (!modified && key.character != 0) return 0;
    const std::uint8_t entry = modifierColumn(columns, key, columns.plain);
    // A letter key keeps its extended entry only while it still types its own letter; a key that
    // a layout or the modifiers turned into another character types that character instead.
    if (entry != 0 && !sameLetter(key.character, key.unshiftedCharacter)) return 0;
    return entry;
}

bool passSysKeyToSystem(unsigned virtualKey, std::uint8_t code) {
    const std::uint8_t altF4 = 'k';
    return virtualKey != virtualKeyF10 && virtualKey != virtualKeyAlt && code != altF4;
}

}  // namespace brask::win32keys
