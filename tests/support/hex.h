// 32-bit values (colours, pixels) in test messages and logs: "0x" and eight lower-case digits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace brask::test {

inline std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return text;
}

}  // namespace brask::test
