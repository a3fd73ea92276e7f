// Writes small zip files for tests: entries stored as given, with sizes, CRC, method and flags that
// a test may set to anything, true or not.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "files/inflate.h"

namespace brask::test {

struct ZipEntry {
    std::string name;
    std::string data;                 // written as the entry's packed bytes
    std::uint16_t method = 0;         // 0 stored
    std::uint16_t flags = 0;
    std::int64_t claimedBytes = -1;   // the unpacked size the zip states; -1: data.size()
    std::int64_t claimedPacked = -1;  // the packed size the zip states; -1: data.size()
    std::int64_t claimedCrc = -1;     // the CRC-32 the zip states; -1: that of data
};

// `data` as a deflate stream of one stored block (at most 65535 bytes): method 8 with no packing.
inline std::string deflateStored(const std::string& data) {
    const auto length = static_cast<std::uint16_t>(data.size());
    std::string stream = {'\x01', static_cast<char>(length & 0xFF), static_cast<char>(length >> 8),
                          static_cast<char>(~length & 0xFF), static_cast<char>((~length >> 8) & 0xFF)};
    return stream + data;
}

class ZipWriter {
public:
    static std::vector<std::uint8_t> write(const std::vector<ZipEntry>& entries, std::uint16_t claimedCount = 0) {
        std::vector<std::uint8_t> zip;
        std::vector<std::uint8_t> directory;
        for (const ZipEntry& e : entries) {
            const auto offset = static_cast<std::uint32_t>(zip.size());
            const std::uint32_t bytes = e.claimedBytes < 0 ? static_cast<std::uint32_t>(e.data.size())
                                                           : static_cast<std::uint32_t>(e.claimedBytes);
            const std::uint32_t packed = e.claimedPacked < 0 ? static_cast<std::uint32_t>(e.data.size())
                                                             : static_cast<std::uint32_t>(e.claimedPacked);
            const std::uint32_t crc =
                e.claimedCrc < 0
                    ? files::crc32(std::span(reinterpret_cast<const std::uint8_t*>(e.data.data()), e.data.size()))
                    : static_cast<std::uint32_t>(e.claimedCrc);
            put32(zip, 0x04034b50);
            put16(zip, 20), put16(zip, e.flags), put16(zip, e.method), put32(zip, 0);
            put32(zip, crc), put32(zip, packed), put32(zip, bytes);
            put16(zip, static_cast<std::uint16_t>(e.name.size())), put16(zip, 0);
            zip.insert(zip.end(), e.name.begin(), e.name.end());
            zip.insert(zip.end(), e.data.begin(), e.data.end());
            put32(directory, 0x02014b50);
            put16(directory, 20), put16(directory, 20), put16(directory, e.flags), put16(directory, e.method);
            put32(directory, 0), put32(directory, crc), put32(directory, packed), put32(directory, bytes);
            put16(directory, static_cast<std::uint16_t>(e.name.size())), put16(directory, 0), put16(directory, 0);
            put16(directory, 0), put16(directory, 0), put32(directory, 0), put32(directory, offset);
            directory.insert(directory.end(), e.name.begin(), e.name.end());
        }
        const auto directoryOffset = static_cast<std::uint32_t>(zip.size());
        zip.insert(zip.end(), directory.begin(), directory.end());
        const auto count = claimedCount != 0 ? claimedCount : static_cast<std::uint16_t>(entries.size());
        put32(zip, 0x06054b50);
        put16(zip, 0), put16(zip, 0), put16(zip, count), put16(zip, count);
        put32(zip, static_cast<std::uint32_t>(directory.size())), put32(zip, directoryOffset), put16(zip, 0);
        return zip;
    }

private:
    static void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
        put16(out, static_cast<std::uint16_t>(v));
        put16(out, static_cast<std::uint16_t>(v >> 16));
    }
};

}  // namespace brask::test
