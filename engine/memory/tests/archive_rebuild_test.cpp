// Rebuilding damaged or interrupted archives in place, and converting old
// versions through the temporary file with a backup.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/memory/sentence_keys.h"
#include "engine/memory/tbe_dictionary.h"
#include "engine/memory/tests/archive_test_support.h"

namespace mv {
namespace {

using testing::PatchU16;
using testing::PatchU32;
using testing::ReadU32;

// Tests bringing damaged or old archives back to a sound state. A test builds an archive with Make
// or OldArchive, spoils fields or slots at known offsets, and runs RebuildInPlace or RebuildCheck,
// whose argument selects the kind of rebuild. Where slots can't be followed to the end, the
// rebuild asks the helper whether to repair, and the answer decides between a shortened archive
// and a failure. Reopen then walks the slots from the node area to the end of the file, compares
// them with the tries, the free list and the record count, and returns the keys in file order.
std::uint16_t ReadU16(const std::filesystem::path& path, std::uint64_t offset) {
    const std::string bytes = testing::ReadFile(path);
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) << 8 |
                                      static_cast<unsigned char>(bytes[offset + 1]));
}

// Answers the repair question with a fixed answer and counts the asks.
class RepairAnswer : public TBEFile_Helper {
public:
    explicit RepairAnswer(int answer) : answer_(answer) {}
    int ConfirmRepair(int question, const std::string& first, const std::string& second, int, int) override {
        // Kept as question:first/second, so one string shows both which question was asked and its
        // two values.
        asked.push_back(std::to_string(question) + ":" + first + "/" + second);
        return answer_;
    }
    std::vector<std::string> asked;

private:
    int answer_;
};

class ArchiveRebuildTest : public ::testing::Test {
protected:
    void SetUp() override { testing::EmptyArchive(path); }

    // Adds the records in order; returns each key's slot.
    std::map<std::string, std::uint32_t> Make(const std::vector<std::string>& keys, std::size_t padding = 0) {
        std::map<std::string, std::uint32_t> slots;
        TBE_File file;
        file.Open(path.string(), true);
        for (const std::string& key : keys) {
            TBERecord record;
            record.key = key;
            // The key is repeated in the translation, so a test can tell which record a text came
            // from even after its key has been overwritten.
            record.dearu = "D:" + key + std::string(padding, 'x');
            EXPECT_TRUE(file.AddRecord(record));
            slots[key] = file.ReadNode(record.forwardNode).record;
        }
        return slots;
    }

    // The keys an archive finds, checked to open clean and to hold sound
    // slots from the end of the node area to the end of the file, the free
    // ones all in the free list.
    std::vector<std::string> Reopen() {
        TBE_File file;
        // A result of 0 means that Open found nothing to report; a rebuild that left the flag or a
        // wrong count behind would fail here.
        EXPECT_EQ(0, file.Open(path.string(), true));
        EXPECT_FALSE(file.NeedsRebuild());
        std::vector<std::string> keys;
        std::uint32_t freeSlots = 0;
        std::uint32_t at = file.NodeAreaEnd();
        while (at < file.FileLength()) {
            const std::uint16_t length = file.SlotLength(at);
            EXPECT_GE(length, TBE_File::kMinRecordSize);
            // EXPECT_GE lets the loop go on, and a length of 0 would keep it at the same offset
            // for ever.
            if (length == 0) break;
            if (file.IsFreeSlot(at)) {
                ++freeSlots;
            } else {
                TBERecord record;
                file.ReadRecord(at, record);
                std::string text = record.key;
                TBERecord found;
                // The key must lead to the record in both tries, so a rebuild that filled only one
                // of them is noticed.
                EXPECT_TRUE(file.ExactLookup(text, found, TBE_File::kForward)) << record.key;
                EXPECT_TRUE(file.ExactLookup(text, found, TBE_File::kReverse)) << record.key;
                keys.push_back(record.key);
            }
            at += length;
        }
        // The slot lengths must add up exactly to the end of the file, with no gap and no overrun.
        EXPECT_EQ(file.FileLength(), at);
        std::uint32_t listed = 0;
        // The bound ends the walk one step beyond the expected count, so a list that loops gives a
        // wrong number instead of running on.
        for (std::uint32_t slot = file.FreeSlotHead(); slot != 0 && listed <= freeSlots; slot = file.ReadField(slot + 4))
            ++listed;
        EXPECT_EQ(freeSlots, listed);
        EXPECT_EQ(keys.size(), file.RecordCount());
        return keys;
    }

    testing::TempDir dir;
    std::filesystem::path path = dir / "a.tma";
};

TEST_F(ArchiveRebuildTest, InterruptedSoundFileRebuildsToTheSameRecords) {
    Make({"One.", "Two.", "Three.", "Four."});
    {
        TBE_File file;
        file.Open(path.string(), true);
        TBERecord record;
        std::string text = "Two.";
        ASSERT_TRUE(file.ExactLookup(text, record, TBE_File::kForward));
        // Leaves a free slot between the records, which the rebuild has to pass over without
        // taking it for a record.
        file.RemoveRecord(record);
    }
    PatchU16(path, TBE_File::kUpdateFlagField, 1);
    // The root points far outside the file, so the result can be right only if the records are
    // gathered from the slots.
    PatchU32(path, TBE_File::kForwardRootField, 0xFFFFFFF0u);  // the tries are not trusted
    {
        TBE_File file(&MulvarTBEFile_Helper::Instance());
        file.Open(path.string(), true);
        ASSERT_TRUE(file.NeedsRebuild());
        EXPECT_TRUE(file.RebuildCheck(1));
        EXPECT_TRUE(file.IsOpen());
    }
    EXPECT_EQ((std::vector<std::string>{"One.", "Three.", "Four."}), Reopen());
}

TEST_F(ArchiveRebuildTest, TheFirstOfDuplicateKeysIsKept) {
    // The first two keys both have ten characters, so one can be written over the other without
    // moving the text offsets or the slot length.
    const auto slots = Make({"Gamma one.", "Alpha one.", "Beta."});
    // The second slot's key becomes the first's in other letters.
    const auto alpha = slots.at("Alpha one.") + TBE_File::kSlotHeaderSize;
    {
        // Opened for reading and writing together, because an output stream alone would empty the
        // file.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(alpha);
        file.write("gAMMA one.", 10);
    }
    PatchU16(path, TBE_File::kUpdateFlagField, 1);
    {
        TBE_File file;
        file.Open(path.string(), true);
        EXPECT_TRUE(file.RebuildInPlace());
    }
    EXPECT_EQ((std::vector<std::string>{"Gamma one.", "Beta."}), Reopen());
    TBE_File file;
    file.Open(path.string(), false);
    TBERecord record;
    std::string text = "GAMMA ONE.";
    ASSERT_TRUE(file.ExactLookup(text, record, TBE_File::kForward));
    // The overwritten slot still holds D:Alpha one., so this text proves that the earlier slot was
    // kept and the later one dropped.
    EXPECT_EQ("D:Gamma one.", record.dearu);
}

TEST_F(ArchiveRebuildTest, AZeroLengthSlotEndsTheRecordsWhenTheRepairIsAccepted) {
    const auto slots = Make({"One.", "Two.", "Three.", "Four."});
    const std::uint64_t length = std::filesystem::file_size(path);
    // With the third slot's length gone, Four. can't be reached either, for its start is known
    // only from the lengths before it.
    PatchU16(path, slots.at("Three."), 0);
    PatchU16(path, TBE_File::kUpdateFlagField, 1);
    const std::string damaged = testing::ReadFile(path);
    {
        // The base helper refuses: the rebuild fails and closes the file.
        TBE_File file;
        file.Open(path.string(), true);
        // The base helper's refusal ends in an exception, while an answer of 0 below ends in a
        // plain false. The file is closed either way.
        EXPECT_THROW(file.RebuildInPlace(), TBE_File::TBEFileNotOpenErrorException);
        EXPECT_FALSE(file.IsOpen());
    }
    {
        RepairAnswer refuse(0);
        TBE_File file(&refuse);
        file.Open(path.string(), true);
        EXPECT_FALSE(file.RebuildInPlace());
        EXPECT_FALSE(file.IsOpen());
        // Question 5 with 2 and 4: two records stand before the damaged slot, and four were added.
        // It is asked once.
        EXPECT_EQ((std::vector<std::string>{"5:2/4"}), refuse.asked);
    }
    {
        RepairAnswer accept(1);
        TBE_File file(&accept);
        file.Open(path.string(), true);
        // The same file is used again after two refusals, so a refusal must leave it in a state
        // that can still be repaired.
        EXPECT_TRUE(file.RebuildInPlace());
    }
    EXPECT_EQ((std::vector<std::string>{"One.", "Two."}), Reopen());
    // The file isn't shortened: the bytes from the damaged slot on become free space, which Reopen
    // finds in the free list.
    EXPECT_EQ(length, std::filesystem::file_size(path));
}

TEST_F(ArchiveRebuildTest, ARepairTilesALongRestWithSlotsOfAtMost65535Bytes) {
    std::vector<std::string> keys;
    for (int i = 0; i < 40; ++i) keys.push_back("Sentence number " + std::to_string(i) + ".");
    // A slot here takes about 3068 bytes: 28, a key of 19 and a translation of 2 + 19 + 3000. The
    // 39 slots from the damaged one on come to about 119 KB, more than a 16-bit length can hold,
    // so the rest has to be split into at least two free slots.
    const auto slots = Make(keys, 3000);  // about 120 KB of records
    PatchU16(path, slots.at(keys[1]), 0);
    PatchU16(path, TBE_File::kUpdateFlagField, 1);
    {
        TBE_File file(&MulvarTBEFile_Helper::Instance());
        file.Open(path.string(), true);
        EXPECT_TRUE(file.RebuildInPlace());
    }
    EXPECT_EQ((std::vector<std::string>{keys[0]}), Reopen());
}

TEST_F(ArchiveRebuildTest, ARestTooShortForASlotIsCutOff) {
    Make({"One.", "Two."});
    const std::uint64_t length = std::filesystem::file_size(path);
    {
        std::ofstream tail(path, std::ios::app | std::ios::binary);
        // Ten bytes are fewer than a slot needs, so they can't become a free slot as in the tests
        // above.
        tail << "0123456789";
    }
    // The length field must match the real size, or Open would refuse the file before a rebuild
    // could start.
    PatchU32(path, TBE_File::kFileLengthField, static_cast<std::uint32_t>(length + 10));
    PatchU16(path, TBE_File::kUpdateFlagField, 1);
    // The header claims three records where two were added.
    PatchU32(path, TBE_File::kRecordCountField, 3);
    {
        TBE_File file(&MulvarTBEFile_Helper::Instance());
        file.Open(path.string(), true);
        EXPECT_TRUE(file.RebuildInPlace());
    }
    EXPECT_EQ((std::vector<std::string>{"One.", "Two."}), Reopen());
    // Back to the size before the ten bytes were added; cutting them off is what lets the slots
    // end exactly at the end of the file.
    EXPECT_EQ(length, std::filesystem::file_size(path));
}

// A version-3 archive: old header and old slots from the record-area start.
std::string OldArchive(const std::vector<std::pair<std::string, std::string>>& records) {
    // 48 bytes of header and a node area of 40 zero bytes, so the records start at 88.
    std::string bytes(48 + 40, '\0');
    // The low bytes of fields stored high byte first: version 3 at offset 4, character set 2 at 6,
    // and the end of the node area, 88, at 16.
    bytes[5] = 3;
    bytes[7] = 2;
    bytes[19] = 48 + 40;
    const auto u16 = [](std::string& out, std::uint16_t v) {
        out += static_cast<char>(v >> 8);
        out += static_cast<char>(v);
    };
    for (const auto& [key, dearu] : records) {
        std::string slot;
        // Four texts, each with its closing zero: key, dearu, and an empty desu and da.
        const std::string texts = key + '\0' + dearu + '\0' + '\0' + '\0';
        // Text offsets counted from 100 in the old program's own layout.
        u16(slot, static_cast<std::uint16_t>(20 + texts.size()));
        u16(slot, 1);
        slot += std::string(8, '\0');
        // Only the distances between the offsets fit the slot, not their values. For Thank you.
        // (10) and arigatou (8) they are 100, 111, 120 and 121; the texts take 22 bytes and the
        // slot 42.
        u16(slot, 100);
        u16(slot, static_cast<std::uint16_t>(100 + key.size() + 1));
        u16(slot, static_cast<std::uint16_t>(100 + key.size() + dearu.size() + 2));
        u16(slot, static_cast<std::uint16_t>(100 + key.size() + dearu.size() + 3));
        bytes += slot + texts;
    }
    // A free slot.
    std::string free;
    // 24 = 2 bytes of length + 22 zero bytes. The second field is thus 0, where the record slots
    // have 1.
    u16(free, 24);
    free += std::string(22, '\0');
    return bytes + free;
}

TEST_F(ArchiveRebuildTest, ConvertingAnOldArchiveKeepsABackupAndCommits) {
    // The first key has two spaces, which the conversion reduces to one; Reopen below expects the
    // single space.
    const std::string old = OldArchive({{"Good  morning.", "ohayou"}, {"Thank you.", "arigatou"}});
    testing::WriteFile(path, old);
    {
        TBEDictionary archive(nullptr, nullptr, 1000);
        archive.Open(path.string(), true, 0);
        ASSERT_TRUE(archive.File()->IsOldArchive());
        // The argument 1, which rebuilds a current archive in place, is refused for an old
        // version; 3 and 2 convert it.
        EXPECT_THROW(archive.File()->RebuildCheck(1), TBE_File::TBEOldArchiveFormatErrorException);
        EXPECT_TRUE(archive.File()->RebuildCheck(3));
        EXPECT_FALSE(archive.File()->IsOldArchive());
        // The backup has to hold the old bytes unchanged, since the archive's own path already
        // holds the converted file at this point.
        EXPECT_EQ(old, testing::ReadFile(dir / "a35.tma"));
        EXPECT_TRUE(std::filesystem::exists(dir / "$%tma%$.$$"));
        // Until the conversion is committed or discarded, the temporary file stays beside the
        // archive with the same content.
        EXPECT_EQ(testing::ReadFile(dir / "$%tma%$.$$"), testing::ReadFile(path));
        EXPECT_EQ(4, ReadU16(path, TBE_File::kVersionField));
        EXPECT_EQ((std::vector<std::string>{"Good morning.", "Thank you."}), Reopen());

        EXPECT_TRUE(archive.CommitConversion());
        EXPECT_FALSE(std::filesystem::exists(dir / "$%tma%$.$$"));
        // Committing also moves the open object to a new name, and the look-up below shows that it
        // still works there.
        EXPECT_EQ((dir / "a40.tma").string(), archive.File()->Path());
        std::string text = "thank you.";
        TBERecord record;
        EXPECT_TRUE(archive.File()->ExactLookup(text, record, TBE_File::kForward));
        EXPECT_EQ("arigatou", record.dearu);
    }
    // The old bytes are written to the first path again, so that the discard starts from an
    // unconverted archive.
    testing::WriteFile(path, old);
    TBE_File file;
    file.Open(path.string(), true);
    EXPECT_TRUE(file.RebuildCheck(2));
    // Discarding removes the temporary file; the archive at the path keeps its converted records,
    // as Reopen shows.
    EXPECT_TRUE(file.DiscardConversion());
    EXPECT_FALSE(std::filesystem::exists(dir / "$%tma%$.$$"));
    EXPECT_EQ((std::vector<std::string>{"Good morning.", "Thank you."}), Reopen());
}

TEST_F(ArchiveRebuildTest, AConversionStoppedByAZeroLengthSlotLeavesTheArchiveAlone) {
    std::string old = OldArchive({{"One.", "a"}});
    // The zeros follow the last slot and read as a slot of length 0, so the conversion can't step
    // on to the end of the file.
    old += std::string(30, '\0');
    testing::WriteFile(path, old);
    TBE_File file;
    file.Open(path.string(), true);
    // This failure is reported as false, not as an exception, and the temporary file has to be
    // gone afterwards.
    EXPECT_FALSE(file.RebuildCheck(2));
    EXPECT_EQ(old, testing::ReadFile(path));
    EXPECT_FALSE(std::filesystem::exists(dir / "$%tma%$.$$"));
}

TEST(ArchiveWorkFolderTest, IsTheTemporaryFolderWithOneSeparator) {
    struct Case {
        const char* tmpdir;
        const char* expected;
    };
    // The same folder without and with a closing slash; both must give exactly one separator
    // before the name.
    const Case cases[] = {{"/var/tmp", "/var/tmp/Mulvar Files"}, {"/var/tmp/", "/var/tmp/Mulvar Files"}};
    const char* kept = std::getenv("TMPDIR");
    // Copied at once, because setenv may make the pointer from getenv invalid.
    const std::string saved = kept ? kept : "";
    for (const Case& c : cases) {
        setenv("TMPDIR", c.tmpdir, 1);
        EXPECT_EQ(c.expected, TBE_Archive::MakeMulvarWorkFolderPath()) << c.tmpdir;
    }
    // The environment belongs to the whole process, so later tests must find it as it was. A
    // variable that was not set is removed again, not left empty.
    if (kept) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
}

}  // namespace
}  // namespace mv
