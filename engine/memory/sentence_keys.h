#pragma once
// The text rules of archive keys (code page 932): key normalisation, trims,
// record preparation, the punctuation trim of a sentence, the word split of
// fuzzy matching, and matching that pairs numbers, times, months and
// weekdays so that an archived translation can take the query's values.
// Character classes are those of the "C" locale.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/memory/tbe_record.h"

namespace mv {

struct NormalizeResult {
    bool droppedLeading = false;
    bool droppedTrailing = false;
};

// One ASCII blank between words, none at the ends, full-width spaces made
// ASCII blanks; one-byte letters upper-cased on request. Stops at a NUL.
NormalizeResult NormalizeArchiveKey(std::string& text, bool upper);
// A copy normalised with upper-casing: the form every comparison uses.
std::string SearchKeyOf(std::string_view text);

bool IsFullWidthSpaceAt(std::string_view text, std::size_t pos);
// Drops leading and trailing blanks (white space and full-width spaces).
void TrimBlanks(std::string& text);

// Normalises the key (case kept) and trims the translations; false, with
// the record unchanged, for an empty key or when all translations are empty.
bool PrepareRecord(TBERecord& record);

// The variant of a sentence for the trimmed look-up: enclosing punctuation
// removed (and the rest normalised upper-cased), or else the sentence
// wrapped in ASCII double quotes. lead and trail count the bytes removed.
void TrimSentence(std::string& text, std::size_t& lead, std::size_t& trail);

// Cuts a normalised text into words in place (separators become NUL) and
// returns the word starts in order.
std::vector<std::size_t> SplitWords(std::string& text);

// A from-text and a to-text; either fits 255 bytes.
struct Replacement {
    std::string from;
    std::string to;
};
using ReplacementList = std::vector<Replacement>;
inline constexpr std::size_t kMaxReplacementText = 255;

// Token against the candidate key at p; on acceptance appends entries.
bool MatchNumber(std::string_view token, std::string_view key, std::size_t p, ReplacementList& list);
bool MatchTime(std::string_view token, std::string_view key, std::size_t p, ReplacementList& list);
bool MatchMonth(std::string_view token, std::string_view key, std::size_t p, ReplacementList& list);
bool MatchWeekday(std::string_view token, std::string_view key, std::size_t p, ReplacementList& list);
// Query and key normalised and upper-cased; true when they differ only in
// paired values and at least one value was paired.
bool MatchWithNumbers(std::string_view query, std::string_view key, ReplacementList& list);

// Appends the replacement at pos (or the one character there) and returns
// the bytes consumed.
std::size_t ReplaceAt(std::string_view text, std::size_t pos, std::string& out, const ReplacementList& list);
// The record keeps only the rewritten translation in the formality.
void RewriteTranslation(TBERecord& record, const ReplacementList& list, int formality);
// Query normalised and upper-cased.
bool NumberAwareMatch(std::string_view query, TBERecord& record, int formality);

}  // namespace mv
