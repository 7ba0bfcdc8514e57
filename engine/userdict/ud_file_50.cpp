/*
 * Stores a user dictionary in a multi-stream file, with the header in stream 1 and one entry in
 * each further stream. Two indexes in memory lead to stream ids: groupLeaders_ orders whole
 * entries, inflections_ orders upper-cased headwords. Lookups go from an index key to its id and
 * through GetEntry to the cached entry, which is read from the file on first use. Stream, cache
 * slot and index keys have to stay in step, so the modifying methods follow a strict order and
 * undo their steps when one fails.
 */
#include "engine/userdict/ud_file_50.h"

#include <algorithm>

#include "engine/base/key_value_lines.h"
#include "engine/userdict/ud_exceptions.h"
#include "engine/userdict/ud_file_iterators.h"
#include "platform/win32/errors.h"

namespace mv {

namespace {

// The same table is written into new files and compared with the header of existing ones, so
// changing a value here shuts out files written before.
const std::map<std::string, std::string>& RequiredHeader() {
    static const std::map<std::string, std::string> header = {
        {"FileType", "Merovance User Dictionary"},
        {"FileVersion", "5.2"},
        {"LanguagePair", "English to Japanese"},
    };
    return header;
}

// Folds only a to z, whatever the locale; full-width and accented letters keep their case.
char16_t UpperAscii(char16_t c) noexcept { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// When one text is the beginning of the other, the shorter comes first: "ice" before "Ice cream".
int CompareNoCase(std::u16string_view a, std::u16string_view b) noexcept {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = UpperAscii(a[i]);
        const char16_t y = UpperAscii(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

int CompareExact(std::u16string_view a, std::u16string_view b) noexcept {
    const int result = a.compare(b);
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

// Keeps spellings that differ only in case next to each other yet distinct: "Polish" and "polish"
// tie in the first step, and the second puts "Polish" first.
int CompareNoCaseThenExact(std::u16string_view a, std::u16string_view b) noexcept {
    const int result = CompareNoCase(a, b);
    return result != 0 ? result : CompareExact(a, b);
}

// Compares instead of subtracting, which could overflow or, for unsigned values, wrap.
template <class T>
int CompareNumbers(T a, T b) noexcept {
    return a < b ? -1 : b < a ? 1 : 0;
}

// The leader is the first non-empty source inflection (slot 0 when all are
// empty); computed here so that comparing never changes an entry.
const std::u16string& LeaderText(const UDEntryInOSS_EX& entry) {
    // The result refers into the entry and lives no longer than it.
    for (int i = 0; i < UDEntryInOSS_EX::kInflections; ++i)
        if (!entry.SourceInflection(i).empty()) return entry.SourceInflection(i);
    return entry.SourceInflection(0);
}

// Words at the end of a source inflection that are particles, not part of
// the headword.
int ParticleCount(const UDEntryInOSS_EX& entry) {
    // These counts have to match the ones CheckParticles uses.
    if (entry.GrossPOS() == 1 && entry.AdjectiveSubtype() == 2) return 1;
    if (entry.GrossPOS() == 4) {
        switch (entry.VerbSubtype()) {
            case 2: case 3: case 6: return 1;
            case 4: case 8: return 2;
            default: return 0;
        }
    }
    return 0;
}

bool BeginsWith(const std::u16string& text, const std::u16string& prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

}  // namespace

// Loading indexes entries even when they fail their check, so a lookup that reaches one throws
// here. Returning a copy keeps the caller independent of the cache slot.
UDEntryInOSS_EX CheckedEntryCopy(UDFile_EX_50& file, std::uint32_t id) {
    UDEntryInOSS_EX& entry = file.GetEntry(id);
    if (!entry.Check(nullptr)) throw CorruptUDFile();
    return entry;
}

bool UDFile_EX_50::GroupLeaderIndexKey::Pred::operator()(const GroupLeaderIndexKey& a,
                                                        const GroupLeaderIndexKey& b) const {
    // A search key carries a pointer to an entry outside the index, a stored key only its id.
    // Comparing stored keys may therefore read from the file. The first reference survives a cache
    // growth in the second GetEntry call, since the cache holds pointers to entries and not the
    // entries themselves.
    const UDEntryInOSS_EX& first = a.entry ? *a.entry : file->GetEntry(a.id);
    const UDEntryInOSS_EX& second = b.entry ? *b.entry : file->GetEntry(b.id);
    return CompareEntries(first, second) < 0;
}

// Id and slot break ties, so several entries, or several slots of one entry, can share a text. A
// key with id 0 and slot 0 sorts ahead of all stored keys of its text.
bool UDFile_EX_50::InflectionIndexKey::Pred::operator()(const InflectionIndexKey& a,
                                                       const InflectionIndexKey& b) const noexcept {
    const int text = a.text.compare(b.text);
    if (text != 0) return text < 0;
    if (a.id != b.id) return a.id < b.id;
    return a.slot < b.slot;
}

std::u16string UDFile_EX_50::UpperCase(std::u16string_view text) {
    std::u16string upper(text);
    for (char16_t& c : upper) c = UpperAscii(c);
    return upper;
}

// Cuts the particles off, so a phrasal verb is found under its headword: "look after" with one
// particle is indexed as "look".
std::u16string UDFile_EX_50::IndexText(const UDEntryInOSS_EX& entry, int slot) {
    const std::u16string& text = entry.SourceInflection(slot);
    const int particles = ParticleCount(entry);
    std::size_t end = text.size();
    for (int n = 0; n < particles; ++n) {
        // Looks for the last blank before end. In "put up with" with two particles, end goes from
        // 11 to 6 to 3, leaving "put". The test for 0 keeps end - 1 from wrapping round.
        const std::size_t blank = end == 0 ? std::u16string::npos : text.rfind(u' ', end - 1);
        if (blank == std::u16string::npos) return text;  // fewer words than particles + 1
        end = blank;
    }
    return text.substr(0, end);
}

// The order of the group-leader index: leader text first, then part of speech, then the remaining
// fields as tie-breakers. Learning data and alwaysUse_ take no part, in line with IsSameEntry; a
// field added to one has to be added to the other, or finding duplicates goes wrong.
int UDFile_EX_50::CompareEntries(const UDEntryInOSS_EX& a, const UDEntryInOSS_EX& b) {
    int result = CompareNoCaseThenExact(LeaderText(a), LeaderText(b));
    if (result != 0) return result;
    if ((result = CompareNumbers(a.GrossPOS(), b.GrossPOS())) != 0) return result;
    for (int i = 0; i < UDEntryInOSS_EX::kInflections; ++i)
        if ((result = CompareNoCaseThenExact(a.SourceInflection(i), b.SourceInflection(i))) != 0) return result;
    if ((result = CompareExact(a.Translation(), b.Translation())) != 0) return result;
    if ((result = CompareNumbers(a.VerbSubtype(), b.VerbSubtype())) != 0) return result;
    if ((result = CompareNumbers(a.PrepositionSubtype(), b.PrepositionSubtype())) != 0) return result;
    if ((result = CompareNumbers(a.AdjectiveSubtype(), b.AdjectiveSubtype())) != 0) return result;
    // The count of a serves for both, because part of speech and subtypes are known to be equal by
    // now.
    for (int i = 0; i < a.SemanticSlotCount(); ++i)
        if ((result = CompareExact(a.SemanticSlot(i), b.SemanticSlot(i))) != 0) return result;
    if ((result = CompareExact(a.TranslationInflectionPattern(), b.TranslationInflectionPattern())) != 0)
        return result;
    for (int i = 0; i < UDEntryInOSS_EX::kPostpositions; ++i)
        if ((result = CompareExact(a.Postposition(i), b.Postposition(i))) != 0) return result;
    return 0;
}

UDFile_EX_50::UDFile_EX_50(const std::string& path, int mode)
    : file_(kMagic, path, mode), groupLeaders_(GroupLeaderIndexKey::Pred{this}) {
    // The header comes first, so that a file of another kind or version is refused before its
    // streams are read as entries.
    ReadOrWriteHeader();
    LoadIndexes();
}

UDFile_EX_50::~UDFile_EX_50() = default;

void UDFile_EX_50::ReadOrWriteHeader() {
    if (file_.IsWritingStream()) {
        const std::string text = JoinKeyValueLines(RequiredHeader(), '\n');
        // The extra byte is the terminating zero at which ReadHeaderText stops.
        file_.Write(text.c_str(), static_cast<std::uint32_t>(text.size() + 1));
        return;
    }
    const auto header = ParseKeyValueLines(ReadHeaderText(), '\n');
    auto value = [&](const char* key) {
        const auto found = header.find(key);
        // A missing key reads as empty and so fails the comparison below.
        return found == header.end() ? std::string() : found->second;
    };
    if (value("FileType") != RequiredHeader().at("FileType")) throw CorruptUDFile(file_.Path().c_str());
    if (value("FileVersion") != RequiredHeader().at("FileVersion")) throw WrongFileVersion();
    if (value("LanguagePair") != RequiredHeader().at("LanguagePair")) throw WrongLanguagePair();
}

std::string UDFile_EX_50::ReadHeaderText() {
    file_.SelectStream(1);
    std::string text;
    for (;;) {
        char byte;
        if (file_.Read(&byte, 1) != 1) throw UDEntryBadFormatException();
        if (byte == '\0') return text;
        text += byte;
    }
}

void UDFile_EX_50::LoadIndexes() {
    if (file_.IsWritingStream()) return;
    MemoryImageScope image(file_);
    std::vector<std::uint32_t> ids;
    // The walk starts at stream 1 and ends when it comes round to 1 again, which keeps the header
    // out of the list. Ids are gathered first because reading an entry selects another stream and
    // would upset the walk.
    file_.SelectStream(1);
    for (;;) {
        file_.SelectNextStream();
        const std::uint32_t id = file_.CurrentStreamID();
        if (id == 1) break;
        ids.push_back(id);
    }
    for (std::uint32_t id : ids) {
        try {
            IndexStream(id);
        } catch (...) {
            // An unreadable entry is left out; the rest of the file is usable.
            EraseKeysOf(id);
            // Has to follow EraseKeysOf, which rebuilds the keys from the cached entry. If reading
            // itself failed, the slot is empty and both calls do nothing.
            FreeCacheSlot(id);
        }
    }
}

void UDFile_EX_50::IndexStream(std::uint32_t id) {
    UDEntryInOSS_EX& entry = GetEntry(id);
    entry.Check(nullptr);  // remembered in the entry; decides nothing here
    // A second entry equal to an indexed one stays out of the group-leader
    // index; its inflection keys are still inserted.
    groupLeaders_.Insert(GroupLeaderIndexKey{id, nullptr});
    InsertInflectionKeys(entry, id);
}

// Each filled slot gets its own key, so an entry can be found by any of its inflections; with
// equal texts in two slots it has two keys.
void UDFile_EX_50::InsertInflectionKeys(const UDEntryInOSS_EX& entry, std::uint32_t id) {
    for (int slot = 0; slot < UDEntryInOSS_EX::kInflections; ++slot) {
        if (entry.SourceInflection(slot).empty()) continue;
        inflections_.Insert(InflectionIndexKey{UpperCase(IndexText(entry, slot)), id, static_cast<std::uint8_t>(slot)});
    }
}

// Works from the cached entry, which has to be unchanged since its keys were inserted; without one
// it does nothing.
void UDFile_EX_50::EraseKeysOf(std::uint32_t id) {
    if (id < cache_.size() && cache_[id]) {
        const UDEntryInOSS_EX& entry = *cache_[id];
        for (int slot = 0; slot < UDEntryInOSS_EX::kInflections; ++slot) {
            if (entry.SourceInflection(slot).empty()) continue;
            inflections_.Erase(InflectionIndexKey{UpperCase(IndexText(entry, slot)), id, static_cast<std::uint8_t>(slot)});
        }
        // Only this id's own key: an equal entry's key stays.
        auto at = groupLeaders_.Find(GroupLeaderIndexKey{0, &entry});
        if (!at.AtEnd() && at->id == id) groupLeaders_.Erase(at);
    }
}

void UDFile_EX_50::GrowCache(std::uint32_t id) {
    while (cache_.size() <= id) cache_.resize(cache_.size() + kCacheStep);
}

void UDFile_EX_50::FreeCacheSlot(std::uint32_t id) noexcept {
    if (id < cache_.size()) cache_[id].reset();
}

// The reference stays good until FreeCacheSlot is called for this id. A miss also changes which
// stream of the file is selected. If reading throws, the slot stays empty and the next call tries
// again.
UDEntryInOSS_EX& UDFile_EX_50::GetEntry(std::uint32_t id) {
    if (id < cache_.size() && cache_[id]) return *cache_[id];
    GrowCache(id);
    file_.SelectStream(id);
    cache_[id] = std::make_unique<UDEntryInOSS_EX>(UDEntryInOSS_EX::Read(file_));
    return *cache_[id];
}

bool UDFile_EX_50::Contains(const UDEntryInOSS_EX& entry) {
    auto at = groupLeaders_.Find(GroupLeaderIndexKey{0, &entry});
    return !at.AtEnd() && GetEntry(at->id).IsSameEntry(entry);
}

void UDFile_EX_50::RequireModifiable() const {
    if (!IsModifiable()) throw static_cast<HRESULT>(STG_E_ACCESSDENIED);
}

// Leaves the new stream closed and its entry cached, but adds no index keys; that is up to the
// caller. On failure the stream is deleted again, and a bad id during that clean-up is ignored so
// that the first exception reaches the caller.
std::uint32_t UDFile_EX_50::WriteNewEntryStream(const UDEntryInOSS_EX& entry) {
    const std::uint32_t id = file_.CreateStream();
    try {
        entry.Write(file_);
        file_.CloseStream();
        GrowCache(id);
        cache_[id] = std::make_unique<UDEntryInOSS_EX>(entry);
        return id;
    } catch (...) {
        try {
            file_.DeleteStream(id);
        } catch (const MultiStreamFile::BadStreamIDException&) {
        }
        FreeCacheSlot(id);
        throw;
    }
}

UDFile_EX_50::EntryIterator UDFile_EX_50::GroupLeaderIterator(const GroupLeaderIndex::SmartIterator& at) {
    return EntryIterator(new UDFile_EX_50_RandomAccessIteratorRep<GroupLeaderIndexKey>(*this, groupLeaders_, at));
}

// Works on a normalized copy, so the caller's entry stays as it is and the check and the search
// for duplicates see the form that will be stored.
UDFile_EX_50::EntryIterator UDFile_EX_50::AddEntry(const UDEntryInOSS_EX& entry) {
    RequireModifiable();
    UDEntryInOSS_EX copy(entry);
    copy.Normalize();
    if (!copy.Check(nullptr)) throw InvalidEntry();
    if (Contains(copy)) throw NonUniqueEntry();
    // Comes before the index insertions because the group-leader index compares the new key by
    // fetching the entry under this id.
    const std::uint32_t id = WriteNewEntryStream(copy);
    try {
        InsertInflectionKeys(copy, id);
        auto at = groupLeaders_.Insert(GroupLeaderIndexKey{id, nullptr});
        return GroupLeaderIterator(at);
    } catch (...) {
        // Undoes the steps in reverse: keys while the entry is still cached, then the stream, then
        // the cache slot. A failure to delete the stream must not hide the original exception.
        EraseKeysOf(id);
        try {
            file_.DeleteStream(id);
        } catch (...) {
        }
        FreeCacheSlot(id);
        throw;
    }
}

// Searches with the entry as given, without normalizing it, and returns the position after the
// removed one.
UDFile_EX_50::EntryIterator UDFile_EX_50::RemoveEntry(const UDEntryInOSS_EX& entry) {
    RequireModifiable();
    auto found = groupLeaders_.Find(GroupLeaderIndexKey{0, &entry});
    if (found.AtEnd()) throw static_cast<HRESULT>(E_INVALIDARG);
    const std::uint32_t id = found->id;
    const UDEntryInOSS_EX& stored = GetEntry(id);
    auto following = groupLeaders_.Erase(found);
    for (int slot = 0; slot < UDEntryInOSS_EX::kInflections; ++slot) {
        if (stored.SourceInflection(slot).empty()) continue;
        inflections_.Erase(InflectionIndexKey{UpperCase(IndexText(stored, slot)), id, static_cast<std::uint8_t>(slot)});
    }
    file_.DeleteStream(id);
    // Freed last, because stored refers to the entry in this slot and the loop above needs its
    // texts.
    FreeCacheSlot(id);
    return GroupLeaderIterator(following);
}

UDFile_EX_50::EntryIterator UDFile_EX_50::ReplaceEntry(const UDEntryInOSS_EX& oldEntry,
                                                       const UDEntryInOSS_EX& newEntry) {
    RequireModifiable();
    UDEntryInOSS_EX copy(newEntry);
    // Normalized here already, so that the comparison with the old entry below uses the form that
    // would be stored.
    copy.Normalize();
    if (!copy.Check(nullptr)) throw InvalidEntry();
    try {
        // Adding before removing means that a refused new entry leaves the old one in place.
        EntryIterator added = AddEntry(copy);
        RemoveEntry(oldEntry);
        return added;
    } catch (const NonUniqueEntry&) {
        // A duplicate is acceptable only if it is the old entry itself, as when just the learning
        // data changes. A clash with some other stored entry goes back to the caller.
        if (oldEntry.Differs(copy)) throw;
        return ReplaceSameEntry(oldEntry, copy);
    }
}

UDFile_EX_50::EntryIterator UDFile_EX_50::ReplaceSameEntry(const UDEntryInOSS_EX& oldEntry,
                                                           const UDEntryInOSS_EX& newEntry) {
    auto found = groupLeaders_.Find(GroupLeaderIndexKey{0, &oldEntry});
    if (found.AtEnd()) throw static_cast<HRESULT>(E_INVALIDARG);
    // A full copy taken before the removal frees the cached one. The caller's old entry would not
    // do for restoring, since its learning data may differ from what is stored.
    const UDEntryInOSS_EX kept(GetEntry(found->id));
    try {
        RemoveEntry(oldEntry);
        return AddEntry(newEntry);
    } catch (...) {
        try {
            // Puts the former entry back if the new one could not be added; a failure here is
            // swallowed so that the first exception is the one passed on.
            AddEntry(kept);
        } catch (...) {
        }
        throw;
    }
}

UDFile_EX_50::EntryIterator UDFile_EX_50::EntriesFrom(std::u16string_view text) {
    UDEntryInOSS_EX search;
    // The part of speech stays 0, below the stored range of 1 to 7, so the search lands ahead of
    // the entries with exactly this leader text.
    search.SetSourceInflection(0, std::u16string(text));
    return GroupLeaderIterator(groupLeaders_.LowerBound(GroupLeaderIndexKey{0, &search}));
}

// Looking at one key is enough, because texts that begin with the query directly follow the
// query's own keys. For "ICE" a next key "ICE CREAM" or "ICEBERG" gives true, "ICY" gives false.
bool UDFile_EX_50::AnyLongerIndexText(const std::u16string& query) const {
    // Past every key of the query's own text: ids and slots never reach these.
    const InflectionIndexKey* next = inflections_.FirstNotBefore(InflectionIndexKey{query, 0xFFFFFFFF, 0xFF});
    return next && BeginsWith(next->text, query);
}

// The iterator starts at the first key not before the query, so when nothing matches it stands on
// a later text or at the end. The caller has to compare.
UDFile_EX_50::EntryIterator UDFile_EX_50::LookupEntries(std::u16string_view text, bool* longerExists) {
    const std::u16string query = UpperCase(text);
    auto at = inflections_.LowerBound(InflectionIndexKey{query, 0, 0});
    if (longerExists) *longerExists = AnyLongerIndexText(query);
    return EntryIterator(new UDFile_EX_50_RandomAccessIteratorRep<InflectionIndexKey>(*this, inflections_, at));
}

std::vector<UDEntryInOSS_EX> UDFile_EX_50::LookupInflections(std::u16string_view text, bool* longerExists) {
    const std::u16string query = UpperCase(text);
    // Set beforehand because the index may end before the visitor meets a different text.
    if (longerExists) *longerExists = false;
    std::vector<UDEntryInOSS_EX> entries;
    inflections_.VisitFrom(InflectionIndexKey{query, 0, 0}, [&](const InflectionIndexKey& key) {
        if (key.text != query) {
            // The first key with another text ends the visit and also answers the question about
            // longer texts, which saves a second search.
            if (longerExists) *longerExists = BeginsWith(key.text, query);
            return false;
        }
        // Runs once per key, so an entry with "cut" in two of its slots appears twice in the
        // result.
        entries.push_back(CheckedEntryCopy(*this, key.id));
        return true;
    });
    return entries;
}

// Starts like LookupEntries, but hands the query on to the iterator as well.
UDFile_EX_50::EntryForwardIterator UDFile_EX_50::EntriesWithHeadword(std::u16string_view text, bool* longerExists) {
    const std::u16string query = UpperCase(text);
    auto at = inflections_.LowerBound(InflectionIndexKey{query, 0, 0});
    if (longerExists) *longerExists = AnyLongerIndexText(query);
    return EntryForwardIterator(new UDFile_EX_50_ForwardIteratorRep_InitialSubstring(*this, at, query));
}

// Entry streams are already closed by WriteNewEntryStream when they are added.
void UDFile_EX_50::Commit() { file_.CloseStream(); }

}  // namespace mv
