#pragma once
// VIW.db, the important-words database. Integers are 32-bit little-endian,
// texts code page 932:
//   0    27 bucket counts: index entries whose key begins with a … z, then
//        all others (digits, signs, bytes of 0x80 and above)
//   108  L, the index length in bytes (36 times the sum of the counts)
//   112  the index: entries of 36 bytes, bucket by bucket; each a key of at
//        most 31 lower-case bytes, NUL-terminated in 32, and the offset of
//        its record in the record area (several keys may share a record)
//   112 + L  the record area: per record its body length N, then the body:
//        number, English word NUL, part of speech (4 bytes, the first used),
//        Japanese word NUL, English sentence NUL, Japanese sentence NUL, rank
//        (1 byte)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv::keywords {

inline constexpr std::size_t kBucketCount = 27;
inline constexpr std::size_t kOtherBucket = 26;
inline constexpr std::size_t kHeaderBytes = 112;
inline constexpr std::size_t kEntryBytes = 36;
inline constexpr std::size_t kKeyBytes = 32;

struct KeyWordRecord {
    std::int32_t number = 0;
    std::string engWord;
    std::int8_t pos = 0;
    std::string jpnWord;
    std::string engSentence;
    std::string jpnSentence;
    std::int8_t rank = 0;
};

// The bucket of a key or query by its first byte: a to z give 0 to 25, any
// other byte 26.
std::size_t BucketOf(unsigned char first);

// One key of the index and the record (by its place in the records list)
// it leads to.
struct KeyWordEntry {
    std::string key;
    std::size_t record = 0;
};

// The bytes of a database: the entries go into their buckets keeping their
// order. Throws std::invalid_argument for a key that is empty, longer than 31
// bytes or holds a NUL, or an entry naming no record.
std::string WriteKeyWordDatabase(const std::vector<KeyWordEntry>& entries, const std::vector<KeyWordRecord>& records);

// A record's body (what follows its length); nothing when a text has no NUL
// inside the body or a field runs past it.
std::optional<KeyWordRecord> ParseRecordBody(std::string_view body);

}  // namespace mv::keywords
