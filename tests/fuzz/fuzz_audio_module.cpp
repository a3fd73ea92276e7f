// libFuzzer entry for the audio layer's opening of a tracker module from bytes, as it opens the
// castle's tune: any bytes either give no module or a module that renders a few blocks of finite
// samples, with the caller's bytes gone before the first one.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/music_module.h"

namespace {

constexpr std::size_t blockFrames = 1024;
constexpr int blocks = 4;

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy that dies before rendering, so that a module holding on to the bytes is caught.
    auto bytes = std::make_unique<std::vector<std::uint8_t>>(data, data + size);
    std::unique_ptr<brask::audio::MusicModule> module = brask::audio::MusicModule::fromBytes(bytes->data(), bytes->size());
    bytes.reset();
    if (!module) return 0;
    module->start();
    static std::vector<float> mix(2 * blockFrames);
    static std::vector<float> scratch(2 * blockFrames);
    for (int i = 0; i < blocks; ++i) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        module->renderAdd(mix.data(), scratch.data(), blockFrames);
        for (float sample : mix) require(std::isfinite(sample));
    }
    return 0;
}
