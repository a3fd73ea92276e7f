// Files held in memory, and the file object's choice between them and the platform's files on disk.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "files/files.h"

namespace brask::files {
namespace {

struct HeldFolder {
    bool active = false;
    std::string prefix;  // the folder and "/"
    std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>, std::less<>> files;
};

HeldFolder& heldFolder() {
    static HeldFolder folder;
    return folder;
}

}  // namespace

void holdInMemory(const std::string& folder, HeldFiles files) {
    HeldFolder held;
    held.active = true;
    held.prefix = folder + "/";
    for (auto& [name, bytes] : files) {
        held.files.emplace(name, std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
    }
    heldFolder() = std::move(held);
}

OpenProblem whyCannotOpen(const std::string& path) {
    const HeldFolder& held = heldFolder();
    if (!held.active || !path.starts_with(held.prefix)) return detail::whyCannotOpenOnDisk(path);
    OpenProblem problem;
    problem.missing = held.files.find(std::string_view(path).substr(held.prefix.size())) == held.files.end();
    return problem;
}

ReadOnlyFile::~ReadOnlyFile() { close(); }

bool ReadOnlyFile::open(const std::string& path) {
    close();
    const HeldFolder& held = heldFolder();
    if (!held.active || !path.starts_with(held.prefix)) return openOnDisk(path);
    const auto found = held.files.find(std::string_view(path).substr(held.prefix.size()));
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
