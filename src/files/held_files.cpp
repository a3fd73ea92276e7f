// Files held in memory, and the file object's choice between them and the platform's files on disk.
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

#include "files/files.h"

namespace brask::files {
namespace {

struct HeldFolder {
    bool active = false;
    std::string prefix;  // the folder and "/", spelt as sameSeparators spells it
    std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>, std::less<>> files;
};

HeldFolder& heldFolder() {
    static HeldFolder folder;
    return folder;
}

// The picture loader turns the other platform's separator into this one's (a slash into a backslash
// on Windows, a backslash into a slash elsewhere) before it opens a name, and the game's other
// readers do not: the held folder answers both spellings of one name, so both are read as slashes,
// in the folder, in the names held and in the paths asked for.
std::string sameSeparators(std::string_view path) {
    std::string spelt(path);
    std::replace(spelt.begin(), spelt.end(), '\\', '/');
    return spelt;
}

// The name under the held folder that `path` asks for, or nothing when the path lies outside it.
std::optional<std::string> heldName(const HeldFolder& held, const std::string& path) {
    if (!held.active) return std::nullopt;
    std::string spelt = sameSeparators(path);
    if (!spelt.starts_with(held.prefix)) return std::nullopt;
    return spelt.substr(held.prefix.size());
}

}  // namespace

void holdInMemory(const std::string& folder, HeldFiles files) {
    HeldFolder held;
    held.active = true;
    held.prefix = sameSeparators(folder) + "/";
    for (auto& [name, bytes] : files) {
        held.files.emplace(sameSeparators(name), std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
    }
    heldFolder() = std::move(held);
}

OpenProblem whyCannotOpen(const std::string& path) {
    const HeldFolder& held = heldFolder();
    const std::optional<std::string> name = heldName(held, path);
    if (!name) return detail::whyCannotOpenOnDisk(path);
    OpenProblem problem;
    problem.missing = held.files.find(*name) == held.files.end();
    return problem;
}

ReadOnlyFile::~ReadOnlyFile() { close(); }

bool ReadOnlyFile::open(const std::string& path) {
    close();
    const HeldFolder& held = heldFolder();
    const std::optional<std::string> name = heldName(held, path);
    if (!name) return openOnDisk(path);
    const auto found = held.files.find(*name);
    if (found == held.files.end()) return false;
    held_ = found->second;
    size_ = held_->size();
    return true;
}

void ReadOnlyFile::close() {
    held_.reset();
    closeOnDisk();
    size_ = 0;
}

std::size_t ReadOnlyFile::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t bytes) {
    if (held_ == nullptr) return readOnDisk(offset, into, bytes);
    if (offset >= held_->size()) return 0;
    const auto got = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, held_->size() - offset));
    std::memcpy(into, held_->data() + offset, got);
    return got;
}

// A file held in memory has no holes.
std::uint64_t ReadOnlyFile::dataFrom(std::uint64_t offset) const {
    return held_ == nullptr ? dataOnDiskFrom(offset) : std::min(offset, size_);
}

}  // namespace brask::files
