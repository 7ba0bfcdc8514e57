/*
 * Checks the block file both through its public calls and through the bytes that land on disk.
 * Each test has its own temporary directory. The constructor leaves stream 1 open for writing, so
 * most tests close it first and their next stream then starts at block 2. Expected ids and lengths
 * follow from 61 payload bytes per block and from the order in which freed blocks are reused.
 */
#include "engine/userdict/multi_stream_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/temp_dir.h"

namespace mv {
namespace {

constexpr std::uint32_t kMagic = 0x2FAD0807;

class MultiStreamFileTest : public ::testing::Test {
protected:
    std::string Path() const { return (dir_ / "user.mvuej").string(); }
    std::uintmax_t Size() const { return std::filesystem::file_size(dir_ / "user.mvuej"); }
    // Flushes first because writes may still be buffered; the overload without a file sees only
    // what has already reached the disk.
    std::string Bytes(MultiStreamFile& file) const {
        file.Flush();
        return Bytes();
    }
    std::string Bytes() const { return mv::testing::ReadFile(dir_ / "user.mvuej"); }
    // Joins three little-endian bytes. Bits 0 and 1 are the kind (0 head, 1 continuation, 2 free),
    // bit 2 marks the last block, and the rest is the next block or, in a last block, its payload
    // size. EC 01 00 gives 492, or (61 * 2 + 1) * 4: a head that is also last, with 61 bytes.
    static std::uint32_t Header(const std::string& bytes, std::uint32_t block) {
        // Without the unsigned cast a byte such as 0xEC could be sign-extended and spoil the
        // higher bits.
        auto b = [&](int i) { return std::uint32_t{static_cast<unsigned char>(bytes[block * 64 + i])}; };
        return b(0) | b(1) << 8 | b(2) << 16;
    }
    static std::string ReadAll(MultiStreamFile& file, std::uint32_t id) {
        file.SelectStream(id);
        // Larger than any stream read here, so a single Read returns the whole stream and its
        // length.
        std::string out(100000, '\0');
        out.resize(file.Read(out.data(), static_cast<std::uint32_t>(out.size())));
        return out;
    }
    static std::uint32_t WriteStream(MultiStreamFile& file, const std::string& bytes) {
        std::uint32_t id = file.CreateStream();
        EXPECT_EQ(file.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())), bytes.size());
        file.CloseStream();
        return id;
    }

    mv::testing::TempDir dir_;
};

TEST_F(MultiStreamFileTest, NewFileIs67BytesAnd128AfterStreamOneCloses) {
    {
        MultiStreamFile file(kMagic, Path(), 1);
        EXPECT_TRUE(file.IsWritingStream());
        EXPECT_EQ(file.CurrentStreamID(), 1u);
        // The 64-byte block 0 plus the 3-byte header of block 1; closing the stream fills the
        // block up to 128.
        EXPECT_EQ(Size(), 67u);
        std::string bytes = Bytes();
        // The magic in little-endian order, then 0 as the free-list head, meaning no free blocks.
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x07\x08\xAD\x2F\0\0\0\0", 8));
        // The value 4 marks a head that is also the last block, with no payload.
        EXPECT_EQ(bytes.substr(64, 3), std::string("\x04\0\0", 3));
        file.CloseStream();
        file.Flush();
        EXPECT_EQ(Size(), 128u);
        EXPECT_EQ(file.FileLength(), 128u);
    }
    MultiStreamFile reopened(kMagic, Path(), 0);
    EXPECT_EQ(reopened.CurrentStreamID(), 1u);
    EXPECT_EQ(ReadAll(reopened, 1), "");
}

TEST_F(MultiStreamFileTest, StreamsSpanBlocksAndReadBack) {
    MultiStreamFile file(kMagic, Path(), 1);
    file.CloseStream();
    std::uint32_t exact = WriteStream(file, std::string(61, 'a'));
    std::uint32_t two = WriteStream(file, std::string(62, 'b'));
    std::uint32_t empty = WriteStream(file, "");
    std::string big(5000, '\0');
    // The pattern repeats every 256 bytes, not every 61, so blocks joined in the wrong order would
    // show.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    // 5000 bytes take 82 blocks, 6 to 87.
    std::uint32_t large = WriteStream(file, big);
    EXPECT_EQ(exact, 2u);
    EXPECT_EQ(two, 3u);
    EXPECT_EQ(empty, 5u);
    EXPECT_EQ(large, 6u);
    std::string bytes = Bytes(file);
    EXPECT_EQ(Header(bytes, 2), (61u * 2 + 1) * 4);  // head, last, 61 bytes
    EXPECT_EQ(Header(bytes, 3), 4u * 2 * 4);         // head, links to block 4
    EXPECT_EQ(Header(bytes, 4), (1u * 2 + 1) * 4 + 1);
    EXPECT_EQ(ReadAll(file, exact), std::string(61, 'a'));
    EXPECT_EQ(ReadAll(file, two), std::string(62, 'b'));
    EXPECT_EQ(ReadAll(file, empty), "");
    EXPECT_EQ(ReadAll(file, large), big);

    // Reads in small pieces cross block edges.
    file.SelectStream(large);
    std::string pieces;
    // 13 does not divide 61, so the fifth read, bytes 52 to 64, already crosses into the next
    // block.
    char chunk[13];
    while (std::uint32_t n = file.Read(chunk, sizeof chunk)) pieces.append(chunk, n);
    EXPECT_EQ(pieces, big);

    std::vector<std::uint32_t> walked;
    file.SelectStream(1);
    // The walk must skip continuation blocks such as 4 and wrap from the last stream to stream 1.
    do {
        file.SelectNextStream();
        walked.push_back(file.CurrentStreamID());
    } while (file.CurrentStreamID() != 1);
    EXPECT_EQ(walked, (std::vector<std::uint32_t>{exact, two, empty, large, 1}));
}

TEST_F(MultiStreamFileTest, DeletingFreesBlocksAndCutsTheEnd) {
    MultiStreamFile file(kMagic, Path(), 1);
    file.CloseStream();
    std::uint32_t middle = WriteStream(file, std::string(100, 'm'));  // blocks 2, 3
    std::uint32_t end = WriteStream(file, std::string(100, 'e'));     // blocks 4, 5
    EXPECT_EQ(file.FileLength(), 6u * 64);

    file.DeleteStream(end);
    EXPECT_EQ(file.FileLength(), 5u * 64);  // block 5 cut, block 4 freed
    std::string bytes = Bytes(file);
    EXPECT_EQ(bytes[4], 4);
    EXPECT_EQ(Header(bytes, 4), 2u);  // free, ends the list

    // The list now runs 3, 2, 4: the stream's blocks were pushed in chain order, ahead of the
    // block freed earlier.
    file.DeleteStream(middle);
    bytes = Bytes(file);
    EXPECT_EQ(bytes[4], 3);                 // the last freed block heads the list
    EXPECT_EQ(Header(bytes, 3), 2u * 8 + 2);  // links to block 2
    EXPECT_EQ(Header(bytes, 2), 4u * 8 + 2);  // links to block 4
    // A new stream takes the head of the list, block 3, and block 2 becomes the head.
    EXPECT_EQ(file.CreateStream(), 3u);
    file.CloseStream();
    EXPECT_EQ(Bytes(file)[4], 2);
}

TEST_F(MultiStreamFileTest, DeletingStreamOneKeepsBlockOne) {
    MultiStreamFile file(kMagic, Path(), 1);
    std::string text(70, 'h');
    file.Write(text.data(), 70);
    // Stream 1 holds 61 bytes in block 1 and 9 in block 2. It is still open when this stream is
    // created, yet must read back whole.
    std::uint32_t other = WriteStream(file, "x");  // block 3
    EXPECT_EQ(ReadAll(file, 1), text);
    file.DeleteStream(1);
    // Deleting stream 1 starts it again, empty and open for writing, so block 1 never joins the
    // free list.
    EXPECT_TRUE(file.IsWritingStream());
    EXPECT_EQ(file.CurrentStreamID(), 1u);
    file.CloseStream();
    EXPECT_EQ(Bytes(file)[4], 2);  // block 2 freed
    EXPECT_EQ(ReadAll(file, 1), "");
    EXPECT_EQ(ReadAll(file, other), "x");

    // Stream 1 in block 1 alone frees nothing.
    file.DeleteStream(1);
    file.CloseStream();
    EXPECT_EQ(Bytes(file)[4], 2);
}

TEST_F(MultiStreamFileTest, BadStreamIdsAreRefused) {
    MultiStreamFile file(kMagic, Path(), 1);
    file.CloseStream();
    std::uint32_t id = WriteStream(file, std::string(100, 'z'));  // blocks 2, 3
    WriteStream(file, "keep");                                     // block 4
    file.DeleteStream(WriteStream(file, "gone"));                  // block 5, cut
    std::uint32_t freed = WriteStream(file, "f");                  // block 5 again
    file.DeleteStream(id);                                         // 2 and 3 free
    // Block 0 heads no stream, 2 and 3 are free, and 99 lies past the end.
    for (std::uint32_t bad : {0u, 2u, 3u, 99u}) {
        EXPECT_THROW(file.SelectStream(bad), MultiStreamFile::BadStreamIDException) << bad;
        EXPECT_THROW(file.DeleteStream(bad), MultiStreamFile::BadStreamIDException) << bad;
    }
    // The refused calls must leave the other streams readable.
    EXPECT_EQ(ReadAll(file, freed), "f");
}

TEST_F(MultiStreamFileTest, ContinuationBlockIsNoStream) {
    MultiStreamFile file(kMagic, Path(), 1);
    file.CloseStream();
    WriteStream(file, std::string(100, 'z'));  // blocks 2, 3
    EXPECT_THROW(file.SelectStream(3), MultiStreamFile::BadStreamIDException);
}

TEST_F(MultiStreamFileTest, DamagedFilesAreCorrupt) {
    {
        MultiStreamFile file(kMagic, Path(), 1);
    }
    EXPECT_THROW(MultiStreamFile(kMagic + 1, Path(), 0), CorruptFile);
    EXPECT_THROW(MultiStreamFile(kMagic, Path(), 1), MultiStreamFile::FileAlreadyExistsException);
    EXPECT_THROW(MultiStreamFile(kMagic, (dir_ / "missing").string(), 0), MultiStreamFile::FileNotFoundException);

    std::string bytes = Bytes();
    // The file has only blocks 0 and 1, so 200 cannot be a free block.
    bytes[4] = static_cast<char>(200);  // free-list head past the end
    mv::testing::WriteFile(dir_ / "head.mvuej", bytes);
    EXPECT_THROW(MultiStreamFile(kMagic, (dir_ / "head.mvuej").string(), 0), CorruptFile);

    mv::testing::WriteFile(dir_ / "empty.mvuej", "");
    EXPECT_THROW(MultiStreamFile(kMagic, (dir_ / "empty.mvuej").string(), 0), CorruptFile);
}

TEST_F(MultiStreamFileTest, LoopingChainIsCorrupt) {
    {
        MultiStreamFile file(kMagic, Path(), 1);
        file.CloseStream();
        WriteStream(file, std::string(100, 'l'));  // blocks 2, 3
    }
    std::string bytes = Bytes();
    // Block 3 no longer ends the chain: it links back to block 2.
    std::uint32_t word = (2u * 2 + 0) * 4 + 1;
    // The word is 17: a continuation that is not last and links to block 2. It fits in one byte,
    // so the other two are zero.
    bytes[3 * 64] = static_cast<char>(word);
    bytes[3 * 64 + 1] = 0;
    bytes[3 * 64 + 2] = 0;
    mv::testing::WriteFile(dir_ / "user.mvuej", bytes);
    MultiStreamFile file(kMagic, Path(), 0);
    file.SelectStream(2);
    // 1000 bytes would need 17 blocks, far more than the four in the file, so the read has to go
    // round the loop and notice it.
    std::string out(1000, '\0');
    EXPECT_THROW(file.Read(out.data(), 1000), CorruptFile);
    EXPECT_THROW(file.DeleteStream(2), CorruptFile);
    // A delete that fails on a damaged chain must not change the file.
    EXPECT_EQ(Bytes(), bytes);
}

TEST_F(MultiStreamFileTest, MemoryImageServesReads) {
    MultiStreamFile file(kMagic, Path(), 1);
    file.CloseStream();
    // 200 bytes span four blocks, so the image also has to serve the links between blocks.
    std::uint32_t a = WriteStream(file, std::string(200, 'a'));
    std::uint32_t b = WriteStream(file, "bee");
    {
        MemoryImageScope scope(file);
        EXPECT_EQ(ReadAll(file, a), std::string(200, 'a'));
        EXPECT_EQ(ReadAll(file, b), "bee");
    }
    // With the image dropped, reads must work from the file again.
    EXPECT_EQ(ReadAll(file, b), "bee");
}

}  // namespace
}  // namespace mv
