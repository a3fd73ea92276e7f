// libFuzzer entry for check's framing of sounds and tunes: any bytes in, an answer out, nothing read
// past the end. An Ogg stream that passes must fail once its last byte is gone.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "tools/check/cut_short.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)brask::check::moduleCutShort(bytes);
    const bool whole = !brask::check::oggCutShort(bytes).has_value();
    if (whole && size > 4 && std::memcmp(data, "OggS", 4) == 0 && !brask::check::oggCutShort(bytes.first(size - 1))) {
        std::abort();
    }
    return 0;
}
