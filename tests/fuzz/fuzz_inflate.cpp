// libFuzzer entry for the deflate decoder: any bytes in, never more than the limit out. A stream
// that ends well must end the same way again when given exactly the bytes it took and exactly the
// room it filled, and be cut short by a byte less.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "files/inflate.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

constexpr std::size_t limit = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using brask::files::InflateStatus;
    const std::span<const std::uint8_t> packed(data, size);
    std::vector<std::uint8_t> out;
    const brask::files::InflateResult result = brask::files::inflateRaw(packed, limit, out);
    require(result.produced <= limit && out.size() == result.produced);
    if (result.status != InflateStatus::ok) return 0;
    require(result.consumed > 0 && result.consumed <= size);

    std::vector<std::uint8_t> again;
    const auto exact = brask::files::inflateRaw(packed.first(result.consumed), result.produced, again);
    require(exact.status == InflateStatus::ok && exact.consumed == result.consumed && again == out);
    std::vector<std::uint8_t> cut;
    require(brask::files::inflateRaw(packed.first(result.consumed - 1), limit, cut).status == InflateStatus::cutShort);
    if (result.produced > 0) {
        std::vector<std::uint8_t> cramped;
        require(brask::files::inflateRaw(packed, result.produced - 1, cramped).status == InflateStatus::tooLarge);
    }
    return 0;
}
