// The castle brask-tool new writes for an author to start from: a few cells, a sign, a door opened
// with a letter, a trap and the way out, with comments on every field. game.txt has no comment
// syntax of its own, so the comments are the separator lines, which the game reads and ignores.
// They also say that the game's fixed welcome, shown wherever no spot matches, names Castle Brask.
#pragma once

#include <string>
#include <string_view>

#include "tools/paint/paint.h"

namespace brask::tool {

inline constexpr std::string_view starterGameText =
    "0,0,0,0,0,0\n"
    "0,4,4,0,0,0\n"
    "0,1,0,0,0,0\n"
    "0,1,1,3,0,0\n"
    "0,1,0,0,0,0\n"
    "0,1,0,0,0,0\n"
    "0,2,0,0,0,0\n"
    "0,0,0,0,0,0\n"
    "1,6,0\n"
    "-- Above: the grid, 8 rows of 6 from the north. 0 wall; floor 1 stone, 2 brick, 3 moss, 4 wood.\n"
    "6,1,n,_,-\n"
    "You stand at the foot of a long corridor. The cursor keys walk and turn.^"
    "Where a text names a letter, press it to act. Escape leaves the game.\n"
    "-- The line after the grid is the start: COLUMN,ROW,FACING (0 north, 1 west, 2 south, 3 east).\n"
    "6,1,s,_,-\n"
    "A brick wall. There is no way back.\n"
    "-- Each spot: a free line like this one, then ROW,COLUMN,FACING(n w s e),TRIGGER,SOUND, then text.\n"
    "3,1,w,_,-\n"
    "Scratched into the stone: an arrow pointing north, and under it: EXIT.\n"
    "-- TRIGGER: _ fires on every frame there; a small letter fires when that key is pressed.\n"
    "2,1,w,o,creak\n"
    "You open the door a crack: a broom cupboard, nothing more. You shut it again.\n"
    "-- The first spot that matches wins: a letter spot goes before the _ spot of the same wall.\n"
    "2,1,w,_,-\n"
    "A small wooden door. Press O to open it.\n"
    "-- A % after the trigger makes the spot fatal. SOUND names sfx/NAME.ogg, - for none.\n"
    "3,3,e,l%,trap\n"
    "Blades spring from the wall. The lever was a trap.\n"
    "-- In the text, ^ starts a new panel line: 79 characters a line, 9 lines at most.\n"
    "3,3,e,_,-\n"
    "A rusty lever sticks out of the mossy wall. Press L to pull it.\n"
    "-- A sign that tells the player the letter of the way out.\n"
    "4,1,e,_,-\n"
    "Painted on the wall in red: THE GATE OPENS FOR X.\n"
    "-- The way out: X, the letter on the sign.\n"
    "1,1,n,x,fanfare\n"
    "The gate has heard the right letter: you are free to go. You have escaped!^"
    "Press Escape to leave, or explore on.\n"
    "-- Where no spot matches, the panel shows the game's fixed welcome, which names Castle Brask in every "
    "castle: put a _ spot wherever that welcome would be wrong for yours.\n"
    "1,1,n,_,-\n"
    "A portcullis, and daylight beyond it. Beside it a slot waits for a letter.\n";

inline constexpr std::string_view starterPaintText =
    "# What brask-tool paint draws on particular walls: ROW,COLUMN,FACING,MARK[,WORDS]\n"
    "# (FACING n, w, s or e as in game.txt: the wall that cell faces that way). Marks: door,\n"
    "# portcullis, window, shelves, hearth, altar, banner, well, warning, arrow-left,\n"
    "# arrow-right, hatch, lever, doorway. Several marks on one wall are drawn in turn.\n"
    "3,1,w,arrow-right,EXIT\n"
    "2,1,w,door\n"
    "3,3,e,lever\n"
    "4,1,e,warning,THE GATE OPENS FOR X\n"
    "1,1,n,portcullis\n"
    "1,2,e,window\n";

// "sunken-keep" names the castle "SUNKEN KEEP": the title a castle gets from its folder's name.
inline std::string titleFromName(std::string_view folderName) {
    std::string name(folderName);
    for (char& c : name) {
        if (c == '-' || c == '_') c = ' ';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

// The starter's paint.txt, which names the castle for its title picture.
inline std::string starterPaint(std::string_view title) {
    return std::string(starterPaintText) +
           "# The castle's name on the title picture (paint --title NAME overrides it):\n" +
           std::string(paint::titleField) + "," + std::string(title) + "\n";
}

}  // namespace brask::tool
