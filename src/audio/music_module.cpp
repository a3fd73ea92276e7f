/*
 * A module file is read whole, parsed by libopenmpt and later rendered on demand, each call
 * continuing where the last one stopped. Loading gives nullptr on failure, so an existing object
 * has a module to render and destroy.
 */
#include "audio/music_module.h"

#include <libopenmpt/libopenmpt.h>

#include "files/files.h"
#include "audio/pcm.h"

namespace brask::audio {

std::unique_ptr<MusicModule> MusicModule::load(const std::string& path) {
    std::string bytes;
    if (files::readWholeFile(path, largestModuleBytes, bytes) != files::ReadResult::ok) return nullptr;
    return fromBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// libopenmpt copies what it needs while it loads: the bytes may go as soon as this returns.
std::unique_ptr<MusicModule> MusicModule::fromBytes(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return nullptr;
    int error = 0;
    openmpt_module* module = openmpt_module_create_from_memory2(
        bytes, size, openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, &error, nullptr, nullptr);
    if (module == nullptr) return nullptr;
    openmpt_module_set_repeat_count(module, -1);
    // The constructor is private, out of reach of std::make_unique.
    return std::unique_ptr<MusicModule>(new MusicModule(module));
}

MusicModule::~MusicModule() { openmpt_module_destroy(module_); }

void MusicModule::renderAdd(float* mix, float* scratch, std::size_t frames) {
    // Returning before the read keeps an unstarted tune at its beginning.
    if (!playing_.load(std::memory_order_acquire)) return;
    std::size_t rendered =
        openmpt_module_read_interleaved_float_stereo(module_, outputRate, frames, scratch);
    // Only the frames libopenmpt reports are added; beyond them `scratch` may hold old samples.
    for (std::size_t i = 0; i < rendered * 2; ++i) mix[i] += scratch[i];
}

}  // namespace brask::audio
