// A temporary directory of test material (sounds, modules, broken files), removed with the object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace brask::audiotest {

class TestFiles {
public:
    TestFiles();
    ~TestFiles();
    TestFiles(const TestFiles&) = delete;
    TestFiles& operator=(const TestFiles&) = delete;

    // Writes `bytes` under `name` and returns the full path.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes);
    std::string path(const std::string& name) const { return (directory_ / name).string(); }

private:
    std::filesystem::path directory_;
};

}  // namespace brask::audiotest
