// Files: the one way every reader of the game opens a file. A game directory comes from anyone, so
// whatever a name points at, opening it neither blocks (a FIFO), nor reads a directory, nor costs more
// than the reader's stated limit. The platform's calls live in posix/ or win32/ (chosen by CMake).
// A folder may also be held in memory (a castle unpacked from a zip): its files are then opened from
// there, by the same calls, and never from disk.
//
// Sizes and offsets are in bytes. Paths are byte strings, passed to the system as they are. Any thread
// may call these functions; one object belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brask::files {

// A regular file open for reading by offset.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Opens a regular file. Anything else (a directory, a FIFO, a device) is refused without waiting
    // for a writer, and the type is checked on the opened file itself, so nothing swapped in between a
    // check and the open gets through. False when it cannot be opened; a file open before is closed.
    // A path under the folder held in memory opens the file held there, if any (holdInMemory).
    bool open(const std::string& path);
    bool isOpen() const { return handle_ != closedHandle || held_ != nullptr; }
    void close();

    // The file's length when it was opened.
    std::uint64_t size() const { return size_; }

    // Reads up to `bytes` bytes from `offset` into `into`; returns how many arrived: fewer only at the
    // end of the file (it may have shrunk since it was opened) or on a read error.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t bytes);

    // The first offset at or after `offset` that holds stored data: a sparse file's holes read as
    // zeros that are not stored, and a reader passing over zeros need not read them. size() when
    // only a hole follows; `offset` itself when the system cannot tell.
    std::uint64_t dataFrom(std::uint64_t offset) const;

private:
    // The platform's part (posix/, win32/, web/): a file on disk.
    bool openOnDisk(const std::string& path);
    void closeOnDisk();
    std::size_t readOnDisk(std::uint64_t offset, std::uint8_t* into, std::size_t bytes);
    std::uint64_t dataOnDiskFrom(std::uint64_t offset) const;

    static constexpr std::intptr_t closedHandle = -1;
    std::intptr_t handle_ = closedHandle;  // the platform's file handle
    std::shared_ptr<const std::vector<std::uint8_t>> held_;  // or the bytes of a file held in memory
    std::uint64_t size_ = 0;
};

// A text file read once from front to back, in pieces of the caller's choosing. The POSIX build gives
// the stored bytes as they are; the Windows build reads in the system's text mode (CR LF arrives as
// LF, and a byte 26 ends the data). This is the only place where the two differ.
class TextFile {
public:
    // As ReadOnlyFile::open.
    bool open(const std::string& path);
    void close();

    // The next bytes, up to `bytes` of them; 0 at the end of the data or on a read error.
    std::size_t read(std::uint8_t* into, std::size_t bytes);
    // Passes over the zeros of a hole at the read position without reading them (ReadOnlyFile::dataFrom).
    void skipHole();

private:
    ReadOnlyFile file_;
    std::uint64_t position_ = 0;  // in the stored bytes
    bool ended_ = false;          // the Windows build: byte 26 was reached
};

enum class ReadResult { ok, cannotOpen, tooLarge };

// Reads a whole regular file into `out` when it holds at most `limit` bytes. A larger file is not
// read at all (tooLarge) and `out` is left empty, as it is on cannotOpen. A file that shrinks while it
// is read gives what it still held.
ReadResult readWholeFile(const std::string& path, std::size_t limit, std::string& out);

// The existence test: the path names a regular file that can be opened for reading. Opens and closes
// it; never blocks.
bool isReadableRegularFile(const std::string& path);

// Why a path does not open as ReadOnlyFile::open would open it: `missing` when nothing is there (or a
// folder on the way is not there), and `reason` in the system's own words ("Permission denied",
// "Too many levels of symbolic links", "Is a directory") or "not a regular file" for a FIFO or a
// device. Both empty and false when it opens. Never blocks.
struct OpenProblem {
    bool missing = false;
    std::string reason;
};
// Under the folder held in memory: missing when the name is not held (holdInMemory).
OpenProblem whyCannotOpen(const std::string& path);
namespace detail {
// The platform's part (posix/, win32/): a path on disk.
OpenProblem whyCannotOpenOnDisk(const std::string& path);
}  // namespace detail

// Writes `bytes` as the whole of `path`, or nothing: they go to a new temporary file beside it,
// which is flushed to the disk and then renamed over `path` (ReplaceFileW/MoveFileExW on Windows), so
// that a reader sees the old file or the new one, never a part. A symbolic link at `path` is replaced
// by the file, never written through. True when done; on failure the temporary file is removed,
// `path` is as it was and `reason` says why in the system's words ("No space left on device").
bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& reason);

// Files held in memory, by name relative to their folder ("img/1_2_n.bmp", "/" separated).
using HeldFiles = std::map<std::string, std::vector<std::uint8_t>>;

// From now on every path `folder` + "/" + NAME opens the file held under NAME, and a NAME not held
// cannot be opened: nothing under `folder` is read from disk. `folder` is a path as the readers
// form it (any string; it need not exist). A backslash and a slash count as one separator here, in
// `folder`, in the names and in the paths opened, on every platform: the picture loader turns each
// into the platform's own before it opens a name ("C:/castle.zip/img/1_2_n.bmp" arrives as
// "C:\castle.zip\img\1_2_n.bmp" on Windows, "a\b.zip/img/1_2_n.bmp" as "a/b.zip/img/1_2_n.bmp"
// elsewhere). Replaces what was held before; files already open keep their bytes. Called before
// other threads open files and never while they do (the game holds its castle once, at start-up).
void holdInMemory(const std::string& folder, HeldFiles files);

// The running program's path, absolute, with symbolic links resolved, of any length the system
// gives; empty when it cannot be found. The game finds its castle beside it; the game's tests
// define their own to point it at a directory they made (each platform's definition has its own
// object file).
std::string executablePath();

}  // namespace brask::files
