/*
 * Reads byte ranges of a disk file at explicit offsets. The object owns one handle, -1 meaning
 * none: open sets it, readAt uses it and the destructor closes it.
 */
#include "picture_file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>

namespace brask::bitmap {

namespace {

HANDLE handleOf(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

PictureFile::~PictureFile() {
    if (handle_ != -1) CloseHandle(handleOf(handle_));
}

bool PictureFile::open(const char* path) {
    // Directories fail CreateFile without FILE_FLAG_BACKUP_SEMANTICS; pipes and devices are
    // refused by the type check.
    const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER length{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &length) || length.QuadPart < 0) {
        CloseHandle(file);
        return false;
    }
    // Replaced only after the new file passes its checks, so a failed open keeps the previous file
    // and size.
    if (handle_ != -1) CloseHandle(handleOf(handle_));
    handle_ = reinterpret_cast<std::intptr_t>(file);
    size_ = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

std::size_t PictureFile::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t bytes) {
    std::size_t got = 0;
    while (handle_ != -1 && got < bytes) {
        OVERLAPPED at{};
        // The position is split into 32-bit halves: 0x100000010 gives Offset 0x10 and OffsetHigh
        // 1.
        at.Offset = static_cast<DWORD>(offset + got);
        at.OffsetHigh = static_cast<DWORD>((offset + got) >> 32);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes - got, 1u << 30));
        DWORD n = 0;
        // End of file and errors both stop here, so a count below `bytes` does not tell which.
        if (!ReadFile(handleOf(handle_), into + got, want, &n, &at) || n == 0) break;
        got += n;
    }
    return got;
}

}  // namespace brask::bitmap
