// A dictionary file opened many times in one process is mapped once, while
// anyone holds it; a file replaced on disk gets a mapping of its own.

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/dictionary/mapped_file.h"
#include "engine/dictionary/open_compiled_dictionary.h"
#include "engine/dictionary/tests/dictionary_fixture.h"

namespace mv::testing {
namespace {

// Lines of /proc/self/maps that map the file.
int MappingsOf(const std::filesystem::path& path) {
    std::ifstream maps("/proc/self/maps");
    const std::string name = std::filesystem::canonical(path).string();
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
        if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0) ++count;
    }
    return count;
}

std::shared_ptr<const MappedFile> Map(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_GE(fd.Get(), 0);
    return SharedMapping(fd.Get(), std::filesystem::file_size(path));
}

std::string Bytes(const MappedFile& mapping) {
    return std::string(reinterpret_cast<const char*>(mapping.Data()), mapping.Size());
}

TEST(SharedMappingTest, OneMappingPerFileWhileHeldAndANewOneForAReplacedFile) {
    TempDir dir;
    WriteFile(dir / "a", std::string(5000, 'a'));
    WriteFile(dir / "b", std::string(5000, 'b'));
    std::shared_ptr<const MappedFile> first = Map(dir / "a");
    std::shared_ptr<const MappedFile> second = Map(dir / "a");
    std::shared_ptr<const MappedFile> other = Map(dir / "b");
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    EXPECT_EQ(Bytes(*other), std::string(5000, 'b'));

    // Replaced under the same name (a new file, as an update writes it): its own mapping, its own bytes.
    WriteFile(dir / "new", std::string(6000, 'n'));
    std::filesystem::rename(dir / "new", dir / "a");
    std::shared_ptr<const MappedFile> replaced = Map(dir / "a");
    EXPECT_NE(replaced, first);
    EXPECT_EQ(Bytes(*replaced), std::string(6000, 'n'));
    EXPECT_EQ(Bytes(*first), std::string(5000, 'a'));

    // Once nobody holds a mapping it is gone; the next one is made afresh.
    replaced.reset();
    EXPECT_EQ(MappingsOf(dir / "a"), 0);
    EXPECT_EQ(Bytes(*Map(dir / "a")), std::string(6000, 'n'));
}

TEST(SharedMappingTest, DictionariesOpenedOnOneFileShareItsMapping) {
    TempDir dir;
    DictionarySource source;
    for (const char* word : {"apple", "pear", "plum"}) source.entries.push_back(SimpleEntry(word));
    const std::string path = (dir / "shared.sdej").string();
    dictcompiler::WriteCompiledDictionaryFile(source, path, CompiledFormat::k50);
    {
        Dictionary_EX one = OpenCompiledDictionaryFile(path);
        Dictionary_EX two = OpenCompiledDictionaryFile(path);
        EXPECT_EQ(MappingsOf(path), 1);
        EXPECT_EQ(Headwords(one.Lookup("pear")), std::vector<std::string>{"pear"});
        EXPECT_EQ(Headwords(two.Lookup("plum")), std::vector<std::string>{"plum"});
        Dictionary_EX three = OpenCompiledDictionaryFile(path);
        EXPECT_EQ(MappingsOf(path), 1);
    }
    EXPECT_EQ(MappingsOf(path), 0);
}

}  // namespace
}  // namespace mv::testing
