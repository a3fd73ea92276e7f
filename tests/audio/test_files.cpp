/*
 * The constructor makes a uniquely named directory, write() fills it through path(), and the
 * destructor deletes it.
 */
#include "tests/audio/test_files.h"

#include <cstdlib>
#include <fstream>

namespace brask::audiotest {

TestFiles::TestFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brask-sounds-XXXXXX").string();
    // mkdtemp replaces the X's in place; on failure directory_ stays empty and the destructor
    // removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) directory_ = pattern;
}

TestFiles::~TestFiles() {
    // Taking an error_code keeps filesystem errors from throwing out of the destructor.
    std::error_code ignored;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
}

std::string TestFiles::write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string full = path(name);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return full;
}

}  // namespace brask::audiotest
