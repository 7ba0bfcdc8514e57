// The archive file: layout of a new archive, the checks on opening, record
// checks, slot reuse, failed writes and long paths.

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/base/file_exceptions.h"
#include "engine/memory/tests/archive_test_support.h"
#include "engine/memory/tbe_file.h"

namespace mv {
namespace {

using testing::EmptyArchive;
using testing::PatchU16;
using testing::PatchU32;

// Exercises the archive file on disk through TBE_File, mostly without the dictionary layer above
// it. A test takes the path from the fixture, lets EmptyArchive and the first Open lay out a new
// archive, then changes header fields or slot bytes by offset with PatchU16 and PatchU32, or calls
// the slot and node methods directly. The damage is followed by an Open or a look-up, which has to
// refuse the file, ask for a rebuild or close the object. Low-level changes stand between
// BeginUpdate and EndUpdate, and a change that breaks off leaves the update flag in the file for
// the next Open to find.
TBERecord Record(const std::string& key, const std::string& dearu, const std::string& desu = "",
                     const std::string& da = "") {
    TBERecord record;
    record.key = key;
    record.dearu = dearu;
    record.desu = desu;
    record.da = da;
    return record;
}

class ArchiveFileTest : public ::testing::Test {
protected:
    // Must stay above path, whose initialiser uses it: members are initialised in the order of
    // their declaration. GoogleTest builds a new fixture for each test, so no test sees another's
    // archive.
    testing::TempDir dir;
    std::filesystem::path path = dir / "memory.tma";
};

TEST_F(ArchiveFileTest, AnEmptyFileOpensAsANewArchive) {
    EmptyArchive(path);
    TBE_File file;
    EXPECT_EQ(0, file.Open(path.string(), true));
    EXPECT_FALSE(file.NeedsRebuild());
    // 48 bytes of header and 2000 nodes of 20 bytes: 48 + 40000 = 40048. With no record yet, the
    // node area runs from byte 48 to the end of the file.
    EXPECT_EQ(40048u, std::filesystem::file_size(path));
    EXPECT_EQ(40048u, file.FileLength());
    EXPECT_EQ(48u, file.NodeAreaStart());
    EXPECT_EQ(40048u, file.NodeAreaEnd());
    EXPECT_EQ(0u, file.RecordCount());
    EXPECT_EQ(0u, file.ForwardRoot());
    EXPECT_FALSE(file.IsUpdateFlagSet());
    EXPECT_EQ(2000u, file.CountNodes());
    // Free nodes are chained through their parent field, and node 0 ends the chain. Counting 2000
    // shows that an archive without records has no node in use, which agrees with the forward root
    // of 0.
    std::uint32_t free = 0;
    for (std::uint32_t node = file.FreeNodeHead(); node != 0; node = file.ReadNode(node).parent) ++free;
    EXPECT_EQ(2000u, free);
    EXPECT_EQ("0.4 ", testing::ReadFile(path).substr(0, 4));
}

TEST_F(ArchiveFileTest, DamagedHeadersAreRefused) {
    struct Case {
        const char* name;
        void (*damage)(const std::filesystem::path&);
    };
    // Offsets in the header: 4 is the version, 12 and 16 the start and end of the node area, 40
    // the file length. In the first case the length field is set to 48 as well, so the refusal
    // can't come from a length that differs from the real size; the node area still ends at 40048.
    // The value 20 points into the 48 header bytes.
    const Case cases[] = {
        {"48 bytes", [](const std::filesystem::path& p) { std::filesystem::resize_file(p, 48); PatchU32(p, 40, 48); }},
        {"length one above", [](const std::filesystem::path& p) { PatchU32(p, 40, 40049); }},
        {"length one below", [](const std::filesystem::path& p) { PatchU32(p, 40, 40047); }},
        {"version 5", [](const std::filesystem::path& p) { PatchU16(p, 4, 5); }},
        {"node area past the end", [](const std::filesystem::path& p) { PatchU32(p, 16, 40049); }},
        {"node area start in the header", [](const std::filesystem::path& p) { PatchU32(p, 12, 20); }},
        {"5 bytes", [](const std::filesystem::path& p) { std::filesystem::resize_file(p, 5); }},
    };
    // The archive is made anew for each case, so the damages don't add up. The inner block closes
    // the maker before the bytes are changed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyArchive(path);
        { TBE_File make; make.Open(path.string(), true); }
        c.damage(path);
        TBE_File file;
        EXPECT_THROW(file.Open(path.string(), true), TBE_File::TBEBadFileErrorException);
        EXPECT_FALSE(file.IsOpen());
    }
}

TEST_F(ArchiveFileTest, OpenReportsWrongCharacterSetOldArchivesAndRebuilds) {
    struct Helper : TBEFile_Helper {
        int NotifyNeedsRebuild(TBE_File&, const std::string&, int flag) override {
            ++calls;
            // Handing the flag back lets the test see that the third argument of Open reaches the
            // helper and that the helper's answer becomes the result of Open (7 and 9 below).
            return flag;
        }
        int calls = 0;
    } helper;
    EmptyArchive(path);
    { TBE_File make; make.Open(path.string(), true); }
    // Offset 6 holds the character set. The value 1 is refused with an exception of its own, not
    // as a bad file; 2 is put back below so that the next open gets as far as the version.
    PatchU16(path, 6, 1);
    {
        TBE_File file;
        EXPECT_THROW(file.Open(path.string(), false), TBE_File::TBEWrongCharacterSetErrorException);
    }
    PatchU16(path, 6, 2);
    // Version 3 opens as an old archive, while version 5 above is refused as a bad file.
    PatchU16(path, 4, 3);
    {
        TBE_File file(&helper);
        EXPECT_EQ(7, file.Open(path.string(), false, 7));
        EXPECT_TRUE(file.IsOldArchive());
        EXPECT_EQ(1, helper.calls);
    }
    // The current version is put back first, so that the record count alone can be the reason for
    // the rebuild.
    PatchU16(path, 4, 4);
    PatchU32(path, 44, 1);  // one record more than the trie holds
    {
        TBE_File file(&helper);
        EXPECT_EQ(9, file.Open(path.string(), true, 9));
        EXPECT_TRUE(file.NeedsRebuild());
        EXPECT_FALSE(file.IsOldArchive());
    }
    // The count is put right before the flag is set, for the same reason: one cause for each open.
    PatchU32(path, 44, 0);
    PatchU16(path, 8, 1);  // interrupted change
    {
        TBE_File file(&helper);
        file.Open(path.string(), true, 1);
        EXPECT_TRUE(file.NeedsRebuild());
    }
    // One call for each of the three opens with this helper: old version, wrong count, set flag.
    EXPECT_EQ(3, helper.calls);
}

TEST_F(ArchiveFileTest, MissingFilesAreNotCreated) {
    TBE_File file;
    EXPECT_THROW(file.Open((dir / "none.tma").string(), true), FileException);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.tma"));
    // The failed Open leaves the object closed, and a getter on a closed object throws instead of
    // giving 0.
    EXPECT_THROW(file.RecordCount(), TBE_File::TBEFileNotOpenErrorException);
}

TEST_F(ArchiveFileTest, ABadRecordLeavesTheArchiveMarkedAndClosed) {
    EmptyArchive(path);
    std::uint32_t slot = 0;
    {
        TBE_File file;
        file.Open(path.string(), true);
        TBERecord record = Record("Good morning.", "a", "bb", "ccc");
        ASSERT_TRUE(file.AddRecord(record));
        // The node's record field is the file offset of the slot. It is kept outside the block
        // because the bytes are patched after the file is closed.
        slot = file.ReadNode(record.forwardNode).record;
    }
    // DesuOffset one byte beyond the end of the dearu text.
    const std::string bytes = testing::ReadFile(path);
    // Fields are stored high byte first. The casts to unsigned char matter where char is signed: a
    // byte of 0x80 or more would otherwise be widened with its sign and spoil the upper bits.
    const std::uint16_t desu = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[slot + 20]) << 8 |
                                                          static_cast<unsigned char>(bytes[slot + 21]));
    PatchU16(path, slot + 20, desu + 1);
    TBE_File file;
    // This open succeeds: the damage lies in a slot, and only the look-up that reads the record
    // finds it.
    file.Open(path.string(), true);
    std::string text = "Good morning.";
    TBERecord found;
    EXPECT_THROW(file.ExactLookup(text, found, TBE_File::kForward), TBE_File::TBEBadFileErrorException);
    EXPECT_FALSE(file.IsOpen());
    // A second object shows what was left on disk: the failed read set the update flag before
    // closing, so the next open asks for a rebuild.
    TBE_File again;
    again.Open(path.string(), true);
    EXPECT_TRUE(again.NeedsRebuild());
    EXPECT_TRUE(again.IsUpdateFlagSet());
}

TEST_F(ArchiveFileTest, RecordsWithoutTranslationsCannotBeRead) {
    EmptyArchive(path);
    TBE_File file;
    file.Open(path.string(), true);
    file.BeginUpdate();
    // StoreRecord writes a slot even when the three translations are empty; ReadRecord is the one
    // that rejects it.
    const std::uint32_t slot = file.StoreRecord(Record("Key", ""));
    file.EndUpdate();
    TBERecord read;
    EXPECT_THROW(file.ReadRecord(slot, read), TBE_File::TBEBadFileErrorException);
}

TEST_F(ArchiveFileTest, FreedSlotsAreReusedBestFitAndKeepTheirLength) {
    EmptyArchive(path);
    TBE_File file;
    file.Open(path.string(), true);
    file.BeginUpdate();
    // 28 + 2 + 70 = 100 bytes.
    const TBERecord hundred = Record("Ke", std::string(70, 'x'));
    const std::uint32_t a = file.StoreRecord(hundred);
    const std::uint32_t b = file.StoreRecord(hundred);
    // 28 + 1 + 1 = 30 bytes, the shortest of the three, so it heads the free list although it is
    // freed second.
    const std::uint32_t small = file.StoreRecord(Record("K", "y"));
    EXPECT_EQ(100u, file.SlotLength(a));
    file.FreeSlot(a);
    file.FreeSlot(small);
    file.FreeSlot(b);
    // Sorted by length; of equal lengths the later freed comes first.
    EXPECT_EQ(small, file.FreeSlotHead());
    // In a free slot the field at offset 4 holds the offset of the next free slot. The list now
    // runs small (30), b (100), a (100).
    EXPECT_EQ(b, file.ReadField(small + 4));
    EXPECT_EQ(a, file.ReadField(b + 4));
    const std::uint32_t length = file.FileLength();
    // 28 + 3 + 29 = 60 bytes: the 30-byte slot is too short, and b is the first in the list that
    // is long enough.
    const std::uint32_t reused = file.StoreRecord(Record("Key", std::string(29, 'z')));  // 60 bytes
    EXPECT_EQ(b, reused);
    // The slot keeps its 100 bytes for a record of 60. Slots are walked by their lengths, so a
    // shorter length here would leave 40 bytes that belong to no slot.
    EXPECT_EQ(100u, file.SlotLength(reused));
    EXPECT_EQ(length, file.FileLength());
    TBERecord read;
    file.ReadRecord(reused, read);
    EXPECT_EQ(std::string(29, 'z'), read.dearu);
    file.EndUpdate();
}

TEST_F(ArchiveFileTest, ALoopingFreeChainUnderAnInflatedLengthIsRefusedQuickly) {
    // The header claims almost 4 GiB while the file holds a few kilobytes; a
    // free slot that links to itself must be caught within the real bytes.
    EmptyArchive(path);
    TBE_File file;
    file.Open(path.string(), true);
    file.BeginUpdate();
    const std::uint32_t slot = file.StoreRecord(Record("K", "y"));
    file.FreeSlot(slot);
    // A slot goes in front of others of equal length, so on the second call it is put before
    // itself and its link becomes its own offset.
    file.FreeSlot(slot);  // freed twice: the slot now links to itself
    ASSERT_EQ(slot, file.ReadField(slot + 4));
    file.SetFileLength(0xFFFFFF00u);
    // The record needs 100 bytes and the looping slot has 30, so the search can't end by finding a
    // fit. A step limit taken from the inflated header length would allow a very long walk.
    EXPECT_THROW(file.StoreRecord(Record("Ke", std::string(70, 'x'))), TBE_File::TBEBadFileErrorException);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(ArchiveFileTest, AZeroLengthFirstSlotMakesNodeAllocationFail) {
    EmptyArchive(path);
    TBE_File file;
    file.Open(path.string(), true);
    TBERecord record = Record("One", "1");
    ASSERT_TRUE(file.AddRecord(record));
    file.BeginUpdate();
    // With the free node list emptied, AllocateNode has to look beyond the node area, where the
    // first record slot begins.
    file.SetFreeNodeHead(0);
    file.EndUpdate();
    // Written past the open object, between two updates. A slot of length 0 gives no way to tell
    // where the next one starts.
    PatchU16(path, file.NodeAreaEnd(), 0);
    file.BeginUpdate();
    EXPECT_THROW(file.AllocateNode(), TBE_File::TBEBadFileErrorException);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(ArchiveFileTest, AFailedWriteLeavesTheUpdateFlagSet) {
    EmptyArchive(path);
    TBE_File file;
    file.Open(path.string(), true);
    TBERecord first = Record("First sentence.", "one");
    ASSERT_TRUE(file.AddRecord(first));
    const auto length = std::filesystem::file_size(path);
    // Growing a file past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error that can become a FileException.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    // The limit equals the present size: writes inside the file, such as the flag in the header,
    // still succeed, and only the bytes that would make it longer fail. Only the soft limit is
    // lowered, so it can be raised again.
    limited.rlim_cur = length;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
    TBERecord second = Record("Second sentence.", "two");
    EXPECT_THROW(file.AddRecord(second), FileException);
    // The limit holds for the whole process, so it is put back before anything else writes.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(file.IsOpen());
    TBE_File again;
    again.Open(path.string(), true);
    EXPECT_TRUE(again.IsUpdateFlagSet());
    EXPECT_TRUE(again.NeedsRebuild());
}

TEST_F(ArchiveFileTest, LongPathsOpen) {
    std::filesystem::path folder = dir.path();
    while (folder.string().size() < 600) folder /= std::string(60, 'd');
    // Each folder name has 60 characters, within the usual limit of 255 for one name, so only the
    // length of the whole path is put to the test.
    std::filesystem::create_directories(folder);
    const std::filesystem::path longPath = folder / "memory.tmaej";
    EmptyArchive(longPath);
    TBE_File file;
    file.Open(longPath.string(), true);
    EXPECT_EQ(longPath.string(), file.Path());
    TBERecord record = Record("Long path.", "x");
    EXPECT_TRUE(file.AddRecord(record));
}

}  // namespace
}  // namespace mv
