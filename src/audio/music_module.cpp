#include "music_module.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <libopenmpt/libopenmpt.h>

#include "pcm.h"

namespace brask::audio {
namespace {

// The largest module file read: far above any tune, low enough that a wrong file cannot take the
// machine's memory.
constexpr std::streamoff kLargestModuleBytes = 64 << 20;

std::vector<char> readWholeFile(const std::string& path) {
    // Only a regular file: opening a FIFO named like the tune would block the game's thread.
    std::error_code notAFile;
    if (!std::filesystem::is_regular_file(path, notAFile)) return {};
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::streamoff size = in.tellg();
    if (size <= 0 || size > kLargestModuleBytes) return {};
    std::vector<char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.data(), size)) return {};
    return bytes;
}

}  // namespace

std::unique_ptr<MusicModule> MusicModule::load(const std::string& path) {
    std::vector<char> bytes = readWholeFile(path);
    if (bytes.empty()) return nullptr;
    int error = 0;
    openmpt_module* module = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, &error, nullptr, nullptr);
    if (module == nullptr) return nullptr;
    openmpt_module_set_repeat_count(module, -1);
    return std::unique_ptr<MusicModule>(new MusicModule(module));
}

MusicModule::~MusicModule() { openmpt_module_destroy(module_); }

void MusicModule::renderAdd(float* mix, float* scratch, std::size_t frames) {
    if (!playing_.load(std::memory_order_acquire)) return;
    std::size_t rendered =
        openmpt_module_read_interleaved_float_stereo(module_, kOutputRate, frames, scratch);
    for (std::size_t i = 0; i < rendered * 2; ++i) mix[i] += scratch[i];
}

}  // namespace brask::audio
