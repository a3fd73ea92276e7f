// Opening and reading files with Win32 calls, and text files in the system's text mode.
#include "files/files.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <array>
#include <string>

#include "files/win32/system_message.h"
#include "files/win32/text_mode.h"

namespace brask::files {

namespace {

HANDLE handleOf(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

// The system's own words for an error code, without the line end it ends them with.
std::string systemMessage(unsigned long error) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

namespace {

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

OpenProblem detail::whyCannotOpenOnDisk(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return {error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND, systemMessage(error)};
    }
    OpenProblem problem;
    if (GetFileType(file) != FILE_TYPE_DISK) problem.reason = "not a regular file";
    CloseHandle(file);
    return problem;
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
