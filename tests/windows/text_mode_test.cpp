// The Windows text-mode rule on plain bytes: what the game's reader gets from game.txt on Windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/win32/text_mode.h"

namespace brask::files {
namespace {

std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The whole text of `stored` read through the rule in pieces of `piece` stored bytes, the way a
// reader with a small buffer meets it: a CR at the end of a piece is held back, and the reader
// then offers a longer piece.
std::string readInPieces(const std::string& stored, std::size_t piece, std::size_t outRoom) {
    std::string text;
    std::size_t at = 0;
    std::size_t want = piece;
    for (;;) {
        const std::size_t take = std::min(want, stored.size() - at);
        const bool endsFile = at + take == stored.size();
        std::vector<std::uint8_t> out(outRoom);
        const TextModeStep step = translateTextMode(bytesOf(stored).subspan(at, take), endsFile, out);
        text.append(reinterpret_cast<const char*>(out.data()), step.produced);
        at += step.consumed;
        if (step.ended) break;
        if (step.consumed == 0 && step.produced == 0) {
            if (endsFile) break;
            want = take + 1;
            continue;
        }
        want = piece;
    }
    return text;
}

struct TextModeCase {
    const char* what;
    std::string stored;
    std::string text;
};

TEST(TextMode, Table) {
    const std::vector<TextModeCase> cases = {
        {"LF lines stay", "1,2\n3,4\n", "1,2\n3,4\n"},
        {"CR LF becomes LF", "1,2\r\n3,4\r\n", "1,2\n3,4\n"},
        {"a lone CR stays", "a\rb", "a\rb"},
        {"CR CR LF keeps the first CR", "a\r\r\nb", "a\r\nb"},
        {"LF CR stays", "a\n\rb", "a\n\rb"},
        {"a CR at the end of the file stays", "a\r", "a\r"},
        {"byte 26 ends the data", "1,2\n\x1a" "3,4\n", "1,2\n"},
        {"byte 26 first: nothing", "\x1a" "abc", ""},
        {"CR before byte 26 stays", "a\r\x1a\n", "a\r"},
        {"other control bytes pass", std::string("\0\x01\x1b\x7f\xff", 5), std::string("\0\x01\x1b\x7f\xff", 5)},
        {"empty", "", ""},
    };
    for (const TextModeCase& c : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4096}}) {
            for (std::size_t room : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
                EXPECT_EQ(readInPieces(c.stored, piece, room), c.text)
                    << c.what << ", pieces of " << piece << ", room " << room;
            }
        }
    }
}

TEST(TextMode, CarriageReturnAtTheEndOfAPieceWaitsForTheNext) {
    std::uint8_t out[8];
    const TextModeStep held = translateTextMode(bytesOf("ab\r"), false, out);
    EXPECT_EQ(held.consumed, 2u);
    EXPECT_EQ(held.produced, 2u);
    EXPECT_FALSE(held.ended);
    const TextModeStep last = translateTextMode(bytesOf("ab\r"), true, out);
    EXPECT_EQ(last.consumed, 3u);
    EXPECT_EQ(last.produced, 3u);
}

TEST(TextMode, StopsAtByte26WithoutConsumingIt) {
    std::uint8_t out[8];
    const TextModeStep step = translateTextMode(bytesOf("ab\x1a" "cd"), true, out);
    EXPECT_TRUE(step.ended);
    EXPECT_EQ(step.consumed, 2u);
    EXPECT_EQ(step.produced, 2u);
}

}  // namespace
}  // namespace brask::files
