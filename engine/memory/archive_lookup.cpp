// The look-ups of one archive for one sentence. Exact and number-aware
// matches come from the end of a trie search; similar sentences are sought
// among the records around where both tries lead, by the longest common
// run of words.

#include <algorithm>
#include <string_view>

#include "engine/memory/sentence_keys.h"
#include "engine/memory/tbe_dictionary.h"

namespace mv {

namespace {

// Score of a hit that comes without a word comparison; SimilarityScore gives the same 100 when two
// word lists are equal.
constexpr std::int32_t kExactScore = 100;
// Neighbours examined on each side of a starting record, and beyond the
// first similar one.
constexpr int kAroundPasses = 10;
// Each pass examines one record on either side, so at most 20 more are looked at.
constexpr int kMorePasses = 10;

std::vector<std::string_view> Words(std::string& text) {
    std::vector<std::string_view> words;
    // SplitWords writes a NUL over each separator, so a word runs to the next NUL or the text's
    // end. The views point into text, which must outlive them unchanged.
    for (const std::size_t start : SplitWords(text)) {
        const std::size_t end = text.find('\0', start);
        words.emplace_back(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
    }
    return words;
}

bool Holds(const std::vector<TBERecord>& records, std::uint32_t forwardNode) {
    return std::any_of(records.begin(), records.end(),
                       [&](const TBERecord& r) { return r.forwardNode == forwardNode; });
}

}  // namespace

bool TBEDictionary::LookUpSentence(std::string& text, TBERecord& record, int formality, bool useFuzzy,
                                   ArchiveCandidates& candidates) {
    TBE_File& file = OpenFile();
    const TBE_File::ReadSession session(file);
    record = TBERecord{};
    bool found = false;
    if (file.ExactLookup(text, record, TBE_File::kForward)) {
        candidates.AddCandidate(kExactScore);
        candidates.matchKind = kArchiveMatchExact;
        found = true;
    } else {
        candidates.matchKind = kArchiveMatchNone;
    }
    if (!found && useFuzzy) {
        TBERecord reverse;
        // A failed ExactLookup still leaves in its record the place where the search ended, and
        // NumberAwareMatch then tries that record's key. So each trie's exact look-up has to run
        // before its number-aware one.
        if (NumberAwareMatch(text, record, formality)) {
            candidates.AddCandidate(kExactScore);
            candidates.matchKind = kArchiveMatchAlternateKey;
            found = true;
        } else if (file.ExactLookup(text, reverse, TBE_File::kReverse)) {
            candidates.AddCandidate(kExactScore);
            candidates.matchKind = kArchiveMatchExact;
            record = std::move(reverse);
            found = true;
        } else if (NumberAwareMatch(text, reverse, formality)) {
            candidates.AddCandidate(kExactScore);
            candidates.matchKind = kArchiveMatchAlternateKey;
            record = std::move(reverse);
            found = true;
        }
    }
    // On failure record can still hold a near record, even a rewritten one, so callers must go by
    // the result.
    if (found) record.archive = this;
    return found;
}

// Tries the same four steps on the sentence without its outer punctuation, with no useFuzzy
// switch. A hit scores 100 yet is reported as similar, even when the look-up itself was exact.
bool TBEDictionary::TrimmedLookUp(const std::string& text, TBERecord& record, int formality,
                                  ArchiveCandidates& candidates) {
    TBE_File& file = OpenFile();
    const TBE_File::ReadSession session(file);
    std::string trimmed = text;
    std::size_t lead = 0;
    std::size_t trail = 0;
    TrimSentence(trimmed, lead, trail);
    record = TBERecord{};
    TBERecord reverse;
    bool found = false;
    if (file.ExactLookup(trimmed, record, TBE_File::kForward)) {
        candidates.AddCandidate(kExactScore);
        found = true;
    } else if (NumberAwareMatch(trimmed, record, formality)) {
        candidates.AddCandidate(kExactScore);
        found = true;
    } else if (file.ExactLookup(trimmed, reverse, TBE_File::kReverse)) {
        candidates.AddCandidate(kExactScore);
        record = std::move(reverse);
        found = true;
    } else if (NumberAwareMatch(trimmed, reverse, formality)) {
        candidates.AddCandidate(kExactScore);
        record = std::move(reverse);
        found = true;
    }
    candidates.matchKind = found ? kArchiveMatchSimilar : kArchiveMatchNone;
    if (found) record.archive = this;
    return found;
}

bool TBEDictionary::FindSimilarSentences(const std::string& text, std::vector<TBERecord>& records, SeenRecords& seen,
                                         std::int32_t threshold, int formality, ArchiveCandidates& candidates) {
    // Stays open over the whole search; TrimmedLookUp opens its own session on the same file
    // inside this one.
    const TBE_File::ReadSession session(OpenFile());
    TBERecord trimmed;
    // A hit on the trimmed sentence ends the search with this one record added; no neighbours are
    // scored.
    if (TrimmedLookUp(text, trimmed, formality, candidates)) {
        records.push_back(std::move(trimmed));
        return true;
    }
    // Both tries are searched even if the first one yields something. They share seen, so a record
    // reached through both is scored once.
    const bool forward = FuzzySearch(text, records, seen, threshold, TBE_File::kForward, candidates);
    const bool reverse = FuzzySearch(text, records, seen, threshold, TBE_File::kReverse, candidates);
    if (!forward && !reverse) {
        candidates.matchKind = kArchiveMatchNone;
        return false;
    }
    candidates.matchKind = kArchiveMatchSimilar;
    // Entries that already name an archive keep it.
    for (TBERecord& record : records)
        if (!record.archive) record.archive = this;
    return true;
}

bool TBEDictionary::FuzzySearch(const std::string& text, std::vector<TBERecord>& records, SeenRecords& seen,
                                std::int32_t threshold, TBE_File::Trie trie, ArchiveCandidates& candidates) {
    std::string query = text;
    NormalizeArchiveKey(query, true);
    if (query.empty()) return false;
    std::string probe = query;
    TBERecord start;
    // The record where the search ends, whatever its key.
    OpenFile().ExactLookup(probe, start, trie);
    // An empty key means that the search led to no record to start from.
    if (start.key.empty()) return false;
    return CollectAround(query, start, records, seen, threshold, candidates);
}

bool TBEDictionary::Examine(const std::string& text, const TBERecord& record, SeenRecords& seen,
                            std::int32_t threshold, ArchiveCandidates& candidates) {
    if (std::find(seen.begin(), seen.end(), record.forwardNode) != seen.end()) return false;
    // Marked before scoring, so a rejected record is not scored again when another walk reaches
    // it.
    seen.push_back(record.forwardNode);
    return IsSimilar(text, record.key, threshold, candidates);
}

void TBEDictionary::AppendSimilar(const TBERecord& record, std::vector<TBERecord>& records,
                                  const ArchiveCandidates& candidates) {
    // A new best goes to the front and the others to the end, so the rest of the list is not
    // sorted by score.
    if (candidates.NewBest()) records.insert(records.begin(), record);
    else records.push_back(record);
}

bool TBEDictionary::CollectAround(const std::string& text, const TBERecord& start, std::vector<TBERecord>& records,
                                  SeenRecords& seen, std::int32_t threshold, ArchiveCandidates& candidates) {
    TBE_File& file = OpenFile();
    const TBERecord* found = nullptr;
    TBERecord previous = start;
    TBERecord next = start;
    if (Examine(text, start, seen, threshold, candidates)) found = &start;
    // The first pass only steps, as both copies still equal start, which is in seen by now. Ten
    // passes thus examine nine neighbours on each side at most.
    for (int pass = 0; !found && pass < kAroundPasses; ++pass) {
        if (Examine(text, previous, seen, threshold, candidates)) found = &previous;
        else if (Examine(text, next, seen, threshold, candidates)) found = &next;
        else {
            file.PreviousRecord(previous);
            file.NextRecord(next);
        }
    }
    if (!found) return false;
    if (!Holds(records, found->forwardNode)) AppendSimilar(*found, records, candidates);
    CollectMore(text, records, seen, threshold, candidates);
    return true;
}

void TBEDictionary::CollectMore(const std::string& text, std::vector<TBERecord>& records, SeenRecords& seen,
                                std::int32_t threshold, ArchiveCandidates& candidates) {
    if (records.empty()) return;
    TBE_File& file = OpenFile();
    // Copies, since AppendSimilar can move the list's elements while the walk goes on.
    TBERecord previous = records.back();
    TBERecord next = records.back();
    for (int pass = 0; pass < kMorePasses; ++pass) {
        file.PreviousRecord(previous);
        file.NextRecord(next);
        for (const TBERecord* record : {&previous, &next}) {
            if (Examine(text, *record, seen, threshold, candidates) && !Holds(records, record->forwardNode))
                AppendSimilar(*record, records, candidates);
        }
    }
}

std::int32_t TBEDictionary::SimilarityScore(std::string_view text, std::string_view key, std::int32_t threshold) {
    // a and b must stay in place, as both word lists are views into them. Case and runs of blanks
    // are evened out first, so neither affects the comparison.
    std::string a = SearchKeyOf(text);
    std::string b = SearchKeyOf(key);
    const std::vector<std::string_view> textWords = Words(a);
    const std::vector<std::string_view> keyWords = Words(b);
    const std::uint64_t n = textWords.size();
    const std::uint64_t m = keyWords.size();
    if (n == 0 || m == 0) return -1;
    // common is at most the smaller count, so the score cannot exceed smaller × 100 / larger. With
    // 2 and 4 words the limit is 50, and a threshold of 60 is refused here without filling the
    // table.
    if (static_cast<std::int64_t>(n * 100 / m) < threshold || static_cast<std::int64_t>(m * 100 / n) < threshold)
        return -1;
    // Longest common subsequence of the word lists; only its length counts,
    // so two rows do, and cells hold any word count.
    std::vector<std::uint32_t> above(m + 1, 0);
    std::vector<std::uint32_t> row(m + 1, 0);
    for (std::uint64_t i = 1; i <= n; ++i) {
        for (std::uint64_t j = 1; j <= m; ++j) {
            // Equal words extend the run found before both of them; otherwise the better result of
            // leaving out one word counts. Column 0 stays 0.
            row[j] = textWords[i - 1] == keyWords[j - 1] ? above[j - 1] + 1 : std::max(above[j], row[j - 1]);
        }
        std::swap(above, row);
    }
    // The swap after the last row leaves that row in above. Four common words in lists of 4 and 5
    // give 4 × 4 × 100 / 20 = 80.
    const std::uint64_t common = above[m];
    // The exact truncation of common² / (n × m) × 100.
    return static_cast<std::int32_t>(common * common * 100 / (n * m));
}

bool TBEDictionary::IsSimilar(std::string_view text, std::string_view key, std::int32_t threshold,
                              ArchiveCandidates& candidates) {
    const std::int32_t score = SimilarityScore(text, key, threshold);
    // The first test matters for a negative threshold, which a refusal of -1 could otherwise pass.
    if (score < 0 || score < threshold) return false;
    candidates.AddCandidate(score);
    return true;
}

}  // namespace mv
