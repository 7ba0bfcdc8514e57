#pragma once
// A temporary folder owned by a test: made fresh, removed with everything in it.

#include <filesystem>
#include <string>

namespace mv::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The folder of this test process, made by the test main; it also holds the
// process's own registry (MEROVANCE_REGISTRY points into it).
const std::filesystem::path& ProcessTempDir();

// Writes a whole file, creating its parent folders.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace mv::testing
