// Opening and reading files with Win32 calls, and text files in the system's text mode.
#include "files/files.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <array>

#include "files/win32/text_mode.h"

namespace brask::files {

namespace {

HANDLE handleOf(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

void ReadOnlyFile::closeOnDisk() {
    if (handle_ != closedHandle) CloseHandle(handleOf(handle_));
    handle_ = closedHandle;
}

bool ReadOnlyFile::openOnDisk(const std::string& path) {
    // Directories fail CreateFile without FILE_FLAG_BACKUP_SEMANTICS; pipes and devices are
    // refused by the type check.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER length{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &length) || length.QuadPart < 0) {
        CloseHandle(file);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    size_ = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

std::size_t ReadOnlyFile::readOnDisk(std::uint64_t offset, std::uint8_t* into, std::size_t bytes) {
    std::size_t got = 0;
    while (handle_ != closedHandle && got < bytes) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset + got);
        at.OffsetHigh = static_cast<DWORD>((offset + got) >> 32);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes - got, 1u << 30));
        DWORD n = 0;
        if (!ReadFile(handleOf(handle_), into + got, want, &n, &at) || n == 0) break;
        got += n;
    }
    return got;
}

// Sparse files are not looked into here: everything counts as data.
std::uint64_t ReadOnlyFile::dataOnDiskFrom(std::uint64_t offset) const { return std::min(offset, size_); }

// Text mode as the system's C library reads it: CR LF arrives as LF, and a byte 26 ends the data.
std::size_t TextFile::read(std::uint8_t* into, std::size_t bytes) {
    std::size_t produced = 0;
    std::array<std::uint8_t, 64 * 1024> stored;
    while (!ended_ && produced < bytes) {
        // One byte more than is wanted, so that a CR at the end of the piece can see its LF.
        const std::size_t want = std::min(stored.size(), bytes - produced + 1);
        const std::size_t got = file_.readAt(position_, stored.data(), want);
        if (got == 0) break;
        const bool endsFile = got < want;
        const TextModeStep step = translateTextMode({stored.data(), got}, endsFile, {into + produced, bytes - produced});
        position_ += step.consumed;
        produced += step.produced;
        ended_ = step.ended;
        if (step.consumed == 0 && step.produced == 0) break;
    }
    return produced;
}

}  // namespace brask::files
