// libopenmpt's strings as std::string: it hands out C strings that the caller must free with
// openmpt_free_string. Any thread.
#pragma once

#include <libopenmpt/libopenmpt.h>

#include <string>

namespace brask::mo3 {

// A copy of `text` (empty for null), which is freed.
inline std::string takeOpenmptString(const char* text) {
    if (text == nullptr) return {};
    std::string copy(text);
    openmpt_free_string(text);
    return copy;
}

}  // namespace brask::mo3
