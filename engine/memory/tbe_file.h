#pragma once
// An open translation-memory archive (".tma", ".tmaej"): a big-endian file
// of a 48-byte header, a node area holding two bit tries over the records'
// keys, and a record area of slots up to the end of the file. Nothing is
// cached: every field is read or written when it is needed. Every walk over
// the file's links is bounded by the file's own sizes, so a damaged file is
// reported as a bad file, never followed into a loop.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/memory/tbe_record.h"
#include "engine/memory/simple_file_lock.h"

namespace mv {

class TBE_File;

// Told when a long archive operation (a rebuild, a conversion) begins,
// progresses and ends. The default does nothing.
class TBE_BusyIndicator {
public:
    virtual ~TBE_BusyIndicator() = default;
    // The cookie is handed back to EndBusy.
    virtual std::uint32_t BeginBusy() { return 0; }
    virtual void EndBusy(std::uint32_t) {}
    virtual void Tick() {}
    static TBE_BusyIndicator& Default();
};

// Asked what to do with a damaged archive, and told when an opened archive
// needs a rebuild or a conversion.
class TBEFile_Helper {
public:
    // Question numbers of ConfirmRepair.
    static constexpr int kRepairDamagedRecords = 5;

    virtual ~TBEFile_Helper() = default;
    // 1 lets a rebuild cut off the damaged rest of the record area; the
    // default refuses by throwing TBE_File::TBEFileNotOpenErrorException.
    virtual int ConfirmRepair(int question, const std::string& first, const std::string& second, int, int);
    // The value Open returns.
    virtual int NotifyNeedsRebuild(TBE_File& file, const std::string& path, int flag);
    static TBEFile_Helper& Default();
};

class TBE_File : public virtual SimpleFileLock_ {
public:
    // Exceptions, thrown by value.
    class TBEFileErrorException {
    public:
        virtual ~TBEFileErrorException() = default;
    };
    class TBEBadFileErrorException : public TBEFileErrorException {};
    class TBEWrongCharacterSetErrorException : public TBEFileErrorException {};
    class TBEOldArchiveFormatErrorException : public TBEFileErrorException {};
    class TBEFileNotOpenErrorException : public TBEFileErrorException {};
    class TBEFileAlreadyExistErrorException : public TBEFileErrorException {};

    enum Trie { kForward = 0, kReverse = 1 };

    // Layout.
    static constexpr std::uint32_t kHeaderSize = 48;
    static constexpr std::uint32_t kNodeSize = 20;
    static constexpr std::uint32_t kLeafBit = 0xFFFF;
    static constexpr std::uint32_t kNewArchiveNodes = 2000;
    static constexpr std::uint16_t kVersion = 4;
    static constexpr std::uint16_t kShiftJis = 2;
    // Header field offsets.
    static constexpr std::uint32_t kVersionField = 4;
    static constexpr std::uint32_t kCharacterSetField = 6;
    static constexpr std::uint32_t kUpdateFlagField = 8;
    static constexpr std::uint32_t kNodeAreaStartField = 12;
    static constexpr std::uint32_t kNodeAreaEndField = 16;
    static constexpr std::uint32_t kForwardRootField = 20;
    static constexpr std::uint32_t kReverseRootField = 24;
    static constexpr std::uint32_t kRebuildMarkField = 28;
    static constexpr std::uint32_t kFreeNodeHeadField = 32;
    static constexpr std::uint32_t kFreeSlotHeadField = 36;
    static constexpr std::uint32_t kFileLengthField = 40;
    static constexpr std::uint32_t kRecordCountField = 44;
    // Record slots.
    static constexpr std::uint32_t kSlotHeaderSize = 24;
    static constexpr std::uint32_t kOldSlotHeaderSize = 20;
    static constexpr std::uint32_t kMaxSlotLength = 0xFFFF;
    // An empty record: the slot header and four zero bytes.
    static constexpr std::uint32_t kMinRecordSize = 28;
    // The largest file the record area may grow to: far below the lock bytes.
    static constexpr std::uint64_t kMaxFileLength = 0xF0000000u;
    // Keys whose bit numbers stay below the leaf mark.
    static constexpr std::size_t kMaxKeyLength = 8000;

    struct Node {
        std::uint32_t record = 0;
        std::uint32_t parent = 0;
        std::uint32_t child0 = 0;
        std::uint32_t child1 = 0;
        std::uint32_t bit = 0;
    };

    // Holds the shared lock for a series of reads (one sentence's look-ups).
    // While any session is open the bytes read are kept in memory: no other
    // program can change the file meanwhile, and every change this object
    // makes drops what was kept.
    class ReadSession {
    public:
        explicit ReadSession(TBE_File& file);
        ~ReadSession();
        ReadSession(const ReadSession&) = delete;
        ReadSession& operator=(const ReadSession&) = delete;

    private:
        TBE_File& file_;
    };

    explicit TBE_File(TBEFile_Helper* helper = nullptr);
    // Null hooks stand for the defaults.
    TBE_File(TBE_BusyIndicator* busy, TBEFile_Helper* helper);
    ~TBE_File() override;

    // Opens an existing file (an empty one becomes a new archive) and checks
    // it; returns the helper's answer when the archive needs a rebuild or a
    // conversion, else 0.
    int Open(const std::string& path, bool writable, int flag = 0);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    // What the last Open found.
    bool NeedsRebuild() const { return needsRebuild_; }
    bool IsOldArchive() const { return oldArchive_; }

    // Header fields.
    std::uint32_t ReadField(std::uint32_t offset);
    void WriteField(std::uint32_t offset, std::uint32_t value);
    std::uint32_t NodeAreaStart() { return ReadField(kNodeAreaStartField); }
    std::uint32_t NodeAreaEnd() { return ReadField(kNodeAreaEndField); }
    std::uint32_t ForwardRoot() { return ReadField(kForwardRootField); }
    std::uint32_t ReverseRoot() { return ReadField(kReverseRootField); }
    std::uint32_t RebuildMark() { return ReadField(kRebuildMarkField); }
    std::uint32_t FreeNodeHead() { return ReadField(kFreeNodeHeadField); }
    std::uint32_t FreeSlotHead() { return ReadField(kFreeSlotHeadField); }
    std::uint32_t FileLength() { return ReadField(kFileLengthField); }
    std::uint32_t RecordCount() { return ReadField(kRecordCountField); }
    void SetNodeAreaEnd(std::uint32_t v) { WriteField(kNodeAreaEndField, v); }
    void SetForwardRoot(std::uint32_t v) { WriteField(kForwardRootField, v); }
    void SetReverseRoot(std::uint32_t v) { WriteField(kReverseRootField, v); }
    void SetFreeNodeHead(std::uint32_t v) { WriteField(kFreeNodeHeadField, v); }
    void SetFreeSlotHead(std::uint32_t v) { WriteField(kFreeSlotHeadField, v); }
    void SetFileLength(std::uint32_t v) { WriteField(kFileLengthField, v); }
    void SetRecordCount(std::uint32_t v) { WriteField(kRecordCountField, v); }

    // Updates nest; the file's update flag is 1 while any is open.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdateFlagSet();
    // Marks the file as interrupted and closes it (kept open while rebuilding).
    void Abort();
    void SetRebuilding(bool rebuilding) { rebuilding_ = rebuilding; }

    // Nodes.
    Node ReadNode(std::uint32_t offset);
    void WriteNode(const Node& node, std::uint32_t offset);
    // Node capacity of the node area.
    std::uint32_t CountNodes();
    std::uint32_t AllocateNode();
    std::uint32_t NewNode(std::uint32_t recordOffset);
    void FreeNode(std::uint32_t offset);
    void GrowNodeArea(std::uint32_t count);

    // Record slots.
    std::uint16_t SlotLength(std::uint32_t offset);
    bool IsFreeSlot(std::uint32_t offset);
    static std::uint32_t RecordSize(const TBERecord& record);
    void WriteRecord(const TBERecord& record, std::uint32_t offset, std::uint32_t slotLength);
    void ReadRecord(std::uint32_t offset, TBERecord& record);
    void ReadOldRecord(std::uint32_t offset, TBERecord& record);
    std::uint32_t StoreRecord(const TBERecord& record);
    void FreeSlot(std::uint32_t offset);
    void UnlinkFreeSlot(std::uint32_t offset);

    // Tries.
    // The node whose link ends the search for the key, and the node that
    // link leads to (0 when the search found nothing).
    std::pair<std::uint32_t, std::uint32_t> SearchKey(const std::string& searchKey, Trie trie);
    std::uint32_t Search(const TBERecord& record, Trie trie);
    // Normalises text in place (upper-cased); the record reached is read into
    // record even when its key differs.
    bool ExactLookup(std::string& text, TBERecord& record, Trie trie);
    std::uint32_t CountNodes(Trie trie);
    bool AddRecord(TBERecord& record);
    bool ReplaceRecord(TBERecord& record);
    void RemoveRecord(TBERecord& record);
    bool NextRecord(TBERecord& record);
    bool PreviousRecord(TBERecord& record);

    // Repair and conversion. RebuildCheck picks by the version: a current
    // file is rebuilt in place; an old one is refused (type 1), rebuilt
    // through the temporary file (type 2) or converted with a backup.
    bool RebuildCheck(int type);
    bool RebuildInPlace();
    bool RebuildThroughTemporaryFile();
    bool ConvertWithBackup();
    // After a conversion: the temporary file becomes "<name>40.tma" and the
    // open file, or is deleted.
    bool CommitConversion();
    bool DiscardConversion();
    // The file a conversion builds, beside the archive.
    std::string TemporaryFilePath() const;

    static bool KeyBit(const std::string& key, std::uint64_t bit, Trie trie);
    static std::int64_t FirstDifferingBit(const std::string& a, const std::string& b, Trie trie);

private:
    class ReadHold;
    class WriteHold;

    void CheckOpen() const;
    [[noreturn]] void ThrowIoError(int error, bool writing);
    [[noreturn]] void BadFile();
    void ReadAt(std::uint64_t offset, void* buffer, std::size_t count);
    void WriteAt(std::uint64_t offset, const void* buffer, std::size_t count);
    void Flush();
    std::uint64_t Length();
    // Reads through the kept pages of a session.
    void ReadKept(std::uint64_t offset, void* buffer, std::size_t count);
    void DropKept();
    std::uint16_t ReadU16(std::uint32_t offset);
    void WriteU16(std::uint32_t offset, std::uint16_t value);
    void SetUpdateFlag();
    void SetLink4(std::uint32_t offset, std::uint32_t value);
    void SetLink8(std::uint32_t offset, std::uint32_t value);

    void LayOutNewArchive();
    void CheckOnOpen();
    std::uint32_t CountReachable(std::uint32_t root, bool& broken);

    // Bounds of a consistent file.
    void CheckNode(std::uint32_t offset);
    void CheckSlot(std::uint32_t offset);
    std::uint32_t NodeBound();
    std::uint32_t SlotBound();

    std::uint32_t Root(Trie trie);
    void SetRoot(Trie trie, std::uint32_t node);
    std::uint32_t RecordNodeField(Trie trie) const { return trie == kForward ? 4 : 8; }
    std::string StoredSearchKey(std::uint32_t node);
    void ReplaceLink(std::uint32_t in, std::uint32_t from, std::uint32_t to);
    void TakePlace(std::uint32_t node, std::uint32_t replacement);
    void MakeFirstRecord(std::uint32_t node, const std::string& key, Trie trie);
    void InsertNode(std::uint32_t node, const std::string& key, const std::string& nearestKey, Trie trie);
    void AddToTrie(std::uint32_t slot, const std::string& key, Trie trie);
    void SwapNodes(std::uint32_t a, std::uint32_t b, Trie trie);
    void Unlink(std::uint32_t a, Trie trie);
    bool IsDownward(std::uint32_t from, std::uint32_t to);
    void ReadNodeRecord(std::uint32_t node, TBERecord& record);
    bool Descend(std::uint32_t node, bool first, TBERecord& record);
    bool Step(TBERecord& record, bool next);
    std::uint32_t ReleaseFirstSlot();
    void AppendFreeNodes(std::uint32_t first);

    // Rebuild steps.
    bool ReinsertRecords(std::uint32_t expected, std::uint32_t position, std::uint32_t end);
    bool ReinsertRecord(std::uint32_t slot, const TBERecord& record);
    bool RepairRest(std::uint32_t reinserted, std::uint32_t expected, std::uint32_t at, std::uint32_t end);

    TBE_BusyIndicator* busy_;
    TBEFile_Helper* helper_;
    bool writable_ = false;
    std::string path_;
    int fd_ = -1;
    HANDLE lockHandle_ = nullptr;
    int updateNesting_ = 0;
    bool rebuilding_ = false;
    // While rebuilding in place: slots from here on are not yet reinserted
    // and must not be moved to make room for nodes.
    std::uint32_t growLimit_ = 0;
    // Pages of the file kept during read sessions, by page number.
    int sessions_ = 0;
    std::unordered_map<std::uint64_t, std::vector<unsigned char>> kept_;
    std::uint64_t keptLength_ = 0;
    bool lengthKept_ = false;
    // The path of the temporary file a conversion left for commit or discard.
    std::string conversionPath_;
    bool needsRebuild_ = false;
    bool oldArchive_ = false;
};

}  // namespace mv
