/*
 * Computes checksums of picture bytes and turns the record of them into text and back. The reader
 * accepts just the line form the writer produces and drops the rest, including the writer's own
 * heading. Reading a written record therefore gives the same checksums.
 */
#include "tools/paint/painted_record.h"

#include <cstdio>

namespace brask::paint {

std::uint64_t fileChecksum(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char byte : bytes) {
        // Without the cast, bytes from 0x80 up could be sign-extended and change the hash between
        // platforms.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

PaintedRecord readPaintedRecord(std::string_view text) {
    PaintedRecord record;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Sixteen digits, a space and at least one character of name make 18.
        if (line.size() < 18 || line[16] != ' ') continue;
        std::uint64_t checksum = 0;
        bool hex = true;
        for (const char c : line.substr(0, 16)) {
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            hex = hex && digit >= 0;
            // A bad digit adds junk here, but hex is then false and the sum is dropped.
            checksum = checksum << 4 | static_cast<std::uint64_t>(digit & 15);
        }
        // Repeated names gather their checksums in one set.
        if (hex) record[std::string(line.substr(17))].insert(checksum);
    }
    return record;
}

std::string formatPaintedRecord(const PaintedRecord& record) {
    std::string text =
        "# The pictures brask-tool paint wrote here, by checksum. A picture that matches no line is\n"
        "# yours: paint leaves it as it is (paint --force paints over it).\n";
    for (const auto& [name, checksums] : record) {
        for (const std::uint64_t checksum : checksums) {
            char digits[17];
            std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(checksum));
            text += std::string(digits) + " " + name + "\n";
        }
    }
    return text;
}

}  // namespace brask::paint
