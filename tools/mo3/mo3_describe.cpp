// Reading a module back with libopenmpt, the player the game's audio uses.
#include <libopenmpt/libopenmpt.h>

#include <memory>
#include <stdexcept>

#include "tools/mo3/mo3.h"
#include "tools/mo3/openmpt_string.h"

namespace brask::mo3 {

namespace {

// Loads a module from memory through libopenmpt's C interface and copies its metadata, duration
// and channel count into plain values. The deleter ties the library's handle to a unique_ptr, so
// the module is destroyed on every way out, also when a later step throws.
struct ModuleDeleter {
    void operator()(openmpt_module* module) const { openmpt_module_destroy(module); }
};

}  // namespace

ModuleDescription describeModule(const std::vector<std::uint8_t>& fileBytes) {
    int error = 0;
    const char* errorMessage = nullptr;
    std::unique_ptr<openmpt_module, ModuleDeleter> module(openmpt_module_create_from_memory2(
        fileBytes.data(), fileBytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_store,
        nullptr, &error, &errorMessage, nullptr));
    // Taken before the handle is tested, so the library's message passes through takeOpenmptString
    // whether loading worked or not.
    const std::string message = takeOpenmptString(errorMessage);
    if (!module) throw std::runtime_error("libopenmpt cannot load it: " + (message.empty() ? "unknown error" : message));
    ModuleDescription description;
    description.type = takeOpenmptString(openmpt_module_get_metadata(module.get(), "type"));
    description.title = takeOpenmptString(openmpt_module_get_metadata(module.get(), "title"));
    description.durationSeconds = openmpt_module_get_duration_seconds(module.get());
    description.channels = openmpt_module_get_num_channels(module.get());
    return description;
}

}  // namespace brask::mo3
