// Reading a picture file by offset, for the BMP reader. The platform's file calls live in
// posix/picture_file.cpp (chosen by CMake); nothing else in the display includes them.
//
// A PictureFile belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brask::bitmap {

class PictureFile {
public:
    PictureFile() = default;
    ~PictureFile();
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    // Opens a regular file for reading. Anything else (a directory, a FIFO, a device) is refused
    // without waiting for a writer. False when the file cannot be opened.
    bool open(const char* path);

    // The file's length in bytes when it was opened.
    std::uint64_t size() const { return size_; }

    // Reads up to `bytes` bytes from `offset` into `into` and returns how many arrived: fewer only
    // at the end of the file (it may have shrunk since it was opened) or on a read error.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t bytes);

private:
    std::intptr_t handle_ = -1;  // the platform's file handle; -1 when none is open
    std::uint64_t size_ = 0;
};

}  // namespace brask::bitmap
