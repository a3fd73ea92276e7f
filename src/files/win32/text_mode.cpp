/*
 * Turns stored bytes into text in one pass and reports how far it read and wrote, so that
 * TextFile::read can go on from there.
 */
#include "files/win32/text_mode.h"

namespace brask::files {

TextModeStep translateTextMode(std::span<const std::uint8_t> stored, bool storedEndsFile, std::span<std::uint8_t> out) {
    TextModeStep step;
    std::size_t& in = step.consumed;
    while (in < stored.size() && step.produced < out.size()) {
        const std::uint8_t byte = stored[in];
        if (byte == textEndByte) {
            // The byte 26 is not counted as consumed: "ab", 26, "c" gives consumed 2 and produced
            // 2.
            step.ended = true;
            break;
        }
        if (byte == '\r') {
            const bool last = in + 1 == stored.size();
            if (last && !storedEndsFile) break;
            if (!last && stored[in + 1] == '\n') {
                out[step.produced++] = '\n';
                in += 2;
                continue;
            }
        }
        out[step.produced++] = byte;
        ++in;
    }
    return step;
}

}  // namespace brask::files
