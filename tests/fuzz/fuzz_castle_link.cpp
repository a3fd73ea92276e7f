// libFuzzer entry for castle links (brask-tool new --from): any text in, a refusal with its reason
// or the parts; parts that come out must go into a link again and come back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/link/castle_link.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brask::link;
    const Decoded decoded = partsOfLink(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!decoded.parts) {
        require(!decoded.error.empty());
        return 0;
    }
    const CastleParts& parts = *decoded.parts;
    require(!parts.game.empty() && parts.name.size() + parts.game.size() + parts.paint.size() <= largestParts);
    const Decoded again = partsOfLink("#" + fragmentOf(parts));
    require(again.parts && again.parts->name == parts.name && again.parts->game == parts.game &&
            again.parts->paint == parts.paint);
    return 0;
}
