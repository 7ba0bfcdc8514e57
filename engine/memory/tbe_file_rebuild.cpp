// Repair of a damaged or interrupted archive and conversion of old
// versions: a rebuild in place keeps the records where they are and makes
// the header, the node area and both tries anew; a conversion builds a new
// archive in a temporary file beside the old one and copies it over.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "engine/base/file_exceptions.h"
#include "engine/memory/big_endian.h"
#include "engine/memory/sentence_keys.h"
#include "engine/memory/tbe_file.h"

namespace mv {

using namespace archive_bytes;

namespace {

constexpr const char* kTemporaryFileName = "$%tma%$.$$";
constexpr std::size_t kCopyPiece = 32768;

// The path without its last four characters (".tma") and with the suffix.
std::string SiblingName(const std::string& path, const char* suffix) {
    return path.substr(0, path.size() >= 4 ? path.size() - 4 : 0) + suffix;
}

// Copies length bytes from one descriptor to another, both from offset 0.
void CopyFile(int from, int to, std::uint64_t length, const std::string& name) {
    std::vector<char> piece(kCopyPiece);
    for (std::uint64_t at = 0; at < length;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyPiece, length - at));
        const ssize_t got = ::pread(from, piece.data(), want, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw FileException(name, got < 0 ? errno : EIO);
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, piece.data() + done, static_cast<std::size_t>(got - done),
                                         static_cast<off_t>(at + done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) throw FileException(name, put < 0 ? errno : ENOSPC);
            done += put;
        }
        at += static_cast<std::uint64_t>(got);
    }
}

// Both locks of a file for the length of a rebuild.
class ExclusiveHold {
public:
    explicit ExclusiveHold(SimpleFileLock_& lock) : lock_(lock) {
        lock_.AddUser();
        try {
            lock_.AddWriter();
        } catch (...) {
            lock_.RemoveUser();
            throw;
        }
    }
    ~ExclusiveHold() {
        lock_.RemoveWriter();
        lock_.RemoveUser();
    }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;

private:
    SimpleFileLock_& lock_;
};

std::string Decimal(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return text;
}

}  // namespace

std::string TBE_File::TemporaryFilePath() const {
    const std::size_t slash = path_.find_last_of("/\\");
    return (slash == std::string::npos ? std::string() : path_.substr(0, slash + 1)) + kTemporaryFileName;
}

bool TBE_File::RebuildCheck(int type) {
    unsigned char bytes[2];
    ReadAt(kVersionField, bytes, 2);
    if (GetU16(bytes) > 3) return RebuildInPlace();
    if (type == 1) throw TBEOldArchiveFormatErrorException();
    if (type == 2) return RebuildThroughTemporaryFile();
    return ConvertWithBackup();
}

// ---- in place ----

bool TBE_File::RebuildInPlace() {
    CheckOpen();
    bool succeeded = false;
    std::exception_ptr failure;
    {
        ExclusiveHold locks(*this);
        rebuilding_ = true;
        std::uint32_t cookie = 0;
        bool busy = false;
        try {
            const std::uint32_t expected = RecordCount();
            const std::uint64_t fileLength = Length();
            if (fileLength > kMaxFileLength) throw TBEBadFileErrorException();
            const auto end = static_cast<std::uint32_t>(fileLength);
            std::uint32_t start = NodeAreaEnd();
            // Without the end of the node area nothing tells where records begin.
            if (start < kHeaderSize || start > end) throw TBEBadFileErrorException();
            // Free slots at the front join the node area.
            while (static_cast<std::uint64_t>(start) + 4 <= end) {
                const std::uint16_t length = SlotLength(start);
                if (length == 0 || static_cast<std::uint64_t>(start) + length > end || !IsFreeSlot(start)) break;
                start += length;
            }
            // A file without a node area would not open again.
            if (start == kHeaderSize) throw TBEBadFileErrorException();
            cookie = busy_->BeginBusy();
            busy = true;

            unsigned char header[kHeaderSize] = {};
            std::memcpy(header, "0.4 ", 4);
            PutU16(header + kVersionField, kVersion);
            PutU16(header + kCharacterSetField, kShiftJis);
            PutU16(header + kUpdateFlagField, 1);
            PutU32(header + kNodeAreaStartField, kHeaderSize);
            PutU32(header + kNodeAreaEndField, start);
            PutU32(header + kFileLengthField, end);
            PutU32(header + kRecordCountField, expected);
            WriteAt(0, header, kHeaderSize);
            Flush();
            updateNesting_ = 1;

            const std::uint32_t nodes = (start - kHeaderSize) / kNodeSize;
            if (nodes > 0) {
                std::vector<unsigned char> area(static_cast<std::size_t>(nodes) * kNodeSize, 0);
                for (std::uint32_t k = 0; k + 1 < nodes; ++k)
                    PutU32(area.data() + k * kNodeSize + 4, kHeaderSize + (k + 1) * kNodeSize);
                WriteAt(kHeaderSize, area.data(), area.size());
                SetFreeNodeHead(kHeaderSize);
            }
            if (ReinsertRecords(expected, start, end)) {
                growLimit_ = 0;
                EndUpdate();
                succeeded = true;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        growLimit_ = 0;
        if (busy) busy_->EndBusy(cookie);
        rebuilding_ = false;
    }
    // A failed rebuild closes the file with its update flag still set.
    if (!succeeded) {
        try {
            Close();
        } catch (...) {
        }
    }
    if (failure) std::rethrow_exception(failure);
    return succeeded;
}

bool TBE_File::ReinsertRecords(std::uint32_t expected, std::uint32_t position, std::uint32_t end) {
    std::uint32_t reinserted = 0;
    std::uint32_t at = position;
    while (reinserted < expected && at < end) {
        busy_->Tick();
        // Slots from here on may not be moved to make room for nodes.
        growLimit_ = at;
        if (static_cast<std::uint64_t>(at) + 4 > end) return RepairRest(reinserted, expected, at, end);
        const std::uint16_t length = SlotLength(at);
        if (length == 0 || static_cast<std::uint64_t>(at) + length > end)
            return RepairRest(reinserted, expected, at, end);
        if (IsFreeSlot(at)) {
            // A free slot must hold its link.
            if (length < 8) return RepairRest(reinserted, expected, at, end);
            FreeSlot(at);
        } else {
            TBERecord record;
            try {
                ReadRecord(at, record);
            } catch (const TBEBadFileErrorException&) {
                return RepairRest(reinserted, expected, at, end);
            }
            if (ReinsertRecord(at, record)) ++reinserted;
            else FreeSlot(at);
        }
        at += length;
    }
    SetRecordCount(reinserted);
    return true;
}

bool TBE_File::ReinsertRecord(std::uint32_t slot, const TBERecord& record) {
    const std::string key = SearchKeyOf(record.key);
    // A key that normalises to nothing, or is too long for the bit numbers,
    // can never be found: its slot is given back.
    if (key.empty() || key.size() > kMaxKeyLength) return false;
    std::string text = key;
    TBERecord found;
    if (ForwardRoot() != 0 && ExactLookup(text, found, kForward)) return false;
    AddToTrie(slot, key, kForward);
    text = key;
    if (ReverseRoot() == 0 || !ExactLookup(text, found, kReverse)) AddToTrie(slot, key, kReverse);
    return true;
}

bool TBE_File::RepairRest(std::uint32_t reinserted, std::uint32_t expected, std::uint32_t at, std::uint32_t end) {
    if (helper_->ConfirmRepair(TBEFile_Helper::kRepairDamagedRecords, Decimal(reinserted), Decimal(expected), 0, 0) !=
        1)
        return false;
    SetRecordCount(reinserted);
    std::uint32_t rest = end - at;
    if (rest < kMinRecordSize) {
        // Too short for a slot: the file ends at the damage, unless records
        // moved behind it to make room for nodes.
        if (FileLength() != end) return false;
        errno = 0;
        DropKept();
        if (::ftruncate(fd_, at) != 0) ThrowIoError(errno, true);
        SetFileLength(at);
        return true;
    }
    // Free slots tile the rest; none is longer than a slot length can say.
    while (rest > 0) {
        std::uint32_t piece = std::min(rest, kMaxSlotLength);
        if (rest - piece > 0 && rest - piece < kMinRecordSize) piece = rest - kMinRecordSize;
        WriteRecord(TBERecord{}, at, piece);
        FreeSlot(at);
        at += piece;
        rest -= piece;
    }
    return true;
}

// ---- conversion ----

bool TBE_File::RebuildThroughTemporaryFile() {
    CheckOpen();
    const std::uint64_t oldLength = Length();
    const std::string temporary = TemporaryFilePath();
    errno = 0;
    const int created = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (created < 0) throw FileException(temporary, errno);
    ::close(created);
    conversionPath_ = temporary;

    const std::uint32_t cookie = busy_->BeginBusy();
    rebuilding_ = true;
    bool complete = true;
    std::uint64_t newLength = 0;
    try {
        TBE_File converted;
        converted.Open(temporary, true);
        ExclusiveHold locks(converted);
        // One update for the whole conversion: it commits once.
        converted.BeginUpdate();
        std::uint64_t at = ReadField(kNodeAreaEndField);
        if (at < kHeaderSize) throw TBEBadFileErrorException();
        while (at < oldLength) {
            busy_->Tick();
            if (at + 4 > oldLength) throw TBEBadFileErrorException();
            const std::uint16_t length = SlotLength(static_cast<std::uint32_t>(at));
            if (length == 0) {
                complete = false;
                break;
            }
            if (!IsFreeSlot(static_cast<std::uint32_t>(at))) {
                TBERecord record;
                ReadOldRecord(static_cast<std::uint32_t>(at), record);
                record.forwardNode = record.reverseNode = 0;
                converted.AddRecord(record);
            }
            at += length;
        }
        converted.EndUpdate();
        newLength = converted.Length();
    } catch (...) {
        complete = false;
        newLength = 0;
    }
    rebuilding_ = false;
    if (!complete) {
        // The archive stays as it was.
        busy_->EndBusy(cookie);
        ::unlink(temporary.c_str());
        conversionPath_.clear();
        return false;
    }
    DropKept();
    try {
        errno = 0;
        const int source = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        if (source < 0) throw FileException(temporary, errno);
        try {
            CopyFile(source, fd_, newLength, path_);
        } catch (...) {
            ::close(source);
            throw;
        }
        ::close(source);
        errno = 0;
        if (::ftruncate(fd_, static_cast<off_t>(newLength)) != 0 || ::fdatasync(fd_) != 0)
            throw FileException(path_, errno);
    } catch (...) {
        // The temporary file keeps the converted archive for CommitConversion.
        busy_->EndBusy(cookie);
        throw;
    }
    busy_->EndBusy(cookie);
    CheckOnOpen();
    return true;
}

bool TBE_File::ConvertWithBackup() {
    CheckOpen();
    const std::string backup = SiblingName(path_, "35.tma");
    errno = 0;
    const int out = ::open(backup.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) throw FileException(backup, errno);
    try {
        CopyFile(fd_, out, Length(), backup);
        // The backup is on disk before the archive is overwritten.
        errno = 0;
        if (::fdatasync(out) != 0) throw FileException(backup, errno);
    } catch (...) {
        ::close(out);
        throw;
    }
    errno = 0;
    if (::close(out) != 0) throw FileException(backup, errno);
    return RebuildThroughTemporaryFile();
}

bool TBE_File::CommitConversion() {
    const std::string temporary = conversionPath_.empty() ? TemporaryFilePath() : conversionPath_;
    const std::string name = SiblingName(path_, "40.tma");
    const bool writable = writable_;
    ::unlink(name.c_str());
    if (::rename(temporary.c_str(), name.c_str()) != 0) return false;
    conversionPath_.clear();
    Close();
    Open(name, writable);
    return true;
}

bool TBE_File::DiscardConversion() {
    const std::string temporary = conversionPath_.empty() ? TemporaryFilePath() : conversionPath_;
    ::unlink(temporary.c_str());
    conversionPath_.clear();
    return true;
}

}  // namespace mv
