// What the player would not read as the author wrote it: panel lines too long or too many for the
// text panel, and UTF-8 characters, which the panel's code page 437 font shows as other glyphs.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brask::check {

// Whole 8 x 8 glyphs that fit on one panel line, and whole lines that fit in the panel, from the
// panel's place on the 640 x 480 screen.
int panelColumns();
int panelRows();

// One message per problem of an event spot's text (lines separated by "^"), in text order.
std::vector<std::string> eventTextProblems(std::string_view text);

}  // namespace brask::check
