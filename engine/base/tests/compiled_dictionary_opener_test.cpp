// The format 5.0 / 4.0 opener, with stand-in readers that take over their
// descriptor as the real ones do.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/base/compiled_dictionary_opener.h"
#include "engine/base/shared_rep_handle.h"
#include "testsupport/temp_dir.h"

namespace mv {
namespace {

// Counts the entries of /proc/self/fd, one for each open descriptor. Comparing two counts shows a
// leak without knowing which descriptors the process already had.
int OpenDescriptorCount() {
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    while (dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(dir);
    return count - 1;  // the directory stream's own descriptor
}

// A dictionary that keeps its descriptor while it lives.
class StandInDictionary : public DESharedRep {
public:
    // Takes over fd, and the destructor closes it. Descriptor counts in the tests therefore follow
    // the life of the handles.
    StandInDictionary(int fd, std::string format) : fd_(fd), format_(std::move(format)) {}
    ~StandInDictionary() override { ::close(fd_); }
    int fd() const { return fd_; }
    const std::string& format() const { return format_; }

private:
    int fd_;
    std::string format_;
};
using Handle = SharedRepHandle<StandInDictionary>;

// Reads the header at offset 0 without moving the descriptor; a header of
// another format closes the descriptor and throws CorruptDictionary.
struct StandInReader {
    std::string header;
    // A pointer, so that calls made on a copy of the reader still reach the fixture's counter.
    int* calls;
    Handle operator()(int fd) const {
        ++*calls;
        std::string read(header.size(), '\0');
        // A duplicated descriptor shares its file offset with the original. A plain read here
        // would leave the other reader starting past the header.
        ssize_t got = ::pread(fd, read.data(), read.size(), 0);
        // A file shorter than the header, or a failed read, counts as another format too.
        if (got != static_cast<ssize_t>(read.size()) || read != header) {
            ::close(fd);
            // The expected header stands in for the file name, so a test can tell which reader
            // threw.
            throw CorruptDictionary(header.c_str());
        }
        return Handle(new StandInDictionary(fd, header));
    }
};

// The two headers have the same length and differ in one digit.
const std::string k50 = "Merovance E2J 5.0 CompiledDictFormat";
const std::string k40 = "Merovance E2J 4.0 CompiledDictFormat";

class OpenCompiledDictionaryTest : public ::testing::Test {
protected:
    // Writes the contents to a fresh file and returns a read-only descriptor, which the caller
    // passes on to the opener.
    int Open(const std::string& contents) {
        const std::string path = (dir_ / "dict.sdej").string();
        testing::WriteFile(path, contents);
        return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    Handle Run(int fd) {
        return OpenCompiledDictionary<Handle>(fd, StandInReader{k50, &calls50_}, StandInReader{k40, &calls40_});
    }

    testing::TempDir dir_;
    int calls50_ = 0;
    int calls40_ = 0;
};

TEST_F(OpenCompiledDictionaryTest, Format50OpensOnTheGivenDescriptor) {
    // Taken before the file is opened, so the expected count of one more is the descriptor the
    // dictionary keeps.
    const int before = OpenDescriptorCount();
    {
        int fd = Open(k50 + " body");
        Handle dictionary = Run(fd);
        EXPECT_EQ(dictionary->format(), k50);
        EXPECT_EQ(dictionary->fd(), fd);
        EXPECT_EQ(calls40_, 0);
        EXPECT_EQ(OpenDescriptorCount(), before + 1) << "the duplicate is closed";
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(OpenCompiledDictionaryTest, FallsBackTo40OnADuplicate) {
    const int before = OpenDescriptorCount();
    {
        int fd = Open(k40 + " body");
        Handle dictionary = Run(fd);
        EXPECT_EQ(dictionary->format(), k40);
        // The 5.0 reader has closed fd by now. The duplicate was made while fd was still open, so
        // its number has to differ.
        EXPECT_NE(dictionary->fd(), fd);
        EXPECT_EQ(calls50_, 1);
        EXPECT_EQ(OpenDescriptorCount(), before + 1);
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(OpenCompiledDictionaryTest, NeitherFormatFailsWithThe40ReadersExceptionAndLeaksNothing) {
    const int before = OpenDescriptorCount();
    // These 15 bytes are shorter than the 36 of a header, so both readers stop at the short read.
    int fd = Open("just some text\n");
    try {
        Run(fd);
        ADD_FAILURE() << "nothing thrown";
    } catch (const CorruptDictionary& e) {
        EXPECT_EQ(e.FileName(), k40) << "the 4.0 reader's exception reaches the caller";
    }
    EXPECT_EQ(calls50_, 1);
    EXPECT_EQ(calls40_, 1);
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(OpenCompiledDictionaryTest, OtherFailuresOfThe50ReaderSkip40AndLeakNothing) {
    const int before = OpenDescriptorCount();
    // The contents are valid for the 4.0 reader, which would succeed if it were asked; a count of
    // 0 therefore proves it was skipped.
    int fd = Open(k40);
    // Closes its descriptor as the other readers do, but fails with an exception that does not
    // mean a wrong format.
    auto failingMap = [](int given) -> Handle {
        ::close(given);
        throw FileNoSpaceError("mapping");
    };
    EXPECT_THROW((OpenCompiledDictionary<Handle>(fd, failingMap, StandInReader{k40, &calls40_})), FileNoSpaceError);
    EXPECT_EQ(calls40_, 0);
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(OpenCompiledDictionaryTest, ABadDescriptorIsAFileError) {
    try {
        Run(-1);
        ADD_FAILURE() << "nothing thrown";
    } catch (const FileException& e) {
        EXPECT_EQ(e.ErrorNumber(), EBADF);
    }
    // The bad descriptor is noticed before the 5.0 reader is called.
    EXPECT_EQ(calls50_, 0);
}

}  // namespace
}  // namespace mv
