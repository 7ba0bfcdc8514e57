#pragma once
// One open user dictionary file (".mvuej"): a block file whose stream 1 holds
// the header text and every other stream one entry. Entries are read once and
// cached; two ordered indexes cover them: one key per entry ordered by
// CompareEntries (the group-leader index) and one key per non-empty source
// inflection (the inflection index, by upper-cased index text).
//
// No locking: even reading changes shared state (selected stream, cache,
// iterator lists), so the owner serialises every call, iterators included.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/forward_iterator.h"
#include "engine/base/random_access_iterator.h"
#include "engine/userdict/multi_stream_file.h"
#include "engine/userdict/set_with_smart_iterators.h"
#include "engine/userdict/ud_entry.h"

namespace mv {

class UDFile_EX_50 {
public:
    static constexpr std::uint32_t kMagic = 0x2FAD0807;
    static constexpr std::size_t kCacheStep = 10000;

    struct GroupLeaderIndexKey {
        std::uint32_t id = 0;
        // Set only in search keys: the entry to look for.
        const UDEntryInOSS_EX* entry = nullptr;

        struct Pred {
            UDFile_EX_50* file = nullptr;
            bool operator()(const GroupLeaderIndexKey& a, const GroupLeaderIndexKey& b) const;
        };
    };

    struct InflectionIndexKey {
        std::u16string text;  // upper-cased
        std::uint32_t id = 0;
        std::uint8_t slot = 0;

        struct Pred {
            bool operator()(const InflectionIndexKey& a, const InflectionIndexKey& b) const noexcept;
        };
    };

    using GroupLeaderIndex = SetWithSmartIterators<GroupLeaderIndexKey, GroupLeaderIndexKey::Pred>;
    using InflectionIndex = SetWithSmartIterators<InflectionIndexKey, InflectionIndexKey::Pred>;
    using EntryIterator = RandomAccessIterator<UDEntryInOSS_EX>;
    using EntryForwardIterator = ForwardIterator<UDEntryInOSS_EX>;

    // mode 0 opens an existing file, 1 creates a new one.
    UDFile_EX_50(const std::string& path, int mode);
    ~UDFile_EX_50();
    UDFile_EX_50(const UDFile_EX_50&) = delete;
    UDFile_EX_50& operator=(const UDFile_EX_50&) = delete;

    EntryIterator AddEntry(const UDEntryInOSS_EX& entry);
    EntryIterator RemoveEntry(const UDEntryInOSS_EX& entry);
    EntryIterator ReplaceEntry(const UDEntryInOSS_EX& oldEntry, const UDEntryInOSS_EX& newEntry);

    // The group-leader index from the first entry whose leader text is not
    // below the text; the empty text gives all entries.
    EntryIterator EntriesFrom(std::u16string_view text);
    // The inflection index from the first key not below the upper-cased
    // text to the end of the index.
    EntryIterator LookupEntries(std::u16string_view text, bool* longerExists = nullptr);
    // Copies of the entries with an index text equal to the text, ignoring
    // case, once per matching inflection.
    std::vector<UDEntryInOSS_EX> LookupInflections(std::u16string_view text, bool* longerExists = nullptr);
    // The same entries, read one by one; an entry comes once for a run of
    // its own keys.
    EntryForwardIterator EntriesWithHeadword(std::u16string_view text, bool* longerExists = nullptr);

    bool Contains(const UDEntryInOSS_EX& entry);
    UDEntryInOSS_EX& GetEntry(std::uint32_t id);

    // False for a file that could only be opened for reading.
    bool IsModifiable() const noexcept { return !file_.IsReadOnly(); }
    std::uint32_t FileSize() const noexcept { return file_.FileLength(); }
    std::size_t NumberOfEntries() const noexcept { return groupLeaders_.Size(); }
    bool IsDirty() const noexcept { return file_.IsWritingStream(); }
    void Commit();

    // Entry order of the file: leader text, gross POS, source inflections,
    // translation, subtypes, semantic slots, pattern, postpositions. Texts
    // compare ignoring case first, then exactly. Always-use and learning data
    // take no part.
    static int CompareEntries(const UDEntryInOSS_EX& a, const UDEntryInOSS_EX& b);
    // The slot's text without the entry's trailing particle words.
    static std::u16string IndexText(const UDEntryInOSS_EX& entry, int slot);
    // a-z to A-Z; no other character changes, whatever the locale.
    static std::u16string UpperCase(std::u16string_view text);

    GroupLeaderIndex& GroupLeaders() noexcept { return groupLeaders_; }
    InflectionIndex& Inflections() noexcept { return inflections_; }

private:
    void ReadOrWriteHeader();
    std::string ReadHeaderText();
    void LoadIndexes();
    void IndexStream(std::uint32_t id);
    void InsertInflectionKeys(const UDEntryInOSS_EX& entry, std::uint32_t id);
    void EraseKeysOf(std::uint32_t id);
    std::uint32_t WriteNewEntryStream(const UDEntryInOSS_EX& entry);
    void GrowCache(std::uint32_t id);
    void FreeCacheSlot(std::uint32_t id) noexcept;
    EntryIterator ReplaceSameEntry(const UDEntryInOSS_EX& oldEntry, const UDEntryInOSS_EX& newEntry);
    void RequireModifiable() const;
    bool AnyLongerIndexText(const std::u16string& query) const;
    EntryIterator GroupLeaderIterator(const GroupLeaderIndex::SmartIterator& at);

    MultiStreamFile file_;
    std::vector<std::unique_ptr<UDEntryInOSS_EX>> cache_;
    GroupLeaderIndex groupLeaders_;
    InflectionIndex inflections_;
};

}  // namespace mv
