/*
 * Makes the folders tests work in and reads and writes whole files, throwing when that fails. Each
 * TempDir lies inside the one process folder, so removing that folder also takes any TempDir left
 * behind.
 */
#include "testsupport/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace mv::testing {

namespace fs = std::filesystem;

namespace {
fs::path MakeUniqueDir(const fs::path& parent, const std::string& prefix) {
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    // mkdtemp creates the folder and replaces the six X's in place, so pattern then holds the real
    // path.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder under " + parent.string());
    return pattern;
}

fs::path BaseTempDir() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? fs::path(tmp) : fs::temp_directory_path();
}
}  // namespace

TempDir::TempDir() : path_(MakeUniqueDir(ProcessTempDir(), "t")) {}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ignored);
}

const fs::path& ProcessTempDir() {
    // Made on the first call; later calls return the same folder.
    static const fs::path dir = MakeUniqueDir(BaseTempDir(), "mvtest-");
    return dir;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    // A bare file name has no parent, and there is nothing to create.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace mv::testing
