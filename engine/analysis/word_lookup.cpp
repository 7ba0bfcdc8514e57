/*
 * Fills a chart for one prepared sentence: a cell for a span of words holds the dictionary
 * readings that span can have, ready for a parser. Run sizes the chart and LookUpSpans fills it
 * from the dictionary; words that no entry covers then get readings made on the spot in temporary
 * dictionaries. Later steps look at neighbouring cells and remove readings the context rules out,
 * so they must follow the look-up. The steps share one SentenceAnalysis, whose words carry case
 * evidence from the look-up to the treatment of capitalised words. LookUpAllWords is the entry
 * point and turns the count of unknown words into a result code.
 */
#include "engine/analysis/word_lookup.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "engine/analysis/lookup_tables_data.h"
#include "engine/analysis/pos_names.h"
#include "engine/analysis/word_tests.h"
#include "engine/base/narrow_string_utils.h"
#include "engine/dictionary/generic_entries.h"
#include "engine/dictionary/generic_entry_template.h"

namespace mv {

namespace {

// Keys longer than this are not looked up, and a span stops growing once its shortest spelling
// passes this length.
constexpr std::size_t kLongestKey = 255;
constexpr int kStartLiteralCode = 55;
constexpr int kEndLiteralCode = 56;
constexpr std::uint16_t kLiteralSectionType = 0x8001;

// Plain range tests, so the result does not depend on the locale and a byte of 0x80 or above
// counts as neither case.
bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
bool BeginsWithPseudoWordPrefix(const std::string& text) { return text.size() >= 3 && text.compare(0, 3, "zxj") == 0; }

// GLib, MySQL, PostgreSQL: capitals inside a word of letters mark a name as its maker spells
// it; a plural of capitals (URLs, CDs) is only the plural of its word.
bool IsMixedCaseName(const std::string& text) {
    if (text.size() < 3 || !IsAsciiUpper(text[0])) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return IsAsciiUpper(c) || IsAsciiLower(c); })) return false;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        // A hump is a lower-case letter before a capital, or a capital before a lower-case letter,
        // from the second letter on. GLib has one at "Li"; URLs has only "Ls", excused because
        // that s ends the word; Linux has none, since its first letter is not tested as a hump.
        const bool hump = IsAsciiLower(text[i]) ? IsAsciiUpper(text[i + 1])
                                                : IsAsciiLower(text[i + 1]) && !(i + 2 == text.size() && text[i + 1] == 's');
        if (hump) return true;
    }
    return false;
}

}  // namespace

// Makes a reading for a word the dictionary lacks. The temporary entry is reused if the headword
// has one, but each call adds a new fine POS to it, so calling twice for one word gives two
// readings. The named template fills in the grammar and the translation. The reading is not in the
// chart until the returned paraphrase goes to PlaceReading.
Paraphrase_EX AddSpecialTokenReading(Dictionary_EX& dictionary, const std::string& headword,
                                     const std::string& translationBase, const char* templateName) {
    const Entry_EX entry = FindOrAddTemporaryEntry(dictionary, headword);
    const FinePOS_EX finePOS = entry.AddFinePOS();
    const Paraphrase_EX paraphrase = finePOS.AddParaphrase();
    ApplyGenericEntryTemplateByName(finePOS, paraphrase, headword.c_str(), translationBase.c_str(), templateName);
    return paraphrase;
}

// One paraphrase that is not disabled is enough to keep the whole fine POS. Without a learning
// interface everything is usable; with one, a fine POS that has no paraphrases is not.
bool IsFinePOSUsable(const FinePOS_EX& finePOS) {
    Dictionary_EX::LearningInterface* learning = finePOS.Entry().GetDictionary().GetLearningInterface(true);
    if (!learning) return true;
    for (ForwardIterator<Paraphrase_EX> it = finePOS.Paraphrases(); !it.AtEnd(); it.Next()) {
        if (!learning->IsDisabled(finePOS, it.Current())) return true;
    }
    return false;
}

// Priorities 2 and 5 count only while their stage flag is set. Otherwise they become 0, and
// AddLexicalReading then leaves the reading unmarked instead of restricted.
int WordLookup::PriorityClass(const FinePOS_EX& finePOS) const {
    const int priority = finePOS.Priority();
    if (priority == 2) return analysis_.stageFlags[0] ? 2 : 0;
    if (priority == 5) return analysis_.stageFlags[1] ? 5 : 0;
    return priority;
}

// Valid only for lexical derivations, where AddLexicalReading has stored an index into the
// readings in firstLink.
const FinePOS_EX& WordLookup::ReadingOf(const Derivation& derivation) const {
    return analysis_.readings[derivation.firstLink].finePOS;
}

std::uint16_t WordLookup::Run(int /*mode*/, const Dictionary_EX& mainDictionary, Dictionary_EX specialTokenDictionary,
                              Dictionary_EX unknownWordDictionary) {
    n_ = analysis_.words.size();
    analysis_.cells.clear();
    // Clearing before resizing makes every cell new, so no derivation or flag of an earlier run
    // stays behind. This must come before the look-up, which writes into cells by index.
    analysis_.cells.resize(CellCount(n_));
    SetParseLimits();
    const std::uint16_t unknown = LookUpSpans(mainDictionary, specialTokenDictionary, unknownWordDictionary);
    FindHyphenGroups();
    AddWordGroupReadings(specialTokenDictionary);
    // The filters from here on judge a word by the cells of its neighbours, including longer
    // spans, so they need the chart already filled.
    DropPrepositionsAdverbReadings();
    DropClauseOpeningAdverbsOfPhrasalVerbs();
    DropDegreeThatAwayFromItsAdjective();
    ApplyLiteralSections(specialTokenDictionary);
    ApplyUserPOSSettings(specialTokenDictionary);
    FixRestrictedSpans();
    if (analysis_.analysisFlags & SentenceAnalysis::kPreferMarkedReadings) EnforcePriorityFourReadings();
    CountSubjectDomains();
    DropOffDomainReadings();
    // Comes after the steps that add or remove readings, when the number of derivations in a cell
    // is settled.
    for (SpanCell& cell : analysis_.cells) cell.ShrinkToCount();
    MarkWordCells();
    return unknown;
}

// Sets how wide the parser may search, from sentence length and effort. The table has a row for
// every five words, with 55 words or more sharing the last: 23 words use row 4. Effort is rounded
// to tens for the column, so 44 percent gives 4 and 45 gives 5.
void WordLookup::SetParseLimits() {
    const std::size_t c = std::min<std::size_t>(n_ / 5, 11);
    const std::size_t b = std::min<std::size_t>((std::size_t{analysis_.effortPercentage} + 5) / 10, 10);
    const lookup_data::ParseEffortRow& row = lookup_data::kParseEffortTable[c];
    analysis_.beamWidth = row.beamWidth[b];
    analysis_.scoreWindow = analysis_.beamWidth ? row.scoreWindow[b] : 0.0f;
    float margin = row.pruningMargin;
    // Lowest effort uses the special no-pruning value. Steps 1 to 4 widen the row's margin by 4
    // down to 1, steps 5 to 8 leave it as it is, and steps 9 and 10 halve it.
    if (b == 0) {
        margin = SentenceAnalysis::kNoPruningMargin;
    } else if (b < 5) {
        margin = margin + 5.0f - static_cast<float>(b);
    } else if (b > 8) {
        margin = margin * 0.5f;
    }
    analysis_.pruningMargin = margin;
}

// Tries every first word and lengthens the span one word at a time, looking up the joined text,
// until the dictionary reports no longer headword with that beginning. The repairs and special
// readings follow once all spans have been tried. Returns the number of words left without any
// better reading than a generic one.
std::uint16_t WordLookup::LookUpSpans(const Dictionary_EX& mainDictionary, Dictionary_EX& specialTokenDictionary,
                                      Dictionary_EX& unknownWordDictionary) {
    const std::vector<WordRecord>& words = analysis_.words;
    ReasonForFurtherLookupsHelper callback;
    std::string key;
    for (std::size_t f = 0; f < n_; ++f) {
        // Keys of the spans f..e-1 with their separators, built word by word:
        // with the comma spaces of the first attempt and without them.
        std::string base[2];
        // Set once a comma with no space after it has been given one. From then on the spans of
        // this first word have two spellings: for a,b the first attempt looks up "a, b" and the
        // second "a,b".
        bool commaSpace = false;
        for (std::size_t e = f; e < n_; ++e) {
            const WordRecord& last = words[e];
            const bool multiWord = e > f;
            static const std::string kPeriod = ".";
            // Inside a longer span the sentence-final alternative is spelled as a plain period, so
            // an abbreviation at the end of a sentence still matches its headword. On its own it
            // is looked up under its pseudo-word name.
            const std::string& text = multiWord && last.text == "zxjPRDor0" ? kPeriod : last.text;
            // Pseudo-words are set off by a space on both sides in a key, whatever the spacing in
            // the sentence was. The tests of the last character keep that space from being
            // doubled.
            const bool spaceBefore = BeginsWithPseudoWordPrefix(text);
            bool longerMayExist = false;
            for (int attempt = 0; attempt < 2; ++attempt) {
                // The flag still holds the answer of the first attempt here, so the second
                // spelling is tried only when that look-up left longer headwords possible.
                if (attempt == 1 && !(commaSpace && callback.flag)) break;
                key = base[attempt];
                if (spaceBefore && !key.empty() && key.back() != ' ') key += ' ';
                key += text;
                // Reset before the length test, so that a key too long to look up counts as having
                // no continuation instead of inheriting the previous answer.
                callback.flag = false;
                if (key.size() > kLongestKey) continue;
                for (ForwardIterator<Entry_EX> it = mainDictionary.LookupCString(key.c_str(), &callback);
                     !it.AtEnd(); it.Next()) {
                    const Entry_EX entry = it.Current();
                    const char* pointer = entry.Get()->KeyPointer();
                    // Holds the text when the entry has no key pointer to give; it must live until
                    // RecordCaseEvidence has read it.
                    const std::string copied = pointer ? std::string() : entry.KeyText();
                    RecordCaseEvidence(f, e, pointer ? pointer : copied.c_str(), key);
                    // A headword ending in a period may own the period or leave it to the
                    // sentence. Both spans get the readings in mid-sentence, but when the period
                    // is the last word only the span without it does, so the period stays free to
                    // end the sentence. With six words, an entry over words 3 and 4 fills 3..4 and
                    // 3..3; with five words, only 3..3.
                    if (multiWord && (last.text == "." || last.text == "zxjPRDor0")) {
                        if (e + 1 < n_) AddUsableReadings(entry, f, e);
                        AddUsableReadings(entry, f, e - 1);
                    } else {
                        AddUsableReadings(entry, f, e);
                    }
                }
                // Only the spelling with comma spaces decides whether the span may grow.
                if (attempt == 0) longerMayExist = callback.flag;
            }
            // Extend both bases by word e, followed by its separator.
            for (int attempt = 0; attempt < 2; ++attempt) {
                std::string& b = base[attempt];
                if (spaceBefore && !b.empty() && b.back() != ' ') b += ' ';
                b += text;
                if (last.spaceFollows || spaceBefore) b += ' ';
                if (attempt == 0 && !b.empty() && b.back() == ',' && !last.spaceFollows) {
                    b += ' ';
                    commaSpace = true;
                }
            }
            // Every longer key of this first word is too long to find.
            if (base[1].size() > kLongestKey) break;
            // Every longer key begins with this one (a lone sentence-final
            // alternative aside, which is looked up under another text): when
            // the dictionaries know no longer headword beginning with it or
            // with any of its rewritten forms, no longer span can be found.
            if (!longerMayExist && !(e == f && last.text == "zxjPRDor0")) break;
        }
    }
    // The readings recorded during preparation go in before the filters below, so they are
    // filtered like those of ordinary look-ups.
    LookUpPseudoWords(mainDictionary);
    FilterCooccurrenceCodes();
    DropSwitchedOffReadings();
    KeepModalsBeforeVerbs();
    ChooseRestrictedReadings();
    AddAllCapsWordReadings(specialTokenDictionary);
    KeepLetterLabels(specialTokenDictionary);
    KeepCodeNames(specialTokenDictionary);
    KeepCommandNames(specialTokenDictionary);
    KeepKeyCombinations(specialTokenDictionary);
    KeepControlLabels(specialTokenDictionary);
    // Runs after the steps above because it asks CoversWord: a word with no reading in any cell by
    // now is treated as not found.
    const std::uint16_t unknown = SpecialTokenDispatch(0, specialTokenDictionary, unknownWordDictionary);
    ResolveTechnicalReadings();
    return unknown;
}

// Notes for each word whether a matching headword writes it with a capital or a small letter.
// SpecialTokenDispatch relies on this: a capitalised word whose capital the dictionary confirms
// gets no extra name readings. Both marks can be set on one word when different entries match it.
void WordLookup::RecordCaseEvidence(std::size_t first, std::size_t last, const char* entryKey,
                                    const std::string& key) {
    std::vector<WordRecord>& words = analysis_.words;
    const std::string_view k(entryKey);
    // Headword and key differ at most in case, so the words' own lengths give their places in the
    // headword. A word starting with a digit or a sign gets no mark.
    if (AsciiEqualNoCase(k, key)) {
        std::size_t cursor = 0;
        for (std::size_t w = first; w <= last; ++w) {
            if (cursor < k.size()) {
                if (IsAsciiUpper(k[cursor])) {
                    words[w].wordFlags |= WordRecord::kUpperCaseKeyMatched;
                } else if (IsAsciiLower(k[cursor])) {
                    words[w].wordFlags |= WordRecord::kLowerCaseKeyMatched;
                }
            }
            // The pseudo-word stands for a single period in the key, as LookUpSpans wrote it.
            // Advancing by its own nine characters would put later words out of step.
            if (w != first && words[w].text == "zxjPRDor0") {
                cursor += 1;
            } else {
                cursor += words[w].text.size();
                while (cursor < k.size() && IsNarrowSpace(static_cast<unsigned char>(k[cursor]))) ++cursor;
            }
        }
        return;
    }
    // The headword was found under a different spelling, so lengths are no guide and its pieces
    // between spaces are matched to the words in turn.
    std::size_t cursor = 0;
    while (cursor < k.size() && IsNarrowSpace(static_cast<unsigned char>(k[cursor]))) ++cursor;
    std::size_t w = first;
    while (w <= last && cursor < k.size()) {
        std::size_t end = cursor;
        while (end < k.size() && !IsNarrowSpace(static_cast<unsigned char>(k[end]))) ++end;
        if (end == cursor) break;
        if (IsAsciiUpper(k[cursor])) {
            words[w].wordFlags |= WordRecord::kUpperCaseKeyMatched;
        } else if (IsAsciiLower(k[cursor])) {
            words[w].wordFlags |= WordRecord::kLowerCaseKeyMatched;
        }
        // Words written together share one piece of the headword, so they are passed as a group.
        // Each word with no space after it gets the lower-case mark, whatever its own letters are.
        while (w <= last && !words[w].spaceFollows) {
            words[w].wordFlags |= WordRecord::kLowerCaseKeyMatched;
            ++w;
        }
        ++w;
        cursor = end;
        while (cursor < k.size() && IsNarrowSpace(static_cast<unsigned char>(k[cursor]))) ++cursor;
    }
}

// Requires first <= last, since the chart is addressed by length less one and the difference is
// unsigned.
void WordLookup::AddUsableReadings(const Entry_EX& entry, std::size_t first, std::size_t last) {
    for (ForwardIterator<FinePOS_EX> it = entry.FinePOSes(); !it.AtEnd(); it.Next()) {
        const FinePOS_EX finePOS = it.Current();
        if (IsFinePOSUsable(finePOS)) AddLexicalReading(finePOS, first, last - first, false);
    }
}

void WordLookup::AddLexicalReading(const FinePOS_EX& finePOS, std::size_t first, std::size_t lengthLessOne,
                                   bool markSpan) {
    // A cell is found by its length less one and its last word: the span 2..4 is CellIndex(2, 4).
    SpanCell& cell = analysis_.cells[CellIndex(lengthLessOne, first + lengthLessOne)];
    if (markSpan) cell.flags |= SpanCell::kMarkedSpan;
    const std::uint16_t index = analysis_.AddReading(finePOS);
    Derivation& derivation = cell.AppendDerivation();
    derivation.link = Derivation::kLexical;
    derivation.firstLink = index;
    const int code = finePOS.POSCode();
    if (code == kStartLiteralCode) cell.flags2 |= SpanCell::kHasStartLiteral;
    if (code == kEndLiteralCode) cell.flags2 |= SpanCell::kHasEndLiteral;
    if (finePOS.FinePOSFlagA()) derivation.flags |= Derivation::kVariant;
    // The raw priority is not used here: PriorityClass has already removed the classes that are
    // switched off. Classes 4 and 1 mark the derivation as preferred, 5 and 2 as restricted, and
    // class 4 also marks the cell.
    const int priority = PriorityClass(finePOS);
    if (priority == 4) cell.flags2 |= SpanCell::kHasPriorityFour;
    if (priority == 4 || priority == 1) derivation.flags |= Derivation::kMarkPreferred;
    if (priority == 5 || priority == 2) derivation.flags |= Derivation::kMarkRestricted;
}

// Looks at every span containing the word, not just its own cell, so a word known only as part of
// a longer expression is not reported as unknown.
bool WordLookup::CoversWord(std::size_t word) const {
    for (std::size_t first = 0; first <= word; ++first) {
        for (std::size_t last = word; last < n_; ++last) {
            if (analysis_.cells[SpanCellIndex(first, last)].count) return true;
        }
    }
    return false;
}

void WordLookup::LookUpPseudoWords(const Dictionary_EX& mainDictionary) {
    for (const PseudoWordReading& reading : analysis_.pseudoWordReadings) {
        // A record that does not fit the sentence is skipped, since its cell index would be
        // invalid.
        if (reading.last >= n_ || reading.first > reading.last) continue;
        for (ForwardIterator<Entry_EX> it = mainDictionary.Lookup(reading.text); !it.AtEnd(); it.Next())
            AddUsableReadings(it.Current(), reading.first, reading.last);
    }
}

// Puts a made reading in the word's own cell, without the test for disabled paraphrases that
// dictionary readings pass.
void WordLookup::PlaceReading(const Paraphrase_EX& paraphrase, std::size_t index) {
    AddLexicalReading(paraphrase.FinePOSOfParaphrase(), index, 0, false);
}

void WordLookup::ReportUndefined(const WordRecord& word) {
    if (analysis_.undefinedWordCallback) analysis_.undefinedWordCallback(word.text, word.start);
}

// Gives readings to words the look-up left uncovered, and name readings to covered ones whose
// capital no headword explains. Only words that end up with generic entries are counted; numbers,
// addresses, identifiers and the like are not.
std::uint16_t WordLookup::SpecialTokenDispatch(std::size_t first, Dictionary_EX& specialTokenDictionary,
                                               Dictionary_EX& unknownWordDictionary) {
    std::uint16_t unknown = 0;
    const bool titleCased = IsTitleCased();
    for (std::size_t i = first; i < n_; ++i) {
        const WordRecord& word = analysis_.words[i];
        const std::string& text = word.text;
        if (CoversWord(i)) {
            if (!(word.wordFlags & WordRecord::kAllCapitalsReading) && !text.empty() && IsAsciiUpper(text[0]) &&
                !(word.wordFlags & WordRecord::kUpperCaseKeyMatched) && !IsCommonWord(text)) {
                // Taken before anything is added. New derivations are appended, so the first
                // dictionaryReadings positions are the dictionary's and the rest are the name
                // readings; the two Drop calls depend on that split.
                const std::size_t dictionaryReadings = analysis_.cells[CellIndex(0, i)].count;
                AddCapitalisedWordReadings(word, i, unknownWordDictionary);
                // Inner capitals settle the matter at once, even in a title. An ordinary capital
                // counts as a name only in running text, because a title capitalises common nouns
                // too.
                if (IsMixedCaseName(text)) {
                    DropDictionaryReadings(i, dictionaryReadings);
                } else if (!titleCased && IsNameInRunningText(i)) {
                    DropCommonNounReadings(i, dictionaryReadings);
                }
            }
            if (i == 0 && IsProgramNameBeforeItsVerb()) PlaceIdentifierReading(word, i, specialTokenDictionary);
            continue;
        }
        const WordRecord* next = i + 1 < n_ ? &analysis_.words[i + 1] : nullptr;
        // The first test that succeeds places its readings and ends the search, so the order
        // decides when a word could pass more than one.
        if (AddInitialSequenceReading(word, next, i, unknownWordDictionary) ||
            AddNumberReadings(word, i, specialTokenDictionary) ||
            AddInternetAddressReading(word, i, specialTokenDictionary) ||
            AddPhoneNumberReading(word, i, specialTokenDictionary)) {
            continue;
        }
        // Comes before the identifier test, so an identifier is reported through the callback
        // although it is not counted as unknown.
        ReportUndefined(word);
        if (AddIdentifierReading(word, i, specialTokenDictionary)) continue;
        ++unknown;
        std::vector<Paraphrase_EX> added;
        AddGenericEntriesForUnknownWord(added, text.c_str(), false, unknownWordDictionary);
        for (const Paraphrase_EX& paraphrase : added) PlaceReading(paraphrase, i);
    }
    return unknown;
}

void WordLookup::AddCapitalisedWordReadings(const WordRecord& word, std::size_t index, Dictionary_EX& dictionary) {
    if (AddIdentifierReading(word, index, dictionary)) return;
    std::vector<Paraphrase_EX> added;
    AddGenericEntriesForUnknownWord(added, word.text.c_str(), true, dictionary);
    for (const Paraphrase_EX& paraphrase : added) PlaceReading(paraphrase, index);
}

bool WordLookup::IsProgramNameBeforeItsVerb() const {
    static const int nounCode = POSCodeOfName("N");
    static const std::set<std::string> finiteVerbs = {"is",    "are",  "was",   "were",   "has",    "have",
                                                      "does",  "did",  "can",   "could",  "will",   "would",
                                                      "should", "must", "may",  "might"};
    // The verb is compared exactly, in small letters. The first word must also be all small
    // letters and have no noun reading, as a noun could be the subject without help. For "find can
    // search" this holds if the dictionary knows find only as a verb, and the word then gets an
    // identifier reading as well.
    if (n_ < 2 || !finiteVerbs.count(analysis_.words[1].text)) return false;
    const std::string& text = analysis_.words[0].text;
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return IsAsciiLower(c); })) return false;
    const SpanCell& cell = analysis_.cells[CellIndex(0, 0)];
    for (const Derivation& derivation : cell) {
        if (ReadingOf(derivation).POSCode() == nounCode) return false;
    }
    return true;
}

bool WordLookup::IsNameInRunningText(std::size_t index) const {
    // The first word of a sentence, or of a quotation or a list item, is capitalised anyway.
    if (index == 0) return false;
    const std::string& before = analysis_.words[index - 1].text;
    const unsigned char lead = before.empty() ? 0 : static_cast<unsigned char>(before[0]);
    // Quotation marks, brackets and colons before the word start a new phrase, where a capital
    // proves nothing. A small letter, a digit or a comma counts as running text; a capital is
    // refused by the last test.
    if (!(std::isalnum(lead) || before == ",")) return false;
    // SQLite Forum: the common noun after a name says what the name is (SQLite フォーラム)
    return !std::isupper(lead);
}

bool WordLookup::IsTitleCased() const {
    // A title (Paid Professional Support) capitalises its words.
    std::size_t words = 0, capitalised = 0;
    for (const WordRecord& word : analysis_.words) {
        if (word.text.empty() || !std::isalpha(static_cast<unsigned char>(word.text[0]))) continue;
        // A single letter (host A, I) says nothing of the style.
        if (word.text.size() == 1) continue;
        ++words;
        if (IsAsciiUpper(word.text[0])) ++capitalised;
    }
    // Half is enough: "Click the Save button" has 2 of 4 and counts as title case, while one more
    // small-letter word makes it 4 against 5 and it does not. With no word to judge the answer is
    // true, which keeps the dictionary's nouns.
    return capitalised * 2 >= words;
}

// Every dictionary reading must be a plain singular noun for something other than a person. The
// first one that is not leaves the whole cell untouched, because removal waits until the loop has
// passed them all. With no dictionary readings in this cell, nothing is removed.
void WordLookup::DropCommonNounReadings(std::size_t index, std::size_t dictionaryReadings) {
    static const int nounCode = POSCodeOfName("N");
    constexpr std::int16_t kHumanAtom = 198;
    // President Lincoln, Uncle Bob: a title before a name
    if (index + 1 < n_ && !analysis_.words[index + 1].text.empty() && IsAsciiUpper(analysis_.words[index + 1].text[0]))
        return;
    const SpanCell& cell = analysis_.cells[CellIndex(0, index)];
    for (std::size_t k = 0; k < dictionaryReadings; ++k) {
        const FinePOS_EX& reading = ReadingOf(cell.derivations[k]);
        if (reading.POSCode() != nounCode) return;
        // the Preferences dialog, the Settings window: a plural is a label, not a name
        if (!AsciiEqualNoCase(reading.Entry().KeyText(), analysis_.words[index].text)) return;
        GrammarCodeFields codes;
        reading.GrammarCodes(codes);
        if (codes[0][0] == 'P') return;
        // Mom, Dad: a person addressed by what they are
        for (ForwardIterator<Paraphrase_EX> it = reading.Paraphrases(); !it.AtEnd(); it.Next()) {
            SemanticSlot slots[3];
            it.Current().SemanticSlots(slots);
            if (std::find(std::begin(slots[0].atoms), std::end(slots[0].atoms), kHumanAtom) != std::end(slots[0].atoms))
                return;
        }
    }
    DropDictionaryReadings(index, dictionaryReadings);
}

void WordLookup::DropDictionaryReadings(std::size_t index, std::size_t dictionaryReadings) {
    SpanCell& cell = analysis_.cells[CellIndex(0, index)];
    if (cell.count <= dictionaryReadings) return;  // nothing keeps the word as written
    // Going down from the highest index keeps the positions still to be removed valid as the list
    // closes up.
    for (std::size_t k = dictionaryReadings; k-- > 0;) cell.RemoveDerivation(k);
}

bool WordLookup::BeginsNounPhrase(std::size_t index) const {
    static const std::set<std::string> kDeterminers = {"ART",     "DET",  "THIS",     "EVERY",  "ALL",
                                                        "BOTH",    "EITHER", "NEITHER", "NEG-DET", "ENOUGH",
                                                        "SUCH",    "PRN",  "NPPOS1",   "NUMBER"};
    constexpr int kTimeAdverbField = 13;
    // An index past the end is allowed and means no noun phrase; DropPrepositionsAdverbReadings
    // relies on this when it looks two words ahead.
    if (index >= n_) return false;
    for (std::size_t e = index; e < n_; ++e) {
        for (const Derivation& derivation : analysis_.cells[CellIndex(e - index, e)]) {
            const FinePOS_EX& reading = ReadingOf(derivation);
            const char* name = POSName(reading.POSCode());
            if (!name) continue;
            // A determiner must be a single word, whereas the time phrases below must be longer
            // than one.
            if (e == index && kDeterminers.count(name)) return true;
            // next spring, last year: a time phrase stands where a noun phrase would
            if (e > index && std::string_view(name) == "ADV") {
                GrammarCodeFields codes;
                reading.GrammarCodes(codes);
                if (codes[0][kTimeAdverbField] == '1') return true;
            }
        }
    }
    return false;
}

void WordLookup::DropPrepositionsAdverbReadings() {
    // By next spring, ...; read by about a million people: a word that is a preposition
    // and an adverb is the preposition before a noun phrase, or before an adverb that
    // leads one (about, nearly, almost)
    auto hasReading = [this](std::size_t index, std::string_view prefix) {
        for (const Derivation& derivation : analysis_.cells[CellIndex(0, index)]) {
            const char* name = POSName(ReadingOf(derivation).POSCode());
            if (name && std::string_view(name).substr(0, prefix.size()) == prefix) return true;
        }
        return false;
    };
    for (std::size_t i = 0; i + 1 < n_; ++i) {
        if (!hasReading(i, "PREP") || !hasReading(i, "ADV")) continue;
        // For "by about a million people", about is an adverb and "a" begins a noun phrase, so by
        // is taken as the preposition. The prefix test also accepts adverb types with longer
        // names, but the removal below takes only plain ADV.
        const bool leadingAdverb = !BeginsNounPhrase(i + 1) && hasReading(i + 1, "ADV") && BeginsNounPhrase(i + 2);
        if (!leadingAdverb && !BeginsNounPhrase(i + 1)) continue;
        SpanCell& cell = analysis_.cells[CellIndex(0, i)];
        for (std::size_t k = cell.count; k-- > 0;) {
            const char* name = POSName(ReadingOf(cell.derivations[k]).POSCode());
            if (name && std::string_view(name) == "ADV") cell.RemoveDerivation(k);
        }
        if (leadingAdverb) ++i;  // about stays an adverb before its number
    }
}

void WordLookup::DropClauseOpeningAdverbsOfPhrasalVerbs() {
    // Back up the files you need; Before you begin, back up ...: a word that opens a clause
    // and makes a phrasal verb with the next word is that verb, a request, not an adverb
    // fronted before a statement (後ろに…)
    auto opensClause = [this](std::size_t i) {
        if (i == 0) return true;
        const std::string& before = analysis_.words[i - 1].text;
        return before == "," || before == ";" || before == ":";
    };
    // The bound asks for a word after the two of the phrasal verb, so a sentence of only two words
    // is left alone.
    for (std::size_t i = 0; i + 2 < n_; ++i) {
        if (!opensClause(i)) continue;
        bool phrasalVerb = false;
        for (const Derivation& derivation : analysis_.cells[CellIndex(1, i + 1)]) {
            const char* name = POSName(ReadingOf(derivation).POSCode());
            if (name && (std::string_view(name).substr(0, 2) == "VT" || std::string_view(name).substr(0, 2) == "VI"))
                phrasalVerb = true;
        }
        if (!phrasalVerb) continue;
        SpanCell& cell = analysis_.cells[CellIndex(0, i)];
        bool verb = false;
        for (const Derivation& derivation : cell) {
            const char* name = POSName(ReadingOf(derivation).POSCode());
            if (name && name[0] == 'V') verb = true;
        }
        // The adverb is given up only if the word can be a verb by itself; otherwise its own cell
        // could be left empty.
        if (!verb) continue;
        for (std::size_t k = cell.count; k-- > 0;) {
            const char* name = POSName(ReadingOf(cell.derivations[k]).POSCode());
            if (name && std::string_view(name) == "ADV") cell.RemoveDerivation(k);
        }
    }
}

void WordLookup::DropDegreeThatAwayFromItsAdjective() {
    // not that big, that much: the adverb "that" gives the degree of the adjective or adverb
    // after it; before anything else it is the conjunction or the pronoun (making sure that
    // at least ..., the files that you need)
    auto hasReading = [this](std::size_t index, std::string_view wanted) {
        for (const Derivation& derivation : analysis_.cells[CellIndex(0, index)]) {
            const char* name = POSName(ReadingOf(derivation).POSCode());
            if (name && std::string_view(name) == wanted) return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < n_; ++i) {
        const std::string& text = analysis_.words[i].text;
        if (text != "that" && text != "That") continue;
        // Only the next word's own cell is consulted, and a "that" at the end of the sentence has
        // nothing to modify, so it loses the adverb.
        if (i + 1 < n_ && (hasReading(i + 1, "ADJ") || hasReading(i + 1, "ADV"))) continue;
        SpanCell& cell = analysis_.cells[CellIndex(0, i)];
        for (std::size_t k = cell.count; k-- > 0;) {
            const char* name = POSName(ReadingOf(cell.derivations[k]).POSCode());
            if (name && std::string_view(name) == "ADV") cell.RemoveDerivation(k);
        }
    }
}

void WordLookup::ApplyLiteralSections(Dictionary_EX& dictionary) {
    long m = -1;
    for (std::size_t e = 0; e < n_; ++e) {
        for (std::size_t x = 0; x <= e; ++x) {
            const SpanCell& cell = analysis_.cells[CellIndex(x, e)];
            const long f = static_cast<long>(e - x);
            if (cell.flags2 & SpanCell::kHasStartLiteral) m = static_cast<long>(e) + 1;
            if ((cell.flags2 & SpanCell::kHasEndLiteral) && m >= 0 && f - 1 >= m) {
                ApplySetPOSSpan(dictionary, static_cast<std::size_t>(m), static_cast<std::size_t>(f - 1),
                                kLiteralSectionType);
                m = -1;
            }
        }
    }
}

void WordLookup::ApplyUserPOSSettings(Dictionary_EX& dictionary) {
    // A setting gives text positions, which are matched exactly to word edges: start 10 and end 24
    // select the words from the one starting at 10 to the one ending at 24.
    for (const POSSetting& setting : analysis_.posSettings) {
        std::size_t first = 0;
        std::size_t last = 0;
        for (std::size_t i = 0; i < n_; ++i) {
            if (analysis_.words[i].start == setting.start) {
                first = i;
                break;
            }
        }
        for (std::size_t i = 0; i < n_; ++i) {
            if (analysis_.words[i].end == setting.end) {
                last = i;
                break;
            }
        }
        // A range whose end no word matches cannot name a span.
        if (last < first) continue;
        ApplySetPOSSpan(dictionary, first, last, setting.KindAndFlags());
    }
}

// Copies the case evidence into the one-word cells, where it can be read without the words. It
// must follow the look-up, which sets the matched flags.
void WordLookup::MarkWordCells() {
    for (std::size_t i = 0; i < n_; ++i) {
        const WordRecord& word = analysis_.words[i];
        SpanCell& cell = analysis_.cells[CellIndex(0, i)];
        if (!word.text.empty() && IsAsciiUpper(word.text[0])) cell.flags |= SpanCell::kCapitalInitial;
        if (word.wordFlags & WordRecord::kCapitalAmidLowerCase) cell.flags |= SpanCell::kCapitalAmidLowerCase;
        if (word.wordFlags & WordRecord::kUpperCaseKeyMatched) cell.flags |= SpanCell::kUpperCaseKeyMatched;
        if (word.wordFlags & WordRecord::kLowerCaseKeyMatched) cell.flags |= SpanCell::kLowerCaseKeyMatched;
    }
}

std::uint16_t LookUpAllWords(SentenceAnalysis& analysis, UndefinedWordCallback callback, int mode,
                             const Dictionary_EX& dictionary) {
    // Must be stored before Run, since unknown words are reported while it works.
    analysis.undefinedWordCallback = std::move(callback);
    if (analysis.Mode() == SentenceAnalysis::kNormalMode)
        analysis.analysisFlags |= SentenceAnalysis::kPreferMarkedReadings;
    WordLookup lookup(analysis);
    const std::uint16_t unknown =
        lookup.Run(mode, dictionary, analysis.specialTokenDictionary, analysis.unknownWordDictionary);
    // Failure needs at least five unknown words that are also more than half of the sentence: 5 of
    // 9 fails (10 > 9), 5 of 10 does not. Short sentences therefore never fail this way, even if
    // all four of their words are unknown.
    if (unknown >= 5 && static_cast<std::uint16_t>(2 * unknown) > analysis.wordCount) return kLookUpTooManyFailed;
    return unknown > 0 ? kLookUpSomeFailed : kLookUpAllFound;
}

}  // namespace mv
