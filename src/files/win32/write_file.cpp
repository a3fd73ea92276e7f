// Whole files or nothing with Win32 calls: a temporary file beside the target, flushed, then put in
// its place by ReplaceFileW (which keeps the old file's attributes) or MoveFileExW.
#include "files/files.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "files/win32/system_message.h"

namespace brask::files {

namespace {

// Paths are byte strings in the system's ANSI code page, as the readers pass them to CreateFileA.
std::wstring widened(const std::string& path) {
    const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
    return wide;
}

std::atomic<unsigned> temporaryCount{0};

// "name.1234-5.part" beside "name".
std::wstring temporaryNameBeside(const std::wstring& path) {
    return path + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(temporaryCount++) + L".part";
}

bool writeAll(HANDLE file, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, want, &wrote, nullptr)) return false;
        done += wrote;
    }
    return FlushFileBuffers(file) != 0;
}

// A plain file at the target is replaced keeping its attributes; a missing one, or one that
// ReplaceFileW cannot handle (a symbolic link), is moved over.
bool putInPlace(const std::wstring& temporary, const std::wstring& target) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool plainFile =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    if (plainFile && ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                  nullptr)) {
        return true;
    }
    return MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace

bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& reason) {
    const std::wstring target = widened(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (path.empty() || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))) {
        reason = systemMessage(path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return false;
    }
    const std::wstring temporary = temporaryNameBeside(target);
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = systemMessage(GetLastError());
        return false;
    }
    bool done = writeAll(file, bytes);
    DWORD error = done ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    if (done && !putInPlace(temporary, target)) {
        error = GetLastError();
        done = false;
    }
    if (!done) {
        DeleteFileW(temporary.c_str());
        reason = systemMessage(error);
    }
    return done;
}

}  // namespace brask::files
