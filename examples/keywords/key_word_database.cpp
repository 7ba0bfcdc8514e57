/*
 * Checks a database file as it opens and answers prefix look-ups over its index. Open works out
 * each bucket's first entry and the size of the record area, settles whether bytes come from
 * memory or the file, then passes the entries through EntryAt. FindFirst scans one bucket and
 * leaves a position from which FindNext goes on, turning offsets into records with RecordBody and
 * ParseRecordBody. EntryAt and RecordBody hide the mode from the look-up. The look-up's state
 * lives in the object, so a new FindFirst or a Close ends the one before.
 */
#include "examples/keywords/key_word_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

namespace mv::keywords {
namespace {

std::uint32_t GetInt(const char* bytes) {
    std::uint32_t value = 0;
    // Lowest byte first: 10 0E 00 00 in hex gives 0x0E10, or 3600. Without the unsigned cast a
    // byte from 0x80 up could sign-extend over the bytes above it.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

// The key of an entry, or nothing when it has no NUL within its 32 bytes.
std::optional<std::string_view> KeyOf(const char* entry) {
    const void* nul = std::memchr(entry, '\0', kKeyBytes);
    if (!nul) return std::nullopt;
    return std::string_view(entry, static_cast<std::size_t>(static_cast<const char*>(nul) - entry));
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::string KeyWordDatabase::NormaliseQuery(std::string_view query) {
    while (!query.empty() && IsBlank(query.front())) query.remove_prefix(1);
    while (!query.empty() && IsBlank(query.back())) query.remove_suffix(1);
    std::string normal(query);
    for (char& c : normal)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return normal;
}

bool KeyWordDatabase::ReadAt(std::uint64_t offset, char* to, std::size_t bytes) const {
    while (bytes > 0) {
        const ssize_t got = ::pread(fd_, to, bytes, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // Zero means the file ended early. A short read only moves the loop on, so true is
        // returned only when the whole block has arrived.
        if (got <= 0) return false;
        to += got;
        bytes -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

void KeyWordDatabase::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    counts_ = {};
    firsts_ = {};
    indexBytes_ = areaBytes_ = 0;
    inMemory_ = false;
    // Swapping with an empty string gives the block's memory back; clear() could keep the
    // capacity.
    std::string().swap(index_);
    std::string().swap(area_);
    query_.clear();
    scanning_ = false;
    returned_.clear();
}

bool KeyWordDatabase::Open(const std::string& path) {
    Close();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat status {};
    char header[kHeaderBytes];
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode) || !ReadAt(0, header, sizeof header)) {
        Close();
        return false;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(status.st_size);
    std::uint64_t entries = 0;
    for (std::size_t b = 0; b < kBucketCount; ++b) {
        counts_[b] = GetInt(header + 4 * b);
        // A running total: counts 2, 0, 3 give firsts 0, 2, 2 and 5 entries. The 64-bit sum cannot
        // overflow from 27 counts of 32 bits.
        firsts_[b] = entries;
        entries += counts_[b];
    }
    indexBytes_ = GetInt(header + 4 * kBucketCount);
    // The index must be known to fit before the area size is worked out below, or that unsigned
    // subtraction could wrap.
    if (indexBytes_ != entries * kEntryBytes || kHeaderBytes + indexBytes_ > size) {
        Close();
        return false;
    }
    areaBytes_ = size - kHeaderBytes - indexBytes_;

    // Memory mode when both blocks can be had; the file stays the source otherwise.
    if (indexBytes_ + areaBytes_ <= memoryLimit_) {
        try {
            index_.resize(static_cast<std::size_t>(indexBytes_));
            area_.resize(static_cast<std::size_t>(areaBytes_));
            // Set only once both blocks are allocated. A failed allocation leaves file mode,
            // whereas a failed read below closes the database.
            inMemory_ = true;
        } catch (const std::bad_alloc&) {
            std::string().swap(index_);
            std::string().swap(area_);
        } catch (const std::length_error&) {
            std::string().swap(index_);
            std::string().swap(area_);
        }
    }
    if (inMemory_ && (!ReadAt(kHeaderBytes, index_.data(), index_.size()) ||
                      !ReadAt(kHeaderBytes + indexBytes_, area_.data(), area_.size()))) {
        Close();
        return false;
    }
    // Every entry: a key with its NUL, a record offset inside the area.
    std::array<char, kEntryBytes> buffer;
    // Runs after the mode is settled, since EntryAt picks its source by it. Records are not read
    // here, so a damaged one shows up only in FindNext.
    for (std::uint64_t n = 0; n < entries; ++n) {
        std::string_view key;
        std::uint32_t offset = 0;
        if (!EntryAt(static_cast<std::size_t>(n), key, offset, buffer) || offset >= areaBytes_) {
            Close();
            return false;
        }
    }
    return true;
}

// The key is a view into index_ or into the caller's buffer; in file mode the next call with the
// same buffer overwrites it.
bool KeyWordDatabase::EntryAt(std::size_t number, std::string_view& key, std::uint32_t& offset,
                              std::array<char, kEntryBytes>& buffer) const {
    const char* entry;
    if (inMemory_) {
        entry = index_.data() + number * kEntryBytes;
    } else {
        if (!ReadAt(kHeaderBytes + static_cast<std::uint64_t>(number) * kEntryBytes, buffer.data(), kEntryBytes))
            return false;
        entry = buffer.data();
    }
    auto found = KeyOf(entry);
    if (!found) return false;
    key = *found;
    offset = GetInt(entry + kKeyBytes);
    return true;
}

std::optional<std::string> KeyWordDatabase::RecordBody(std::uint32_t offset) const {
    // Open only ensures that the offset itself lies inside the area. With an area of 20 bytes,
    // offset 18 passes there but fails here, as 18 + 4 is 22.
    if (static_cast<std::uint64_t>(offset) + 4 > areaBytes_) return std::nullopt;
    char lengthBytes[4];
    if (inMemory_) {
        std::memcpy(lengthBytes, area_.data() + offset, 4);
    } else if (!ReadAt(kHeaderBytes + indexBytes_ + offset, lengthBytes, 4)) {
        return std::nullopt;
    }
    const std::uint64_t length = GetInt(lengthBytes);
    // The body must fit in what is left of the file.
    if (static_cast<std::uint64_t>(offset) + 4 + length > areaBytes_) return std::nullopt;
    if (inMemory_) return std::string(area_.data() + offset + 4, static_cast<std::size_t>(length));
    std::string body(static_cast<std::size_t>(length), '\0');
    if (!ReadAt(kHeaderBytes + indexBytes_ + offset + 4, body.data(), body.size())) return std::nullopt;
    return body;
}

bool KeyWordDatabase::FindFirst(std::string_view query) {
    // Cleared before any early return, so that a failed look-up leaves nothing for FindNext to go
    // on with.
    returned_.clear();
    scanning_ = false;
    query_ = NormaliseQuery(query);
    if (!IsOpen() || query_.empty()) return false;
    const std::size_t bucket = BucketOf(static_cast<unsigned char>(query_[0]));
    const std::uint64_t end = firsts_[bucket] + counts_[bucket];
    std::array<char, kEntryBytes> buffer;
    for (std::uint64_t n = firsts_[bucket]; n < end; ++n) {
        std::string_view key;
        std::uint32_t offset = 0;
        if (EntryAt(static_cast<std::size_t>(n), key, offset, buffer) && Matches(key)) {
            scanning_ = true;
            // Left on the match, not after it: FindNext reads this entry again and hands it out
            // first.
            position_ = n;
            end_ = end;
            return true;
        }
    }
    return false;
}

KeyWordDatabase::Next KeyWordDatabase::FindNext(KeyWordHit& hit) {
    if (!scanning_) return Next::kNone;
    std::array<char, kEntryBytes> buffer;
    // Keys that do not match are stepped over rather than ending the walk, so matches need not be
    // neighbours in the bucket.
    for (; position_ < end_; ++position_) {
        std::string_view key;
        std::uint32_t offset = 0;
        if (!EntryAt(static_cast<std::size_t>(position_), key, offset, buffer) || !Matches(key) ||
            returned_.count(offset))
            continue;
        // Noting the offset and moving on come before the record is parsed, so a bad record is
        // reported once and the next call continues behind it.
        returned_.insert(offset);
        ++position_;
        const std::string indexWord(key);
        auto body = RecordBody(offset);
        auto record = body ? ParseRecordBody(*body) : std::nullopt;
        if (!record) return Next::kBadRecord;
        hit.indexWord = indexWord;
        hit.record = std::move(*record);
        return Next::kHit;
    }
    return Next::kNone;
}

}  // namespace mv::keywords
