#pragma once
// KeyWordDatabase: one opening of VIW.db and the look-up over it. The file
// is checked whole when it opens; its index and record area are then held in
// memory when the memory can be had (within the limit the constructor takes),
// otherwise every step reads the file. A look-up (FindFirst) finds the first
// key of the query's bucket that begins with the query; FindNext hands out
// the records of that key and of the following matching keys of the bucket,
// each record once per look-up.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "examples/keywords/viw_database.h"

namespace mv::keywords {

struct KeyWordHit {
    std::string indexWord;  // the key that matched
    KeyWordRecord record;
};

class KeyWordDatabase {
public:
    explicit KeyWordDatabase(std::uint64_t memoryLimit = std::numeric_limits<std::uint64_t>::max())
        : memoryLimit_(memoryLimit) {}
    ~KeyWordDatabase() { Close(); }
    KeyWordDatabase(const KeyWordDatabase&) = delete;
    KeyWordDatabase& operator=(const KeyWordDatabase&) = delete;

    // Closes any open database, then opens `path`. It opens only when it
    // checks out: 27 counts, L equal to 36 times their sum, the index within
    // the file, every key NUL-terminated within its 32 bytes and every record
    // offset inside the record area.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    bool InMemory() const { return inMemory_; }

    // Starts a look-up; false when no key begins with the query.
    bool FindFirst(std::string_view query);
    enum class Next {
        kHit,        // `hit` holds the next hit
        kNone,       // no hit is left (or no look-up ran); `hit` untouched
        kBadRecord,  // the next record does not check out; `hit` untouched, the next call goes on
    };
    Next FindNext(KeyWordHit& hit);

    // Lower-case a to z, blanks, TAB, LF, VT, FF and CR dropped at both ends.
    static std::string NormaliseQuery(std::string_view query);

private:
    bool ReadAt(std::uint64_t offset, char* to, std::size_t bytes) const;
    // Entry `number` of the index: its key (up to its NUL) and record offset.
    bool EntryAt(std::size_t number, std::string_view& key, std::uint32_t& offset,
                 std::array<char, kEntryBytes>& buffer) const;
    std::optional<std::string> RecordBody(std::uint32_t offset) const;
    bool Matches(std::string_view key) const {
        return key.size() >= query_.size() && key.compare(0, query_.size(), query_) == 0;
    }

    const std::uint64_t memoryLimit_;
    int fd_ = -1;
    std::array<std::uint32_t, kBucketCount> counts_{};
    std::array<std::uint64_t, kBucketCount> firsts_{};  // the entry number of each bucket's first entry
    std::uint64_t indexBytes_ = 0;
    std::uint64_t areaBytes_ = 0;
    bool inMemory_ = false;
    std::string index_;
    std::string area_;

    std::string query_;
    bool scanning_ = false;
    std::uint64_t position_ = 0;
    std::uint64_t end_ = 0;
    std::unordered_set<std::uint32_t> returned_;
};

}  // namespace mv::keywords
