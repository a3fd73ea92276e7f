// The panel's code page 437 bytes as the words a screen reader is given.
#include <gtest/gtest.h>

#include "display/screen_words.h"

namespace brask {
namespace {

TEST(ScreenWords, PanelBytesBecomeUtf8Text) {
    const struct {
        std::string_view panel;
        std::string_view words;
    } cases[] = {
        {"", ""},
        {"A door opens.", "A door opens."},
        {"one^two^^three", "one\ntwo\n\nthree"},       // "^" starts a line, as on the panel
        {"caf\x82 \x9c" "5", "caf\xC3\xA9 \xC2\xA3" "5"},  // 130 é (two bytes), 156 £
        {"\xB0\xDB\xFE", "\xE2\x96\x91\xE2\x96\x88\xE2\x96\xA0"},  // shades and blocks: three bytes
        {"\xFF", "\xC2\xA0"},                           // the last byte: a no-break space
        {"a\tb\x01" "c\x7F", "a b c "},                  // control bytes are no words
    };
    for (const auto& c : cases) EXPECT_EQ(screenWordsUtf8(c.panel), c.words) << c.panel;
}

}  // namespace
}  // namespace brask
