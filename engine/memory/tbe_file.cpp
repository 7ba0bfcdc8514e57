/*
 * Reads and changes an archive file made of a header, an area of fixed-size nodes and, behind it,
 * record slots up to the file's end. Two bit tries over the upper-cased keys, one read from the
 * front and one from the back, lead to the records. Record changes run inside WriteHold, which
 * takes the locks and sets a flag on disk that the outermost Commit clears; a change that breaks
 * off leaves it set, and CheckOnOpen then reports that a rebuild is needed. Free nodes and free
 * slots wait in linked lists, and the node area grows by pushing the first slots out.
 */
#include "engine/memory/tbe_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/file_exceptions.h"
#include "engine/memory/big_endian.h"
#include "engine/memory/sentence_keys.h"
#include "platform/win32/file_object.h"
#include "platform/win32/kernel_object.h"

namespace mv {

using namespace archive_bytes;

// Returns 0, as Open does for a sound file, so under this default the result of Open does not tell
// that a rebuild is needed.
int TBEFile_Helper::NotifyNeedsRebuild(TBE_File&, const std::string&, int) { return 0; }

int TBEFile_Helper::ConfirmRepair(int, const std::string&, const std::string&, int, int) {
    throw TBE_File::TBEFileNotOpenErrorException();
}

TBE_BusyIndicator& TBE_BusyIndicator::Default() {
    static TBE_BusyIndicator indicator;
    return indicator;
}

TBEFile_Helper& TBEFile_Helper::Default() {
    static TBEFile_Helper helper;
    return helper;
}

// Holds the shared lock for one operation.
class TBE_File::ReadHold {
public:
    explicit ReadHold(TBE_File& file) : file_(file) { file_.AddUser(); }
    ~ReadHold() { file_.RemoveUser(); }
    ReadHold(const ReadHold&) = delete;
    ReadHold& operator=(const ReadHold&) = delete;

private:
    TBE_File& file_;
};

// Holds the shared and the exclusive lock and one update for one change.
class TBE_File::WriteHold {
public:
    // A constructor that throws runs no destructor, so each step gives back by hand what the steps
    // before it took.
    explicit WriteHold(TBE_File& file) : file_(file) {
        file_.AddUser();
        try {
            file_.AddWriter();
        } catch (...) {
            file_.RemoveUser();
            throw;
        }
        try {
            file_.BeginUpdate();
        } catch (...) {
            Release();
            throw;
        }
    }
    // Ends the update; an exception leaves the file aborted.
    void Commit() {
        // Set before EndUpdate, because a write or flush that fails in there has aborted the file
        // already; the destructor then has just the locks to give back.
        committed_ = true;
        file_.EndUpdate();
    }
    ~WriteHold() {
        // Holds nest, as when AddRecord calls ReplaceRecord. An inner Abort closes the file unless
        // a rebuild runs, and the outer holds then skip this and merely count down.
        if (!committed_ && file_.IsOpen()) {
            // A change that failed half-way leaves the file marked.
            file_.Abort();
        }
        Release();
    }
    WriteHold(const WriteHold&) = delete;
    WriteHold& operator=(const WriteHold&) = delete;

private:
    void Release() {
        // The exclusive lock was taken on top of the reader slot, so it goes back first.
        file_.RemoveWriter();
        file_.RemoveUser();
    }
    TBE_File& file_;
    bool committed_ = false;
};

TBE_File::TBE_File(TBEFile_Helper* helper) : TBE_File(nullptr, helper) {}

TBE_File::TBE_File(TBE_BusyIndicator* busy, TBEFile_Helper* helper)
    : busy_(busy ? busy : &TBE_BusyIndicator::Default()), helper_(helper ? helper : &TBEFile_Helper::Default()) {}

TBE_File::~TBE_File() {
    try {
        Close();
    } catch (...) {
    }
}

// ---- the file ----

int TBE_File::Open(const std::string& path, bool writable, int flag) {
    // Returns 0 for a sound file of the current version, otherwise the helper's answer to
    // NotifyNeedsRebuild. An empty file is laid out as a new archive first, so that CheckOnOpen
    // finds a complete header.
    Close();
    writable_ = writable;
    needsRebuild_ = false;
    oldArchive_ = false;
    errno = 0;
    const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) throw FileException(path, writable ? errno : 0);
    // The byte-range locks need a handle that may lock for writing; a file
    // this process may only read locks through its read-only descriptor.
    int lockFd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (lockFd < 0) lockFd = ::dup(fd);
    fd_ = fd;
    path_ = path;
    if (lockFd >= 0) lockHandle_ = win32::InsertHandle(std::make_shared<win32::FileObject>(lockFd, std::string()));
    SetFileHandle(lockHandle_);
    try {
        if (Length() == 0) LayOutNewArchive();
        CheckOnOpen();
        if (!needsRebuild_ && !oldArchive_) return 0;
        return helper_->NotifyNeedsRebuild(*this, path_, flag);
    } catch (const TBEFileAlreadyExistErrorException&) {
        // This exception leaves the file open, while the other failures close it before they
        // travel on.
        throw;
    } catch (...) {
        Close();
        throw;
    }
}

// An update still open is not finished here: the flag on disk stays set for the next open to find.
// The user and writer counts are left alone too, so holds still on the stack can count down as
// usual.
void TBE_File::Close() {
    DropKept();
    if (fd_ >= 0) {
        SetFileHandle(nullptr);
        if (lockHandle_) CloseHandle(lockHandle_);
        lockHandle_ = nullptr;
        const int fd = fd_;
        // Cleared before the close call, so that a failing close is not tried again by the
        // destructor or the next Open.
        fd_ = -1;
        updateNesting_ = 0;
        errno = 0;
        if (::close(fd) != 0) {
            path_.clear();
            ThrowFileErrorFromErrno(nullptr);
        }
    }
    path_.clear();
}

void TBE_File::CheckOpen() const {
    if (fd_ < 0) throw TBEFileNotOpenErrorException();
}

// A failed write may leave the file half changed, so it is aborted; a failed read has changed
// nothing and leaves the file open. errno is set after Abort because closing resets it.
void TBE_File::ThrowIoError(int error, bool writing) {
    if (writing) Abort();
    errno = error;
    ThrowFileErrorFromErrno(nullptr);
}

// For contents that contradict the format. The file is marked and, outside a rebuild, closed, so a
// caller that catches the exception cannot go on reading from it.
void TBE_File::BadFile() {
    Abort();
    throw TBEBadFileErrorException();
}

void TBE_File::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
    CheckOpen();
    // During a ReadSession the bytes come from the kept pages instead of the file.
    if (sessions_ > 0) {
        ReadKept(offset, buffer, count);
        return;
    }
    errno = 0;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, static_cast<char*>(buffer) + done, count - done, offset + done);
        if (got < 0 && errno == EINTR) continue;
        // A read of 0 bytes is the end of the file and is thrown as error 0, so a caller gets
        // either all count bytes or an exception.
        if (got <= 0) ThrowIoError(got < 0 ? errno : 0, false);
        done += static_cast<std::size_t>(got);
    }
}

namespace {

constexpr std::uint64_t kPageSize = 4096;
// Enough for the look-ups of a sentence in a large archive.
constexpr std::size_t kMaxKeptPages = 1024;

}  // namespace

// Copies the range page by page, loading pages that are not kept yet. With 4096-byte pages, 20
// bytes at offset 4090 take 6 from page 0 and 14 from the start of page 1.
void TBE_File::ReadKept(std::uint64_t offset, void* buffer, std::size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        const std::uint64_t number = offset / kPageSize;
        auto page = kept_.find(number);
        if (page == kept_.end()) {
            // A full store is emptied as a whole, which bounds it to 1024 pages of 4096 bytes, 4
            // MiB.
            if (kept_.size() >= kMaxKeptPages) kept_.clear();
            std::vector<unsigned char> bytes(kPageSize);
            std::size_t have = 0;
            errno = 0;
            while (have < kPageSize) {
                const ssize_t got = ::pread(fd_, bytes.data() + have, kPageSize - have, number * kPageSize + have);
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) ThrowIoError(errno, false);
                // The last page of the file is kept at its true, shorter size; the check below
                // relies on that to notice a read past the end.
                if (got == 0) break;
                have += static_cast<std::size_t>(got);
            }
            bytes.resize(have);
            page = kept_.emplace(number, std::move(bytes)).first;
        }
        const std::uint64_t within = offset - number * kPageSize;
        // Past the end of the file: a short read.
        if (within >= page->second.size()) ThrowIoError(0, false);
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, page->second.size() - within));
        std::memcpy(out, page->second.data() + within, take);
        out += take;
        offset += take;
        count -= take;
    }
}

void TBE_File::DropKept() {
    kept_.clear();
    lengthKept_ = false;
}

// The shared lock is held for the whole session, so no program that keeps to the slot locks can
// write beneath the kept pages. It is taken before the session counts, since a refused lock must
// not leave sessions_ raised.
TBE_File::ReadSession::ReadSession(TBE_File& file) : file_(file) {
    file_.AddUser();
    ++file_.sessions_;
}

TBE_File::ReadSession::~ReadSession() {
    // Sessions may nest; the last one drops the pages before the lock goes, as after that another
    // program may change the file.
    if (--file_.sessions_ == 0) file_.DropKept();
    file_.RemoveUser();
}

void TBE_File::WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) {
    CheckOpen();
    // Pages and length kept from before the write would show the old contents to later reads of
    // the same session.
    DropKept();
    errno = 0;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = ::pwrite(fd_, static_cast<const char*>(buffer) + done, count - done, offset + done);
        if (put < 0 && errno == EINTR) continue;
        // A write that puts nothing counts as an error too, or the loop would never end.
        if (put <= 0) ThrowIoError(put < 0 ? errno : 28, true);
        done += static_cast<std::size_t>(put);
    }
}

void TBE_File::Flush() {
    CheckOpen();
    errno = 0;
    // EINVAL comes from files that do not support syncing, and is not treated as a failed write.
    if (::fdatasync(fd_) != 0 && errno != EINVAL) ThrowIoError(errno, true);
}

std::uint64_t TBE_File::Length() {
    CheckOpen();
    if (sessions_ > 0 && lengthKept_) return keptLength_;
    errno = 0;
    // Moving the file position disturbs no reader or writer here, since pread and pwrite carry
    // their own offsets.
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) ThrowIoError(errno, false);
    if (sessions_ > 0) {
        keptLength_ = static_cast<std::uint64_t>(end);
        lengthKept_ = true;
    }
    return static_cast<std::uint64_t>(end);
}

std::uint32_t TBE_File::ReadField(std::uint32_t offset) {
    unsigned char bytes[4];
    ReadAt(offset, bytes, 4);
    return GetU32(bytes);
}

// Called outside an update, this one field costs the three flushes of a whole update. Callers with
// several fields to change therefore open an update around them.
void TBE_File::WriteField(std::uint32_t offset, std::uint32_t value) {
    unsigned char bytes[4];
    PutU32(bytes, value);
    BeginUpdate();
    WriteAt(offset, bytes, 4);
    EndUpdate();
}

std::uint16_t TBE_File::ReadU16(std::uint32_t offset) {
    unsigned char bytes[2];
    ReadAt(offset, bytes, 2);
    return GetU16(bytes);
}

// Opens no update of its own, because SetUpdateFlag and EndUpdate write the flag itself through
// it; BeginUpdate in here would call itself without end. Other callers must already be inside an
// update.
void TBE_File::WriteU16(std::uint32_t offset, std::uint16_t value) {
    unsigned char bytes[2];
    PutU16(bytes, value);
    WriteAt(offset, bytes, 2);
}

// The field at 4 is the parent of a node in use, but the next link of a free node or a free slot.
void TBE_File::SetLink4(std::uint32_t offset, std::uint32_t value) { WriteField(offset + 4, value); }
void TBE_File::SetLink8(std::uint32_t offset, std::uint32_t value) { WriteField(offset + 8, value); }

// ---- updates ----

void TBE_File::SetUpdateFlag() {
    WriteU16(kUpdateFlagField, 1);
    // The flag has to reach the disk before the first changed byte, or a crash could leave a
    // half-made change that looks finished.
    Flush();
    updateNesting_ = 1;
}

void TBE_File::BeginUpdate() {
    if (updateNesting_ == 0) SetUpdateFlag();
    else ++updateNesting_;
}

// Only the outermost update commits: three commits per change in all.
void TBE_File::EndUpdate() {
    // Nothing is open after Close has reset the nesting, so a late end is ignored and does not
    // write to a closed file.
    if (updateNesting_ <= 0) return;
    if (--updateNesting_ == 0) {
        // The data is flushed before the flag is cleared. In the other order a crash between the
        // two could leave a clear flag over data that was not written.
        Flush();
        WriteU16(kUpdateFlagField, 0);
        Flush();
    }
}

bool TBE_File::IsUpdateFlagSet() { return ReadU16(kUpdateFlagField) != 0; }

// Leaves the update flag set on disk, so that the next open finds the file in need of a rebuild,
// and closes the file unless a rebuild is running on it. On a read-only descriptor the write fails
// and the file is closed unmarked.
void TBE_File::Abort() {
    if (fd_ < 0) return;
    DropKept();
    unsigned char bytes[2];
    PutU16(bytes, 1);
    // Written directly and not through WriteAt, whose failure would call Abort again.
    if (::pwrite(fd_, bytes, 2, kUpdateFlagField) == 2) ::fdatasync(fd_);
    if (!rebuilding_) {
        try {
            Close();
        } catch (...) {
        }
    }
}

// ---- opening ----

void TBE_File::LayOutNewArchive() {
    unsigned char header[kHeaderSize] = {};
    std::memcpy(header, "0.4 ", 4);
    PutU16(header + kVersionField, kVersion);
    PutU16(header + kCharacterSetField, kShiftJis);
    PutU16(header + kUpdateFlagField, 1);
    PutU32(header + kNodeAreaStartField, kHeaderSize);
    PutU32(header + kFileLengthField, kHeaderSize);
    WriteAt(0, header, kHeaderSize);
    // The header just written already carries the flag, so the nesting is set by hand. The field
    // writes below then join this update, and EndUpdate clears the flag after everything is in
    // place.
    updateNesting_ = 1;
    std::vector<unsigned char> nodes(kNewArchiveNodes * kNodeSize, 0);
    // Each node's link names the node behind it; the last one keeps 0, which ends the free list.
    for (std::uint32_t k = 0; k + 1 < kNewArchiveNodes; ++k)
        PutU32(nodes.data() + k * kNodeSize + 4, kHeaderSize + (k + 1) * kNodeSize);
    WriteAt(kHeaderSize, nodes.data(), nodes.size());
    const std::uint32_t end = kHeaderSize + kNewArchiveNodes * kNodeSize;
    WriteField(kFreeNodeHeadField, kHeaderSize);
    WriteField(kNodeAreaEndField, end);
    WriteField(kFileLengthField, end);
    EndUpdate();
}

// A file that cannot be an archive is refused with an exception, while one with a plausible header
// and inconsistent contents opens with needsRebuild_ set. A lower version sets oldArchive_ and is
// checked for its character set alone.
void TBE_File::CheckOnOpen() {
    unsigned char header[kHeaderSize];
    const std::uint64_t length = Length();
    std::uint16_t version = 0;
    try {
        unsigned char bytes[2];
        ReadAt(kVersionField, bytes, 2);
        version = GetU16(bytes);
    } catch (const FileException&) {
        throw TBEBadFileErrorException();
    }
    if (version > kVersion) throw TBEBadFileErrorException();
    oldArchive_ = version < kVersion;
    if (!oldArchive_) {
        if (length <= kHeaderSize) throw TBEBadFileErrorException();
        ReadAt(0, header, kHeaderSize);
        const std::uint32_t start = GetU32(header + kNodeAreaStartField);
        const std::uint32_t end = GetU32(header + kNodeAreaEndField);
        if (GetU32(header + kFileLengthField) != length) throw TBEBadFileErrorException();
        if (start != 0 && (start < kHeaderSize || start > length)) throw TBEBadFileErrorException();
        if (end != 0 && (end <= start || end > length)) throw TBEBadFileErrorException();
    } else {
        try {
            ReadAt(kCharacterSetField, header, 2);
        } catch (const FileException&) {
            throw TBEBadFileErrorException();
        }
    }
    unsigned char charset[2];
    ReadAt(kCharacterSetField, charset, 2);
    if (GetU16(charset) != kShiftJis) throw TBEWrongCharacterSetErrorException();
    if (oldArchive_) return;

    const std::uint32_t start = GetU32(header + kNodeAreaStartField);
    const std::uint32_t end = GetU32(header + kNodeAreaEndField);
    const auto inNodes = [&](std::uint32_t v) { return v >= start && v <= end; };
    const std::uint32_t forward = GetU32(header + kForwardRootField);
    const std::uint32_t freeNode = GetU32(header + kFreeNodeHeadField);
    const std::uint32_t freeSlot = GetU32(header + kFreeSlotHeadField);
    bool rebuild = GetU32(header + kRebuildMarkField) != 0;
    rebuild = rebuild || (forward != 0 && !inNodes(forward));
    rebuild = rebuild || (freeNode != 0 && !inNodes(freeNode));
    rebuild = rebuild || (freeSlot != 0 && (freeSlot < end || freeSlot > length));
    if (!rebuild) {
        bool broken = false;
        // The walk starts at the forward root, so it waits until the cheaper checks have found the
        // offsets in range. A count other than the header's record count shows lost or surplus
        // records.
        const std::uint32_t reachable = CountReachable(forward, broken);
        rebuild = broken || reachable != GetU32(header + kRecordCountField);
    }
    rebuild = rebuild || (forward != 0 && !inNodes(GetU32(header + kReverseRootField)));
    rebuild = rebuild || GetU16(header + kUpdateFlagField) != 0;
    needsRebuild_ = rebuild;
}

// ---- bounds ----

std::uint32_t TBE_File::NodeBound() { return CountNodes() + 1; }

std::uint32_t TBE_File::SlotBound() {
    // The header's length may claim far more than the file holds; a walk is
    // bounded by the bytes really there, or a looping chain would spin for hours.
    const std::uint32_t end = NodeAreaEnd();
    const std::uint64_t length = std::min<std::uint64_t>(FileLength(), Length());
    // A slot holds at least the two bytes of its length, hence the division: 100 bytes of record
    // area allow at most 51 steps.
    return length > end ? static_cast<std::uint32_t>((length - end) / 2 + 1) : 1;
}

void TBE_File::CheckNode(std::uint32_t offset) {
    const std::uint32_t start = NodeAreaStart();
    const std::uint32_t end = NodeAreaEnd();
    // The test against start comes first because the subtraction would wrap for a smaller offset,
    // and the end is compared in 64 bits because offset plus node size could overflow 32.
    if (offset < start || offset < kHeaderSize || (offset - start) % kNodeSize != 0 ||
        static_cast<std::uint64_t>(offset) + kNodeSize > end)
        BadFile();
}

void TBE_File::CheckSlot(std::uint32_t offset) {
    // Covers the first 8 bytes of a slot, its length, its use mark and its link. Whether a slot
    // really begins at the offset cannot be told from here.
    if (offset < NodeAreaEnd() || offset < kHeaderSize || static_cast<std::uint64_t>(offset) + 8 > Length()) BadFile();
}

// ---- nodes ----

TBE_File::Node TBE_File::ReadNode(std::uint32_t offset) {
    // Does not check the offset. Callers run CheckNode first or use an offset that SearchKey has
    // checked.
    unsigned char bytes[kNodeSize];
    ReadAt(offset, bytes, kNodeSize);
    return Node{GetU32(bytes), GetU32(bytes + 4), GetU32(bytes + 8), GetU32(bytes + 12), GetU32(bytes + 16)};
}

void TBE_File::WriteNode(const Node& node, std::uint32_t offset) {
    unsigned char bytes[kNodeSize];
    PutU32(bytes, node.record);
    PutU32(bytes + 4, node.parent);
    PutU32(bytes + 8, node.child0);
    PutU32(bytes + 12, node.child1);
    PutU32(bytes + 16, node.bit);
    BeginUpdate();
    WriteAt(offset, bytes, kNodeSize);
    EndUpdate();
}

std::uint32_t TBE_File::CountNodes() {
    const std::uint32_t start = NodeAreaStart();
    const std::uint32_t end = NodeAreaEnd();
    return start != 0 && end > start ? (end - start) / kNodeSize : 0;
}

// Hangs a chain that is already linked and ends in 0 behind the last free node. The step count
// stops a damaged list that loops, and CheckNode stops one that leaves the node area.
void TBE_File::AppendFreeNodes(std::uint32_t first) {
    std::uint32_t head = FreeNodeHead();
    if (head == 0) {
        SetFreeNodeHead(first);
        return;
    }
    const std::uint32_t bound = NodeBound();
    std::uint32_t steps = 0;
    for (;;) {
        CheckNode(head);
        if (++steps > bound) BadFile();
        const std::uint32_t next = ReadField(head + 4);
        if (next == 0) break;
        head = next;
    }
    SetLink4(head, first);
}

// Takes the head of the free list and grows the node area when the list is empty. The node still
// holds its old link when it is returned, so NewNode overwrites all its fields.
std::uint32_t TBE_File::AllocateNode() {
    std::uint32_t node = FreeNodeHead();
    if (node == 0) {
        GrowNodeArea(kNewArchiveNodes);
        node = FreeNodeHead();
        // Nothing could be gained (a zero-length slot heads the record area).
        if (node == 0) BadFile();
    }
    CheckNode(node);
    SetFreeNodeHead(ReadField(node + 4));
    return node;
}

std::uint32_t TBE_File::NewNode(std::uint32_t recordOffset) {
    const std::uint32_t node = AllocateNode();
    WriteNode(Node{recordOffset, 0, 0, 0, 0}, node);
    return node;
}

void TBE_File::FreeNode(std::uint32_t offset) {
    BeginUpdate();
    // The old head goes into the parent field, which serves as the link while a node is free; the
    // record field becomes 0.
    WriteNode(Node{0, FreeNodeHead(), 0, 0, 0}, offset);
    SetFreeNodeHead(offset);
    EndUpdate();
}

// Gives the first slot of the record area to the node area and returns its length in bytes, or 0
// when there is none to give or growLimit_ forbids it. A free slot just leaves its list; a record
// is stored elsewhere and its nodes are pointed at the new place.
std::uint32_t TBE_File::ReleaseFirstSlot() {
    const std::uint32_t slot = NodeAreaEnd();
    if (slot >= FileLength()) return 0;
    CheckSlot(slot);
    const std::uint16_t length = SlotLength(slot);
    if (length == 0) return 0;
    if (static_cast<std::uint64_t>(slot) + length > Length()) BadFile();
    if (growLimit_ != 0 && static_cast<std::uint64_t>(slot) + length > growLimit_) return 0;
    BeginUpdate();
    if (IsFreeSlot(slot)) {
        // Unlinked while the slot still lies in the record area, since CheckSlot refuses offsets
        // below the node area's end during the walk. ReadRecord below comes before the move for
        // the same reason.
        UnlinkFreeSlot(slot);
        SetNodeAreaEnd(slot + length);
    } else {
        TBERecord record;
        ReadRecord(slot, record);
        // The slot leaves the record area first, so that the record is not
        // stored back into it.
        SetNodeAreaEnd(slot + length);
        const std::uint32_t moved = StoreRecord(record);
        for (std::uint32_t node : {record.forwardNode, record.reverseNode}) {
            // A record that is still being added may not have both of its nodes yet.
            if (node == 0) continue;
            CheckNode(node);
            WriteField(node, moved);
        }
        // StoreRecord counted the record a second time although it only moved.
        SetRecordCount(RecordCount() - 1);
    }
    EndUpdate();
    return length;
}

// Pushes slots out until room for count nodes is gained or no slot can be given, then links the
// new nodes to the free list. Slots have uneven lengths, so the gain may be smaller or larger than
// asked.
void TBE_File::GrowNodeArea(std::uint32_t count) {
    const std::uint32_t start = NodeAreaStart();
    const std::uint32_t c = CountNodes();
    const std::uint32_t e0 = NodeAreaEnd();
    BeginUpdate();
    std::uint64_t gained = 0;
    while (gained < static_cast<std::uint64_t>(count) * kNodeSize) {
        const std::uint32_t got = ReleaseFirstSlot();
        if (got == 0) break;
        gained += got;
    }
    const std::uint32_t e1 = NodeAreaEnd();
    const std::uint32_t k = (e1 - e0) / kNodeSize;
    if (k > 0) {
        // Starts behind the last whole node and not at e0, because an earlier growth may have left
        // a few bytes too short for a node, and node offsets must stay multiples of the node size
        // from start.
        const std::uint32_t first = start + c * kNodeSize;
        std::vector<unsigned char> nodes(static_cast<std::size_t>(k) * kNodeSize, 0);
        for (std::uint32_t i = 0; i + 1 < k; ++i) PutU32(nodes.data() + i * kNodeSize + 4, first + (i + 1) * kNodeSize);
        WriteAt(first, nodes.data(), nodes.size());
        AppendFreeNodes(first);
    }
    EndUpdate();
}

// ---- record slots ----

std::uint16_t TBE_File::SlotLength(std::uint32_t offset) { return ReadU16(offset); }

bool TBE_File::IsFreeSlot(std::uint32_t offset) { return ReadU16(offset + 2) == 0; }

std::uint32_t TBE_File::RecordSize(const TBERecord& record) {
    // The four text offsets end at byte 24, and each of the four texts takes a closing zero, which
    // makes 28. Texts of 5, 6, 0 and 0 bytes need 39.
    return static_cast<std::uint32_t>(28 + record.key.size() + record.dearu.size() + record.desu.size() +
                                      record.da.size());
}

void TBE_File::WriteRecord(const TBERecord& record, std::uint32_t offset, std::uint32_t slotLength) {
    // The slot is written at its full length, which must be at least RecordSize. A longer slot is
    // filled up with zeros, so no old text stays behind, and it keeps its length so that the next
    // slot is still found right after it.
    std::vector<unsigned char> image(slotLength, 0);
    PutU16(image.data(), static_cast<std::uint16_t>(slotLength));
    PutU16(image.data() + 2, 1);
    PutU32(image.data() + 4, record.forwardNode);
    PutU32(image.data() + 8, record.reverseNode);
    std::uint32_t at = kSlotHeaderSize;
    std::uint32_t offsets[4];
    int i = 0;
    for (const std::string* text : {&record.key, &record.dearu, &record.desu, &record.da}) {
        // With texts of 5, 6, 0 and 0 bytes the offsets become 24, 30, 37 and 38.
        offsets[i++] = at;
        std::memcpy(image.data() + at, text->data(), text->size());
        at += static_cast<std::uint32_t>(text->size()) + 1;
    }
    for (int f = 0; f < 4; ++f) PutU16(image.data() + 16 + 2 * f, static_cast<std::uint16_t>(offsets[f]));
    BeginUpdate();
    WriteAt(offset, image.data(), image.size());
    EndUpdate();
}

void TBE_File::ReadRecord(std::uint32_t offset, TBERecord& record) {
    // Checks the slot completely before it touches the caller's record, so a bad slot leaves that
    // record as it was. Failure goes through BadFile, which marks the file and outside a rebuild
    // closes it.
    const std::uint64_t fileLength = Length();
    if (offset < NodeAreaEnd() || offset < kHeaderSize || static_cast<std::uint64_t>(offset) + 8 > fileLength)
        BadFile();
    // Most records fit the first read.
    std::vector<unsigned char> slot(static_cast<std::size_t>(std::min<std::uint64_t>(512, fileLength - offset)));
    ReadAt(offset, slot.data(), slot.size());
    const std::uint16_t length = GetU16(slot.data());
    // The length must cover the header and four closing zeros and lie within the file, which also
    // guarantees that the offsets read below are among the bytes already loaded.
    if (fileLength < static_cast<std::uint64_t>(offset) + length || length < kSlotHeaderSize + 4) BadFile();
    if (length > slot.size()) {
        const std::size_t have = slot.size();
        slot.resize(length);
        ReadAt(offset + have, slot.data() + have, length - have);
    }
    const std::uint16_t keyOffset = GetU16(slot.data() + 16);
    const std::uint16_t dearuOffset = GetU16(slot.data() + 18);
    const std::uint16_t desuOffset = GetU16(slot.data() + 20);
    const std::uint16_t daOffset = GetU16(slot.data() + 22);
    // A text at an offset, zero-terminated within the slot.
    const auto textAt = [&](std::uint32_t at, std::string& text) {
        if (at >= length) BadFile();
        const void* zero = std::memchr(slot.data() + at, 0, length - at);
        if (!zero) BadFile();
        text.assign(reinterpret_cast<const char*>(slot.data() + at),
                    static_cast<const unsigned char*>(zero) - (slot.data() + at));
    };
    if (keyOffset < kSlotHeaderSize) BadFile();
    TBERecord read;
    textAt(kSlotHeaderSize, read.key);
    // Each text has to start right behind the zero of the one before: a 5-byte key puts the next
    // text 6 bytes further on.
    if (dearuOffset - keyOffset != static_cast<int>(read.key.size()) + 1) BadFile();
    textAt(dearuOffset, read.dearu);
    if (desuOffset - dearuOffset != static_cast<int>(read.dearu.size()) + 1) BadFile();
    textAt(desuOffset, read.desu);
    if (daOffset - desuOffset != static_cast<int>(read.desu.size()) + 1) BadFile();
    textAt(daOffset, read.da);
    // PrepareRecord lets no such record in, so one in the file means damage.
    if (read.key.empty() || (read.dearu.empty() && read.desu.empty() && read.da.empty())) BadFile();
    read.forwardNode = GetU32(slot.data() + 4);
    read.reverseNode = GetU32(slot.data() + 8);
    // The archive mark is not part of the slot; the caller's value is carried over.
    read.archive = record.archive;
    record = std::move(read);
}

void TBE_File::ReadOldRecord(std::uint32_t offset, TBERecord& record) {
    if (offset < kHeaderSize) BadFile();
    const std::uint16_t length = SlotLength(offset);
    if (Length() < static_cast<std::uint64_t>(offset) + length || length < kOldSlotHeaderSize + 4) BadFile();
    std::vector<unsigned char> slot(length);
    ReadAt(offset, slot.data(), length);
    const std::uint16_t keyOffset = GetU16(slot.data() + 12);
    TBERecord read;
    int field = 0;
    for (std::string* text : {&read.key, &read.dearu, &read.desu, &read.da}) {
        const std::uint16_t textOffset = GetU16(slot.data() + 12 + 2 * field++);
        // Old text offsets count only relative to the key's. With a key offset of 20, a text
        // offset of 26 means 6 bytes behind the start of the texts. The signed 64-bit sum lets an
        // offset below the key's show up as out of range.
        const std::int64_t at = kOldSlotHeaderSize + static_cast<std::int64_t>(textOffset) - keyOffset;
        if (at < kOldSlotHeaderSize || at >= length) BadFile();
        const void* zero = std::memchr(slot.data() + at, 0, length - at);
        if (!zero) BadFile();
        text->assign(reinterpret_cast<const char*>(slot.data() + at),
                     static_cast<const unsigned char*>(zero) - (slot.data() + at));
    }
    read.forwardNode = GetU32(slot.data() + 4);
    record = std::move(read);
}

// Puts the record into a free slot or at the file's end, counts it and returns its offset. The
// nodes are not touched, so callers that move a record redirect them and take the extra count
// back. Sizes above 0xFFFF do not fit the 16-bit slot length.
std::uint32_t TBE_File::StoreRecord(const TBERecord& record) {
    std::uint32_t size = RecordSize(record);
    if (size > 0xFFFF) throw TBEBadFileErrorException();
    try {
        BeginUpdate();
        std::uint32_t offset = 0;
        const std::uint32_t bound = SlotBound();
        std::uint32_t steps = 0;
        for (std::uint32_t slot = FreeSlotHead(); slot != 0; slot = ReadField(slot + 4)) {
            CheckSlot(slot);
            if (++steps > bound) BadFile();
            const std::uint16_t length = SlotLength(slot);
            // FreeSlot keeps the list in order of length, so the first slot that fits is also the
            // tightest.
            if (length >= size) {
                UnlinkFreeSlot(slot);
                offset = slot;
                // The slot is not split: the record takes over its whole length, and WriteRecord
                // fills the rest with zeros.
                size = length;
                break;
            }
        }
        if (offset == 0) {
            offset = FileLength();
            if (static_cast<std::uint64_t>(offset) + size > kMaxFileLength) {
                errno = ENOSPC;
                ThrowIoError(ENOSPC, true);
            }
            std::vector<unsigned char> image(size, 0);
            PutU16(image.data(), static_cast<std::uint16_t>(size));
            PutU16(image.data() + 2, 1);
            WriteAt(offset, image.data(), image.size());
            // Recorded after the bytes exist, so the header does not claim more than the file
            // holds.
            SetFileLength(offset + size);
        }
        WriteRecord(record, offset, size);
        SetRecordCount(RecordCount() + 1);
        EndUpdate();
        return offset;
    } catch (...) {
        // Closing with the update still open leaves the flag set on disk, which reports the
        // half-made change at the next open.
        if (!rebuilding_) Close();
        throw;
    }
}

// Marks the slot free and links it in order of length, which StoreRecord depends on. With free
// slots of 40 and 64 bytes, one of 50 goes between them; an equal length goes before its equals.
// The link overwrites the forward node at offset 4.
void TBE_File::FreeSlot(std::uint32_t offset) {
    BeginUpdate();
    WriteU16(offset + 2, 0);
    const std::uint16_t length = SlotLength(offset);
    std::uint32_t previous = 0;
    std::uint32_t slot = FreeSlotHead();
    const std::uint32_t bound = SlotBound();
    std::uint32_t steps = 0;
    while (slot != 0) {
        CheckSlot(slot);
        if (++steps > bound) BadFile();
        if (SlotLength(slot) >= length) break;
        previous = slot;
        slot = ReadField(slot + 4);
    }
    SetLink4(offset, slot);
    if (previous == 0) SetFreeSlotHead(offset);
    else SetLink4(previous, offset);
    EndUpdate();
}

// The list has links in one direction only, so it is walked from the head to find the predecessor.
// A slot that is not in the list changes nothing.
void TBE_File::UnlinkFreeSlot(std::uint32_t offset) {
    std::uint32_t previous = 0;
    const std::uint32_t bound = SlotBound();
    std::uint32_t steps = 0;
    for (std::uint32_t slot = FreeSlotHead(); slot != 0; slot = ReadField(slot + 4)) {
        CheckSlot(slot);
        if (++steps > bound) BadFile();
        if (slot == offset) {
            BeginUpdate();
            const std::uint32_t next = ReadField(slot + 4);
            if (previous == 0) SetFreeSlotHead(next);
            else SetLink4(previous, next);
            EndUpdate();
            return;
        }
        previous = slot;
    }
}

// ---- tries ----

bool TBE_File::KeyBit(const std::string& key, std::uint64_t bit, Trie trie) {
    // The forward trie reads bytes from the front, high bit first; the reverse trie reads them
    // from the back, low bit first. For "A", 0x41, forward bit 1 is set and reverse bit 0 is set.
    // Bits beyond the key read as 0, so keys of different lengths compare as if padded.
    const std::uint64_t byte = bit / 8;
    if (byte >= key.size()) return false;
    const unsigned char value =
        static_cast<unsigned char>(trie == kForward ? key[byte] : key[key.size() - 1 - byte]);
    return trie == kForward ? (value >> (7 - bit % 8)) & 1 : (value >> (bit % 8)) & 1;
}

// The bit number at which two keys part, counted as KeyBit counts, or -1 for equal keys. "AB" and
// "AC" differ in 0x42 ^ 0x43 = 1, which is bit 15 forward (byte 1, lowest bit) and bit 0 in
// reverse.
std::int64_t TBE_File::FirstDifferingBit(const std::string& a, const std::string& b, Trie trie) {
    const std::size_t longest = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < longest; ++i) {
        const auto byteOf = [&](const std::string& s) -> unsigned {
            if (i >= s.size()) return 0;
            return static_cast<unsigned char>(trie == kForward ? s[i] : s[s.size() - 1 - i]);
        };
        const unsigned x = byteOf(a) ^ byteOf(b);
        if (x == 0) continue;
        int bit = 0;
        if (trie == kForward) {
            while (!(x & (0x80u >> bit))) ++bit;
        } else {
            while (!(x & (1u << bit))) ++bit;
        }
        return static_cast<std::int64_t>(i) * 8 + bit;
    }
    return -1;
}

std::uint32_t TBE_File::Root(Trie trie) { return trie == kForward ? ForwardRoot() : ReverseRoot(); }

void TBE_File::SetRoot(Trie trie, std::uint32_t node) {
    if (trie == kForward) SetForwardRoot(node);
    else SetReverseRoot(node);
}

// Follows the key's bits down until a link no longer leads to a higher bit. Such a link points
// back at the node that holds the record, so the pair is the node the link leaves and the node it
// reaches. The skipped bits were not compared: the second node is just the one possible match, and
// callers must compare its key. An empty trie gives 0 for both.
std::pair<std::uint32_t, std::uint32_t> TBE_File::SearchKey(const std::string& key, Trie trie) {
    // The hot path of every look-up: the bounds and the root in one read.
    unsigned char fields[16];
    ReadAt(kNodeAreaStartField, fields, sizeof fields);
    const std::uint32_t start = GetU32(fields);
    const std::uint32_t end = GetU32(fields + 4);
    std::uint32_t current = GetU32(fields + (trie == kForward ? 8 : 12));
    if (current == 0) return {0, 0};
    const std::uint32_t bound = (start != 0 && end > start ? (end - start) / kNodeSize : 0) + 1;
    std::uint32_t previous = 0;
    std::uint32_t previousBit = 0;
    for (std::uint32_t steps = 0;; ++steps) {
        if (steps > bound || current < start || current < kHeaderSize || (current - start) % kNodeSize != 0 ||
            static_cast<std::uint64_t>(current) + kNodeSize > end)
            BadFile();
        const Node node = ReadNode(current);
        // Bits rise strictly on the way down, so a bit that does not rise marks the end link. A
        // node linked to itself ends here as well.
        if (previous != 0 && node.bit <= previousBit) return {previous, current};
        std::uint32_t next;
        // A leaf tests no bit and has a single link, which may sit on either side.
        if (node.bit == kLeafBit) next = node.child0 ? node.child0 : node.child1;
        else next = KeyBit(key, node.bit, trie) ? node.child1 : node.child0;
        if (next == 0) return {current, 0};
        previous = current;
        previousBit = node.bit;
        current = next;
    }
}

std::uint32_t TBE_File::Search(const TBERecord& record, Trie trie) {
    ReadHold hold(*this);
    return SearchKey(SearchKeyOf(record.key), trie).first;
}

void TBE_File::ReadNodeRecord(std::uint32_t node, TBERecord& record) {
    CheckNode(node);
    ReadRecord(ReadNode(node).record, record);
}

// Normalises the caller's text in place. When the key differs, the result is false but the record
// still holds the nearest entry the trie led to; an empty text or an empty trie leaves the record
// untouched.
bool TBE_File::ExactLookup(std::string& text, TBERecord& record, Trie trie) {
    ReadHold hold(*this);
    NormalizeArchiveKey(text, true);
    if (text.empty()) return false;
    const std::uint32_t found = SearchKey(text, trie).second;
    if (found == 0) return false;
    // The search has checked the node's offset.
    ReadRecord(ReadNode(found).record, record);
    return SearchKeyOf(record.key) == text;
}

// Counts the nodes reached over downward links. It tests offsets itself, because CheckNode would
// abort the file, whereas CheckOnOpen only wants to learn that a rebuild is due. A bad root, or
// more nodes than the area holds, as in a loop, sets broken.
std::uint32_t TBE_File::CountReachable(std::uint32_t root, bool& broken) {
    broken = false;
    if (root == 0) return 0;
    const std::uint32_t capacity = CountNodes();
    std::uint32_t count = 0;
    std::vector<std::uint32_t> pending{root};
    const std::uint32_t start = NodeAreaStart();
    const std::uint32_t end = NodeAreaEnd();
    const auto valid = [&](std::uint32_t n) {
        return n >= start && n >= kHeaderSize && (n - start) % kNodeSize == 0 &&
               static_cast<std::uint64_t>(n) + kNodeSize <= end;
    };
    while (!pending.empty()) {
        const std::uint32_t at = pending.back();
        pending.pop_back();
        if (!valid(at) || ++count > capacity) {
            broken = true;
            return count;
        }
        const Node node = ReadNode(at);
        for (std::uint32_t child : {node.child0, node.child1}) {
            // A bad link is passed over without setting broken; the nodes behind it are missing
            // from the count, which CheckOnOpen then finds unequal to the record count.
            if (child == 0 || !valid(child)) continue;
            if (ReadField(child + 16) > node.bit) pending.push_back(child);
        }
    }
    return count;
}

std::uint32_t TBE_File::CountNodes(Trie trie) {
    ReadHold hold(*this);
    bool broken = false;
    const std::uint32_t count = CountReachable(Root(trie), broken);
    if (broken) BadFile();
    return count;
}

bool TBE_File::IsDownward(std::uint32_t from, std::uint32_t to) {
    if (to == 0) return false;
    CheckNode(to);
    // Links that end a search point to the node itself or to one above it, whose bit is not
    // higher.
    return ReadField(to + 16) > ReadField(from + 16);
}

std::string TBE_File::StoredSearchKey(std::uint32_t node) {
    TBERecord record;
    ReadNodeRecord(node, record);
    return SearchKeyOf(record.key);
}

// The node must link to from on one side, and child0 is tried first; a node without that link
// means a damaged trie. With to as 0 the node is left with one link, so it turns into a leaf and
// keeps that link in child0.
void TBE_File::ReplaceLink(std::uint32_t in, std::uint32_t from, std::uint32_t to) {
    CheckNode(in);
    Node node = ReadNode(in);
    if (node.child0 == from) node.child0 = to;
    else if (node.child1 == from) node.child1 = to;
    else BadFile();
    if (to == 0 && node.child0 == 0) {
        node.child0 = node.child1;
        node.child1 = 0;
    }
    if (to == 0) node.bit = kLeafBit;
    WriteNode(node, in);
}

// replacement (a downward child of node) takes node's place under its parent.
void TBE_File::TakePlace(std::uint32_t node, std::uint32_t replacement) {
    const std::uint32_t parent = ReadField(node + 4);
    WriteField(replacement + 4, parent);
    if (parent == 0) return;  // the caller sets the root
    ReplaceLink(parent, node, replacement);
}

// A lone record is a leaf linked to itself, on the side of the key's first bit. A trie keeps one
// such leaf, since n records need only n - 1 branching nodes.
void TBE_File::MakeFirstRecord(std::uint32_t node, const std::string& key, Trie trie) {
    Node first = ReadNode(node);
    first.parent = 0;
    first.bit = kLeafBit;
    first.child0 = KeyBit(key, 0, trie) ? 0 : node;
    first.child1 = KeyBit(key, 0, trie) ? node : 0;
    WriteNode(first, node);
    SetRoot(trie, node);
}

// Adds a node for a key that parts from its nearest key at bit b. It becomes a new root, a branch
// between two nodes, or the new leaf below the old one. An equal key has no such bit and is
// refused, so callers look it up first.
void TBE_File::InsertNode(std::uint32_t node, const std::string& key, const std::string& nearestKey, Trie trie) {
    const std::int64_t differing = FirstDifferingBit(key, nearestKey, trie);
    if (differing < 0) BadFile();
    const std::uint32_t b = static_cast<std::uint32_t>(differing);
    const bool keySide = KeyBit(key, b, trie);
    Node added = ReadNode(node);
    const std::uint32_t root = Root(trie);
    CheckNode(root);
    const Node rootNode = ReadNode(root);
    // A lone root is a leaf, whose bit is above real bit numbers, so the second record lands here.
    // For "A" and then "B" in the forward trie b is 6: the new root links to the node of "A" on
    // side 0 and to itself on side 1.
    if (b < rootNode.bit) {
        added.bit = b;
        added.parent = 0;
        added.child0 = keySide ? root : node;
        added.child1 = keySide ? node : root;
        WriteNode(added, node);
        WriteField(root + 4, node);
        SetRoot(trie, node);
        return;
    }
    std::uint32_t parent = root;
    Node parentNode = rootNode;
    std::uint32_t stop = 0;
    const std::uint32_t bound = NodeBound();
    for (std::uint32_t steps = 0;; ++steps) {
        if (steps > bound) BadFile();
        std::uint32_t next;
        if (parentNode.bit == kLeafBit) next = parentNode.child0 ? parentNode.child0 : parentNode.child1;
        else next = KeyBit(key, parentNode.bit, trie) ? parentNode.child1 : parentNode.child0;
        stop = next;
        if (next == 0) break;
        CheckNode(next);
        const Node nextNode = ReadNode(next);
        // Goes on while the next node tests a bit up to b, and enters a leaf whatever b is,
        // because a leaf has to be turned into a branch below.
        if (!(nextNode.bit > parentNode.bit && (nextNode.bit == kLeafBit || nextNode.bit <= b))) break;
        parent = next;
        parentNode = nextNode;
    }
    // Two links mean the walk stopped at a branching node, so the new node goes into the link that
    // was followed.
    if (parentNode.child0 != 0 && parentNode.child1 != 0) {
        added.bit = b;
        added.parent = parent;
        added.child0 = keySide ? stop : node;
        added.child1 = keySide ? node : stop;
        WriteNode(added, node);
        // Only a true child gets a new parent; a link back up must leave its target's parent
        // alone. IsDownward reads the new node's bit from the file, so the node has to be written
        // first.
        if (stop != 0 && stop != node && IsDownward(node, stop)) WriteField(stop + 4, node);
        if (KeyBit(key, parentNode.bit, trie)) parentNode.child1 = node;
        else parentNode.child0 = node;
        WriteNode(parentNode, parent);
        return;
    }
    // The walk ended in the leaf. It starts to branch at bit b, with its own record on one side,
    // and the new node takes over as leaf below it.
    parentNode.bit = b;
    parentNode.child0 = keySide ? parent : node;
    parentNode.child1 = keySide ? node : parent;
    WriteNode(parentNode, parent);
    added.bit = kLeafBit;
    added.parent = parent;
    added.child0 = node;
    added.child1 = 0;
    WriteNode(added, node);
}

// Makes a node for the slot, writes its offset back into the slot and links it into the trie. The
// key must not be in the trie yet.
void TBE_File::AddToTrie(std::uint32_t slot, const std::string& key, Trie trie) {
    const std::uint32_t node = NewNode(slot);
    WriteField(slot + (trie == kForward ? 4 : 8), node);
    if (Root(trie) == 0) {
        MakeFirstRecord(node, key, trie);
        return;
    }
    // The nearest record agrees with the key on all bits tested along the path, so its first
    // difference gives the bit for the new branch.
    const std::uint32_t nearest = SearchKey(key, trie).second;
    if (nearest == 0) BadFile();
    InsertNode(node, key, StoredSearchKey(nearest), trie);
}

// Stores a new record or replaces the one whose key is equal after upper-casing. False means a
// record that cannot be stored, and then nothing was written. On success the caller's record is
// reread from the file with its nodes.
bool TBE_File::AddRecord(TBERecord& record) {
    TBERecord prepared = record;
    if (!PrepareRecord(prepared) || prepared.key.size() > kMaxKeyLength || RecordSize(prepared) > 0xFFFF) return false;
    WriteHold hold(*this);
    const std::string key = SearchKeyOf(prepared.key);
    std::string text = key;
    TBERecord found;
    std::uint32_t slot = 0;
    if (ForwardRoot() != 0 && ExactLookup(text, found, kForward)) {
        prepared.forwardNode = found.forwardNode;
        prepared.reverseNode = found.reverseNode;
        ReplaceRecord(prepared);
        text = key;
        // Replacing may have moved the record or given it new nodes, so it is looked up afresh.
        if (!ExactLookup(text, found, kForward)) BadFile();
        slot = ReadNode(found.forwardNode).record;
    } else {
        prepared.forwardNode = prepared.reverseNode = 0;
        slot = StoreRecord(prepared);
        AddToTrie(slot, key, kForward);
    }
    text = key;
    TBERecord reverse;
    // A replaced record normally stands in the reverse trie already, and a second entry with the
    // same key could not be told apart from the first.
    if (ReverseRoot() == 0 || !ExactLookup(text, reverse, kReverse)) AddToTrie(slot, key, kReverse);
    ReadRecord(slot, record);
    hold.Commit();
    return true;
}

// Needs a valid forwardNode, which names the record to replace. The new contents stay in the slot
// if they fit, otherwise they move and both nodes are redirected.
bool TBE_File::ReplaceRecord(TBERecord& record) {
    TBERecord prepared = record;
    if (!PrepareRecord(prepared) || prepared.key.size() > kMaxKeyLength || RecordSize(prepared) > 0xFFFF) return false;
    WriteHold hold(*this);
    CheckNode(record.forwardNode);
    const std::uint32_t slot = ReadNode(record.forwardNode).record;
    TBERecord stored;
    ReadRecord(slot, stored);
    // The keys are compared with their case, so "Cat" for "CAT" comes here too. The old record is
    // removed first; AddRecord then finds no equal key and does not come back to this method.
    if (prepared.key != stored.key) {
        RemoveRecord(stored);
        prepared.forwardNode = prepared.reverseNode = 0;
        AddRecord(prepared);
        record = prepared;
        hold.Commit();
        return true;
    }
    prepared.forwardNode = stored.forwardNode;
    prepared.reverseNode = stored.reverseNode;
    const std::uint16_t length = SlotLength(slot);
    if (RecordSize(prepared) > length) {
        const std::uint32_t moved = StoreRecord(prepared);
        FreeSlot(slot);
        // StoreRecord counted the moved record as a new one.
        SetRecordCount(RecordCount() - 1);
        for (std::uint32_t node : {stored.forwardNode, stored.reverseNode}) {
            CheckNode(node);
            WriteField(node, moved);
        }
    } else {
        WriteRecord(prepared, slot, length);
    }
    record = prepared;
    hold.Commit();
    return true;
}

// Exchanges the records of two nodes while the shape of the trie stays the same. The links that
// end the searches for both records are switched, then the nodes' record fields and the node
// offsets kept in the slots.
void TBE_File::SwapNodes(std::uint32_t a, std::uint32_t b, Trie trie) {
    CheckNode(a);
    CheckNode(b);
    Node nodeA = ReadNode(a);
    Node nodeB = ReadNode(b);
    // These searches need the links as they are, so both run before anything is written.
    const std::uint32_t d = SearchKey(StoredSearchKey(a), trie).first;
    const std::uint32_t e = SearchKey(StoredSearchKey(b), trie).first;
    if (d == 0 || e == 0) BadFile();
    // Both links sit in one node. Two calls of ReplaceLink would undo each other there, so the
    // sides are exchanged in one write.
    if (d == e) {
        Node node = ReadNode(d);
        if (node.child0 == a) {
            node.child0 = b;
            node.child1 = a;
        } else {
            node.child0 = a;
            node.child1 = b;
        }
        WriteNode(node, d);
    } else {
        ReplaceLink(d, a, b);
        ReplaceLink(e, b, a);
    }
    const std::uint32_t recordA = nodeA.record;
    const std::uint32_t recordB = nodeB.record;
    WriteField(a, recordB);
    WriteField(b, recordA);
    WriteField(recordA + RecordNodeField(trie), b);
    WriteField(recordB + RecordNodeField(trie), a);
}

// Takes node a out of the trie. Its own record's search must end in a itself, meaning that a links
// to itself; RemoveRecord arranges this with SwapNodes.
void TBE_File::Unlink(std::uint32_t a, Trie trie) {
    CheckNode(a);
    const Node node = ReadNode(a);
    const std::uint32_t other = node.child0 != a && node.child0 != 0 ? node.child0
                                : node.child1 != a               ? node.child1
                                                                 : 0;
    // A branching node: its other link moves up into the parent. A child that really lies below
    // also gets the new parent, while a link back up is just copied.
    if (other != 0) {
        if (IsDownward(a, other)) {
            TakePlace(a, other);
            if (node.parent == 0) SetRoot(trie, other);
        } else if (node.parent != 0) {
            ReplaceLink(node.parent, a, other);
        } else {
            BadFile();
        }
        return;
    }
    // The leaf was the only node left, so the trie is empty now.
    if (node.parent == 0) {
        SetRoot(trie, 0);
        return;
    }
    const std::uint32_t p = node.parent;
    CheckNode(p);
    Node parent = ReadNode(p);
    const std::uint32_t q = parent.child0 == a ? parent.child1 : parent.child0;
    // The parent's other link is its own record. Without the leaf it has nothing left to tell
    // apart, so it becomes the leaf where it stands.
    if (q == p) {
        parent.bit = kLeafBit;
        parent.child0 = p;
        parent.child1 = 0;
        WriteNode(parent, p);
        return;
    }
    // The parent p has to become the new leaf but still branches above others. It leaves its place
    // to q and moves below c, the node whose link ends the search for p's record. c is looked up
    // before the links change.
    const std::uint32_t c = SearchKey(StoredSearchKey(p), trie).first;
    if (c == 0 || c == a || c == p) BadFile();
    if (q == 0) BadFile();
    if (IsDownward(p, q)) {
        TakePlace(p, q);
        if (parent.parent == 0) SetRoot(trie, q);
    } else if (parent.parent != 0) {
        ReplaceLink(parent.parent, p, q);
    } else {
        BadFile();
    }
    // Read only now, because c may be q, whose parent TakePlace has just rewritten.
    Node cNode = ReadNode(c);
    parent.bit = kLeafBit;
    parent.child0 = p;
    parent.child1 = 0;
    parent.parent = c;
    WriteNode(parent, p);
    // The link in c already names p. It used to point back up and now leads down, since p carries
    // the leaf bit and has c as its parent.
    if (cNode.child0 == p) cNode.child0 = p;
    else cNode.child1 = p;
    WriteNode(cNode, c);
}

// Takes the record out of both tries and then frees its nodes and its slot. The record passed in
// needs its key and both node offsets as stored; afterwards its offsets are 0.
void TBE_File::RemoveRecord(TBERecord& record) {
    WriteHold hold(*this);
    for (Trie trie : {kForward, kReverse}) {
        const std::uint32_t n = trie == kForward ? record.forwardNode : record.reverseNode;
        const std::uint32_t s = SearchKey(SearchKeyOf(record.key), trie).first;
        if (s == 0) BadFile();
        // Unlink can remove just the node in which the record's search ends. If the record sits
        // higher up, it changes places with the record of that node, and it is read again because
        // its node offset in the slot has changed.
        if (n != s) {
            CheckNode(n);
            const std::uint32_t slot = ReadNode(n).record;
            SwapNodes(n, s, trie);
            ReadRecord(slot, record);
        }
    }
    CheckNode(record.forwardNode);
    // Fetched before FreeNode, which sets the node's record field to 0.
    const std::uint32_t slot = ReadNode(record.forwardNode).record;
    Unlink(record.forwardNode, kForward);
    Unlink(record.reverseNode, kReverse);
    FreeNode(record.forwardNode);
    FreeNode(record.reverseNode);
    FreeSlot(slot);
    SetRecordCount(RecordCount() - 1);
    record.forwardNode = record.reverseNode = 0;
    hold.Commit();
}

// Reads the first or last record below a node in key order by keeping to side 0 or side 1 until
// the link no longer leads down.
bool TBE_File::Descend(std::uint32_t node, bool first, TBERecord& record) {
    const std::uint32_t bound = NodeBound();
    for (std::uint32_t steps = 0;; ++steps) {
        if (steps > bound) BadFile();
        CheckNode(node);
        const Node n = ReadNode(node);
        const std::uint32_t near = first ? n.child0 : n.child1;
        if (near != 0 && IsDownward(node, near)) {
            node = near;
            continue;
        }
        // A leaf has one link and it may be on the far side, so that one is used when the near
        // side is empty.
        const std::uint32_t end = near != 0 ? near : (first ? n.child1 : n.child0);
        if (end == 0) BadFile();
        ReadNodeRecord(end, record);
        return true;
    }
}

// Moves to the neighbour in the order of the forward trie, which is the byte order of the
// upper-cased keys. False means that there is no record further on in that direction, and the
// record stays unchanged.
bool TBE_File::Step(TBERecord& record, bool next) {
    ReadHold hold(*this);
    const std::uint32_t own = record.forwardNode;
    std::uint32_t d = SearchKey(SearchKeyOf(record.key), kForward).first;
    if (d == 0) return false;
    const auto nearOf = [&](const Node& n) { return next ? n.child0 : n.child1; };
    const auto farOf = [&](const Node& n) { return next ? n.child1 : n.child0; };
    const auto take = [&](std::uint32_t from, std::uint32_t far) {
        if (IsDownward(from, far)) return Descend(far, next, record);
        ReadNodeRecord(far, record);
        return true;
    };
    Node dn = ReadNode(d);
    // The record hangs on the near side of its last node, so its neighbour is on the far side of
    // the same node.
    if (nearOf(dn) == own && farOf(dn) != 0 && farOf(dn) != own) return take(d, farOf(dn));
    const std::uint32_t bound = NodeBound();
    std::uint32_t child = d;
    for (std::uint32_t steps = 0;; ++steps) {
        if (steps > bound) BadFile();
        const std::uint32_t p = ReadNode(child).parent;
        if (p == 0) return false;
        CheckNode(p);
        const Node pn = ReadNode(p);
        // Climbs until it arrives from the near side; the far side there starts with the
        // neighbour. For "A" and "B", the step from "A" climbs from the leaf to the root and takes
        // side 1, while the step from "B" finds no parent and returns false.
        if (nearOf(pn) == child && farOf(pn) != 0) return take(p, farOf(pn));
        child = p;
    }
}

bool TBE_File::NextRecord(TBERecord& record) { return Step(record, true); }
bool TBE_File::PreviousRecord(TBERecord& record) { return Step(record, false); }

}  // namespace mv
