/*
 * Converts between records in memory and the bytes of an important-words database. Writing builds
 * the record area first, because the index needs each record's offset; it then checks the entries,
 * sorts them into buckets and joins header, index and record area. Reading covers a single record
 * body, whose fields are taken one after another in the order in which they were written, so a
 * change to the field order has to be made in both functions.
 */
#include "examples/keywords/viw_database.h"

#include <array>
#include <stdexcept>

namespace mv::keywords {
namespace {

void PutInt(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The caller has to make sure that four bytes exist from `at` on. The cast to unsigned char keeps
// a byte such as 0xFE from being sign-extended over the higher bytes.
std::uint32_t GetInt(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// A NUL inside the text would end it early on reading and shift the fields after it.
void PutText(std::string& out, const std::string& text) {
    if (text.find('\0') != std::string::npos) throw std::invalid_argument("a text holds a NUL");
    out += text;
    out.push_back('\0');
}

// The text from `at` to its NUL, which must lie inside the body.
std::optional<std::string> GetText(std::string_view body, std::size_t& at) {
    if (at > body.size()) return std::nullopt;
    const std::size_t end = body.find('\0', at);
    if (end == std::string_view::npos) return std::nullopt;
    std::string text(body.substr(at, end - at));
    at = end + 1;
    return text;
}

}  // namespace

// Upper-case letters count as other bytes too, so a key has to be in lower case to reach its
// letter's bucket.
std::size_t BucketOf(unsigned char first) { return first >= 'a' && first <= 'z' ? first - 'a' : kOtherBucket; }

std::string WriteKeyWordDatabase(const std::vector<KeyWordEntry>& entries, const std::vector<KeyWordRecord>& records) {
    std::string area;
    std::vector<std::uint32_t> offsets;
    for (const KeyWordRecord& r : records) {
        std::string body;
        PutInt(body, static_cast<std::uint32_t>(r.number));
        PutText(body, r.engWord);
        // Widened with its sign: -2 is written as FE FF FF FF, and reading turns the first byte
        // back into -2.
        PutInt(body, static_cast<std::uint32_t>(static_cast<std::int32_t>(r.pos)));
        PutText(body, r.jpnWord);
        PutText(body, r.engSentence);
        PutText(body, r.jpnSentence);
        body.push_back(static_cast<char>(r.rank));
        // Taken before the length is appended, so the offset leads to the record's length and not
        // to its body.
        offsets.push_back(static_cast<std::uint32_t>(area.size()));
        PutInt(area, static_cast<std::uint32_t>(body.size()));
        area += body;
    }
    std::array<std::vector<const KeyWordEntry*>, kBucketCount> buckets;
    for (const KeyWordEntry& e : entries) {
        if (e.key.empty() || e.key.size() >= kKeyBytes || e.key.find('\0') != std::string::npos)
            throw std::invalid_argument("a key must hold 1 to 31 bytes and no NUL");
        if (e.record >= records.size()) throw std::invalid_argument("an entry names no record");
        buckets[BucketOf(static_cast<unsigned char>(e.key[0]))].push_back(&e);
    }
    std::string out;
    for (const auto& bucket : buckets) PutInt(out, static_cast<std::uint32_t>(bucket.size()));
    PutInt(out, static_cast<std::uint32_t>(entries.size() * kEntryBytes));
    for (const auto& bucket : buckets) {
        for (const KeyWordEntry* e : bucket) {
            std::string key = e->key;
            // A key has at most 31 bytes here, so the padding adds at least one NUL.
            key.resize(kKeyBytes, '\0');
            out += key;
            PutInt(out, offsets[e->record]);
        }
    }
    return out + area;
}

std::optional<KeyWordRecord> ParseRecordBody(std::string_view body) {
    KeyWordRecord r;
    if (body.size() < 4) return std::nullopt;
    r.number = static_cast<std::int32_t>(GetInt(body, 0));
    std::size_t at = 4;
    auto engWord = GetText(body, at);
    if (!engWord || at + 4 > body.size()) return std::nullopt;
    r.engWord = std::move(*engWord);
    r.pos = static_cast<std::int8_t>(static_cast<unsigned char>(body[at]));
    at += 4;
    auto jpnWord = GetText(body, at);
    if (!jpnWord) return std::nullopt;
    auto engSentence = GetText(body, at);
    if (!engSentence) return std::nullopt;
    auto jpnSentence = GetText(body, at);
    // One byte must be left for the rank; bytes after it are ignored.
    if (!jpnSentence || at + 1 > body.size()) return std::nullopt;
    r.jpnWord = std::move(*jpnWord);
    r.engSentence = std::move(*engSentence);
    r.jpnSentence = std::move(*jpnSentence);
    r.rank = static_cast<std::int8_t>(static_cast<unsigned char>(body[at]));
    return r;
}

}  // namespace mv::keywords
