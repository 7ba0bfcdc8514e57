// Readings of words that no dictionary covers (numbers, times, years,
// ordinals, identifiers, addresses, phone numbers, initials, capital words),
// of word groups, and the SetPOS readings of fixed spans.
#include <algorithm>
#include <set>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/analysis/pos_names.h"
#include "engine/analysis/token_preparer.h"
#include "engine/analysis/word_lookup.h"
#include "engine/base/narrow_string_utils.h"
#include "engine/dictionary/generic_entry_template.h"
#include "engine/dictionary/semantic_features.h"

namespace mv {

namespace {

using namespace tokentype;

bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsAsciiLetterOrDigit(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || IsAsciiUpper(c); }
// A plain byte scan is enough: the second byte of a Shift-JIS character starts at 0x40, above the
// digits. It can fall among the ASCII letters, though, so letter tests on such text need
// Characters first.
bool ContainsDigit(const std::string& text) { return std::any_of(text.begin(), text.end(), IsAsciiDigit); }

// Shift-JIS characters of a text: a lead byte followed by a non-zero byte
// starts a two-byte character.
std::vector<std::string_view> Characters(const std::string& text) {
    std::vector<std::string_view> characters;
    for (std::size_t i = 0; i < text.size();) {
        // A lead byte at the very end, or before a zero byte, stands as a character of its own, so
        // the walk never reads past the text.
        const bool pair = IsShiftJisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() &&
                          text[i + 1] != '\0';
        const std::size_t length = pair ? 2 : 1;
        // The views point into text, which must outlive the returned list.
        characters.push_back(std::string_view(text).substr(i, length));
        i += length;
    }
    return characters;
}

bool IsSingle(std::string_view character, bool (*test)(char)) { return character.size() == 1 && test(character[0]); }

constexpr std::string_view kFullWidthSpace = "\x81\x40";

// The walk shared by the year and decimal tests.
bool IsNumberLikeText(const std::string& text, bool decimal) {
    const std::vector<std::string_view> characters = Characters(text);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const std::string_view c = characters[i];
        const bool inner = i > 0 && i + 1 < characters.size();
        if (IsSingle(c, IsAsciiDigit) || (c.size() == 1 && IsNarrowSpace(static_cast<unsigned char>(c[0]))))
            continue;
        if ((c == "-" || c == "/") && inner) continue;
        if (decimal && (c == "," || c == ".")) continue;
        if (c == kFullWidthSpace && i + 1 == characters.size()) continue;
        return false;
    }
    return true;
}

// Names left out of an initialiser are null, and the first null ends the list for ApplySetPOSSpan.
// Three names fill the array, so its loop also stops at the array's end.
struct SetPOSTemplates {
    std::uint8_t kind;
    const char* names[3];
};

// Looked up by the low byte of a setting's type. One kind may offer several templates: 2 gives two
// and 129 gives three. A kind that is not listed gives none.
constexpr SetPOSTemplates kSetPOSTemplates[] = {
    {1, {"N_SETPOS"}},
    {2, {"VI01_SETPOS", "VT01_SETPOS"}},
    {3, {"ADJ_SETPOS"}},
    {4, {"ADV_SETPOS"}},
    {5, {"AUX_SETPOS"}},
    {6, {"CONJ_SETPOS"}},
    {65, {"NP_SETPOS"}},
    {66, {"VP_SETPOS"}},
    {67, {"PP_SETPOS"}},
    {68, {"ADJP_SETPOS"}},
    {69, {"ADVP_SETPOS"}},
    {129, {"NP_SETPOS", "VP_SETPOS", "ADJP_SETPOS"}},
};

// Parsed once, even when several threads ask at the same time, and then shared by reference, so
// callers must not expect a copy of their own. Four records are parsed, and records 1 to 3 are
// kept.
const SemanticSlot (&InitialSequenceSemantics())[3] {
    static SemanticSlot slots[3];
    static std::once_flag once;
    std::call_once(once, [] {
        SemanticSlot records[4];
        ParseSemanticSlots(records, "N human product organization all");
        for (int i = 0; i < 3; ++i) slots[i] = records[i + 1];
    });
    return slots;
}

// Multiplied in a wider type and clamped, so that a large weight cannot wrap round to the opposite
// sign: 20000 times 3 gives 32767.
std::int16_t ScaledWeight(std::int16_t weight, int factor) {
    const long product = static_cast<long>(weight) * factor;
    return static_cast<std::int16_t>(std::clamp<long>(product, -32768, 32767));
}

}  // namespace

std::string FullWidthDigitText(const std::string& text) {
    // A text of 100 bytes or more is cut and marked with dots, and its digits stay narrow.
    if (text.size() >= 100) return text.substr(0, 100) + "...";
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (IsAsciiDigit(c)) {
            out += '\x82';
            // The Shift-JIS full-width digits run from 0x82 0x4F, so adding 0x1F to the ASCII
            // digit gives the second byte: '0' is 0x30 and becomes 0x4F, '9' is 0x39 and becomes
            // 0x58.
            out += static_cast<char>(c + 0x1F);
        } else if (c == '-') {
            out += "{-}";
        } else {
            out += c;
        }
    }
    return out;
}

// Needs digits on both sides of exactly one hyphen. Only the first hyphen is excused from the
// digit test, so 10-20 passes while 1-2-3 fails at the second one.
bool IsDigitsHyphenDigits(const std::string& text) {
    const std::size_t hyphen = text.find('-');
    if (hyphen == std::string::npos || hyphen == 0 || hyphen + 1 == text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != hyphen && !IsAsciiDigit(text[i])) return false;
    }
    return true;
}

// Tests the suffix against the character before it: 21st passes because 1 precedes st, while th is
// accepted after any digit. Commas may stay in the number, so 1,000th gives 1,000. The output
// digits are written only on success.
bool IsOrdinalNumber(const std::string& text, std::string& digits) {
    const std::vector<std::string_view> characters = Characters(text);
    if (characters.size() < 3) return false;
    const std::string_view before = characters[characters.size() - 3];
    const bool suffix = EndsWithNoCase(text, "th") || (EndsWithNoCase(text, "rd") && before == "3") ||
                        (EndsWithNoCase(text, "nd") && before == "2") || (EndsWithNoCase(text, "st") && before == "1");
    if (!suffix) return false;
    const std::string candidate = text.substr(0, text.size() - 2);
    if (!std::all_of(candidate.begin(), candidate.end(), [](char c) { return IsAsciiDigit(c) || c == ','; }))
        return false;
    digits = candidate;
    return true;
}

// The value is that of the leading digits, since strtol stops at the first other character:
// 1998-99 counts as 1998. A comma fails the walk, so 2,000 is no year. Both 1001 and 2200 are
// inside the range, and empty text fails it as 0.
bool IsYearNumber(const std::string& text) {
    if (!IsNumberLikeText(text, false)) return false;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value >= 1001 && value <= 2200;
}

bool IsDecimalNumberText(const std::string& text) { return IsNumberLikeText(text, true); }

// Takes capital and period in pairs, which leaves nothing or one character. U.S. is used up whole.
// U.S leaves the S, which is accepted only when the next word is the missing period. A single
// initial such as A. is too short.
bool IsInitialSequence(const std::string& text, bool periodFollows) {
    if (text.size() < 3) return false;
    std::size_t i = 0;
    while (text.size() - i >= 2) {
        if (!IsAsciiUpper(text[i]) || text[i + 1] != '.') return false;
        i += 2;
    }
    if (i == text.size()) return true;
    return IsAsciiUpper(text[i]) && periodFollows;
}

// Places every number reading that fits the word: 1998 gets both a year and a decimal one, 2,000
// only the decimal. False means that nothing was placed.
bool WordLookup::AddNumberReadings(const WordRecord& word, std::size_t index, Dictionary_EX& dictionary) {
    const std::string& text = word.text;
    const auto add = [&](const std::string& base, const char* name) {
        PlaceReading(AddSpecialTokenReading(dictionary, text, base, name), index);
    };
    // Returns at once, because the year and decimal tests accept an inner hyphen as well and would
    // add readings that treat the pair as one number.
    if (word.TokenType() == NumberSequence && IsDigitsHyphenDigits(text)) {
        add(FullWidthDigitText(text), "DECIHYPHENDECI");
        return true;
    }
    const bool hour = word.readingFlags & WordRecord::kHourNumber;
    const bool time = word.readingFlags & WordRecord::kTimeNumber;
    // An hour keeps its decimal reading as well: clock times are parsed from it.
    if (hour) add(FullWidthDigitText(text), "N_HOURNUM");
    if (time) add(FullWidthDigitText(text), "N_MINNUM");
    std::string digits;
    // The reading is based on the number without its suffix. Returning here leaves out the year
    // and decimal tests, but hour and minute readings already placed stay.
    if (IsOrdinalNumber(text, digits)) {
        add(FullWidthDigitText(digits), "N_ORDNUM");
        return true;
    }
    bool added = hour || time;
    if (IsYearNumber(text)) {
        add(FullWidthDigitText(text), "N_YEAR");
        added = true;
    }
    if (IsDecimalNumberText(text)) {
        add(FullWidthDigitText(text), "N_DECINUM");
        added = true;
    }
    return added;
}

bool WordLookup::AddInitialSequenceReading(const WordRecord& word, const WordRecord* next, std::size_t index,
                                           Dictionary_EX& dictionary) {
    // The period counts only when it touches the word. A space between them, or no next word,
    // means the last initial has no period of its own.
    const bool periodFollows = next && !word.spaceFollows && next->text == ".";
    if (!IsInitialSequence(word.text, periodFollows)) return false;
    const Paraphrase_EX paraphrase = AddSpecialTokenReading(dictionary, word.text, kUseSurfaceForm, "INITIALSEQUENCE");
    // The general slots from InitialSequenceSemantics are written onto this one paraphrase in the
    // temporary dictionary.
    paraphrase.EntryRep()->SetSemanticSlots(paraphrase.Id(), InitialSequenceSemantics());
    PlaceReading(paraphrase, index);
    return true;
}

bool WordLookup::AddInternetAddressReading(const WordRecord& word, std::size_t index, Dictionary_EX& dictionary) {
    // The token type assigned earlier decides, and the spelling is not examined again.
    if (word.TokenType() != InternetName) return false;
    PlaceReading(AddSpecialTokenReading(dictionary, word.text, kUseSurfaceForm, "N_INTERNET_ADDRESS"), index);
    return true;
}

bool WordLookup::AddPhoneNumberReading(const WordRecord& word, std::size_t index, Dictionary_EX& dictionary) {
    if (word.TokenType() != PhoneNumber) return false;
    // The base text has full-width digits and each hyphen in braces, so 12-34 becomes four wide
    // digits around {-}, unless the text is long enough to be cut.
    PlaceReading(AddSpecialTokenReading(dictionary, word.text, FullWidthDigitText(word.text), "N_PHONENUM"), index);
    return true;
}

// One digit anywhere is enough, as in x86. A plain number passes too, so this test does not tell
// numbers from identifiers.
bool WordLookup::AddIdentifierReading(const WordRecord& word, std::size_t index, Dictionary_EX& dictionary) {
    if (!ContainsDigit(word.text)) return false;
    PlaceIdentifierReading(word, index, dictionary);
    return true;
}

void WordLookup::PlaceIdentifierReading(const WordRecord& word, std::size_t index, Dictionary_EX& dictionary) {
    PlaceReading(AddSpecialTokenReading(dictionary, word.text, kUseSurfaceForm, "N_IDENTIFIER"), index);
}

// Gives words in capitals a reading that keeps their source text. Runs of three or more such words
// are passed over whole, while those standing alone or in pairs are handled one by one.
void WordLookup::AddAllCapsWordReadings(Dictionary_EX& tokenDictionary) {
    std::vector<WordRecord>& words = analysis_.words;
    const auto capitals = [&](std::size_t i) { return (words[i].wordFlags & WordRecord::kAllCapitals) != 0; };
    // One lower-case letter in any word is enough, so a capitalised word such as Open already
    // counts as lower-case text.
    const bool lowerCaseText = std::any_of(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(n_),
                                           [](const WordRecord& w) {
                                               // Pseudo-words standing for marks are not text.
                                               return w.text.compare(0, 3, "zxj") != 0 &&
                                                      std::any_of(w.text.begin(), w.text.end(), IsAsciiLower);
                                           });
    bool inRun = false;
    for (std::size_t i = 0; i < n_; ++i) {
        if (!capitals(i)) {
            inRun = false;
            continue;
        }
        if (inRun) continue;
        // Looking two words ahead is enough to find a run at its first word. The flag then carries
        // the skip to the run's end, where the look-ahead would fail for the last two words.
        if (i + 2 < n_ && capitals(i + 1) && capitals(i + 2)) {
            inRun = true;
            continue;
        }
        WordRecord& word = words[i];
        const std::u16string braced = analysis_.BracedSourceText(word.token, word.token);
        const Paraphrase_EX paraphrase =
            AddSpecialTokenReading(tokenDictionary, word.text, NarrowWordText(braced), "N_ALLCAPWORD");
        // Asked before the new reading is placed, so the check sees only what the word had up to
        // here.
        if (!CoversWord(i)) ReportUndefined(word);
        PlaceReading(paraphrase, i);
        word.wordFlags |= WordRecord::kAllCapitalsReading;
        // Amid lower-case text, a word in capitals known only in lower case (or not at
        // all) is a name or an acronym: it keeps only a noun reading written as it
        // stands, which may come before another noun. A line all in capitals keeps
        // the ordinary readings.
        if (!(word.wordFlags & WordRecord::kUpperCaseKeyMatched) && lowerCaseText) {
            SpanCell& cell = analysis_.Cell(i, i);
            // Starts below the highest index, so with three derivations it removes 1 and then 0
            // and keeps 2. Going downward leaves the indices still to be visited unchanged. The
            // cell must hold at least one derivation, or the unsigned count - 1 would wrap.
            for (std::size_t k = cell.count - 1; k-- > 0;) cell.RemoveDerivation(k);
            PlaceIdentifierReading(word, i, tokenDictionary);
        }
    }
}

// Empties the word's own cell, from the top index down so that removal does not shift those to
// come, and leaves the identifier reading as its one choice. Readings of longer spans over the
// word are not touched; callers that want them gone clear them separately.
void WordLookup::KeepAsWritten(std::size_t index, Dictionary_EX& tokenDictionary) {
    SpanCell& cell = analysis_.Cell(index, index);
    for (std::size_t k = cell.count; k-- > 0;) cell.RemoveDerivation(k);
    PlaceIdentifierReading(analysis_.words[index], index, tokenDictionary);
}

void WordLookup::KeepLetterLabels(Dictionary_EX& tokenDictionary) {
    std::vector<WordRecord>& words = analysis_.words;
    bool titleChecked = false;
    for (std::size_t i = 1; i < n_; ++i) {
        const std::string& text = words[i].text;
        const std::string& before = words[i - 1].text;
        if (text.size() != 1 || !IsAsciiUpper(text[0]) || text == "I") continue;
        // Host A opening a line: the word before is capitalised only because it comes first.
        const bool startsSentence = i == 1;
        if (before.empty() || !(IsAsciiLower(before[0]) || startsSentence) || before.compare(0, 3, "zxj") == 0) continue;
        // A title capitalises its words: its A is the article.
        if (!titleChecked && IsTitleCased()) return;
        titleChecked = true;
        KeepAsWritten(i, tokenDictionary);
    }
}

// Looks for a capitalised name, a word starting with a digit, and one lower-case word in brackets
// or quotes. In "Foo 12 (bar)" the words are Foo, 12, (, bar and ), so bar at index 3 is kept as
// written. The loop bounds leave room for the three words before and the one after.
void WordLookup::KeepCodeNames(Dictionary_EX& tokenDictionary) {
    const std::vector<WordRecord>& words = analysis_.words;
    const auto opens = [](const std::string& text) { return text == "(" || text == "zxjOPENQ"; };
    const auto closes = [](const std::string& text) { return text == ")" || text == "zxjCLOSEQ"; };
    for (std::size_t i = 3; i + 1 < n_; ++i) {
        const std::string& text = words[i].text;
        if (text.empty() || !std::all_of(text.begin(), text.end(), IsAsciiLower)) continue;
        if (!opens(words[i - 1].text) || !closes(words[i + 1].text)) continue;
        const std::string& version = words[i - 2].text;
        const std::string& name = words[i - 3].text;
        if (version.empty() || !IsAsciiDigit(version[0]) || name.empty() || !IsAsciiUpper(name[0])) continue;
        KeepAsWritten(i, tokenDictionary);
    }
}

// A lower-case word followed by an option is taken for a command and kept as written, and then the
// command and its options together get one reading. Options begin with a hyphen and a letter or a
// second hyphen, so -l and --all qualify but -5 does not.
void WordLookup::KeepCommandNames(Dictionary_EX& tokenDictionary) {
    static const std::set<std::string> kRunVerbs = {"run", "Run", "use", "Use", "type", "Type", "try", "Try",
                                                    "call", "Call", "invoke", "Invoke", "execute", "Execute",
                                                    "enter", "Enter", "start", "Start", "launch", "Launch"};
    static const std::set<std::string> kFunctionWords = {"PREP", "CONJ", "ART", "DET", "PRN", "AUX", "BE", "HAVE"};
    const std::vector<WordRecord>& words = analysis_.words;
    const auto isOption = [](const std::string& text) {
        return text.size() >= 2 && text[0] == '-' && (IsAsciiLower(text[1]) || IsAsciiUpper(text[1]) || text[1] == '-');
    };
    for (std::size_t i = 0; i + 1 < n_; ++i) {
        const std::string& text = words[i].text;
        if (text.size() < 2 || !IsAsciiLower(text[0]) || !isOption(words[i + 1].text)) continue;
        if (!std::all_of(text.begin(), text.end(), [](char c) { return IsAsciiLower(c) || IsAsciiDigit(c); })) continue;
        // you can pass -v, with -x: a word that is also a verb or a function word is a command
        // only where a command stands (opening the line, or after run, use, type ...)
        const bool commandPlace = i == 0 || kRunVerbs.count(words[i - 1].text) > 0;
        bool otherUse = false;
        // Any reading whose part-of-speech name begins with V counts as a verb, and one such
        // reading is enough to make the word ambiguous. Codes without a name are passed over.
        for (const Derivation& derivation : analysis_.cells[CellIndex(0, i)]) {
            const char* name = POSName(ReadingOf(derivation).POSCode());
            if (name != nullptr && (name[0] == 'V' || kFunctionWords.count(name))) otherUse = true;
        }
        if (otherUse && !commandPlace) continue;
        KeepAsWritten(i, tokenDictionary);
        // bc -l, ls -l -a: the command and its options are one name (bc -l を使う)
        std::size_t last = i + 1;
        while (last + 1 < n_ && isOption(words[last + 1].text)) ++last;
        // Done before the joint reading is added, so that reading is not among the ones cleared.
        ClearRelatedSpans(i, last, true, true, true);
        const std::string whole = NarrowWordText(analysis_.BracedSourceText(words[i].token, words[last].token));
        const Paraphrase_EX paraphrase = AddSpecialTokenReading(tokenDictionary, "(command)", whole, "N_IDENTIFIER");
        // The length is given as the number of words after the first: for ls -l -a, i is 0 and
        // last is 2, so 2 is passed.
        AddLexicalReading(paraphrase.FinePOSOfParaphrase(), i, last - i, true);
        // The loop's own increment then moves past the last option, so no word of this command is
        // examined again.
        i = last;
    }
}

// Joins a modifier key and the keys added to it into one name in the source spelling, and takes
// precedence over readings of the words inside it.
void WordLookup::KeepKeyCombinations(Dictionary_EX& tokenDictionary) {
    static const std::set<std::string> kModifiers = {"Ctrl", "CTRL", "Control", "Alt", "ALT", "Shift", "SHIFT",
                                                     "Cmd", "Command", "Super", "Meta", "Option", "Fn", "Win"};
    const std::vector<WordRecord>& words = analysis_.words;
    for (std::size_t first = 0; first + 2 < n_; ++first) {
        if (!kModifiers.count(words[first].text) || words[first + 1].text != "+") continue;
        std::size_t last = first + 2;
        // Each step takes a plus sign and the key after it. For Ctrl + Alt + Del, last goes from 2
        // to 4. A plus sign with no key behind it is left outside the combination.
        while (last + 2 < n_ && words[last + 1].text == "+" && !words[last + 2].text.empty() &&
               IsAsciiLetterOrDigit(words[last + 2].text[0]))
            last += 2;
        if (words[last].text.empty() || !IsAsciiLetterOrDigit(words[last].text[0])) continue;
        ClearRelatedSpans(first, last, true, true, true);
        const std::string text = NarrowWordText(analysis_.BracedSourceText(words[first].token, words[last].token));
        const Paraphrase_EX paraphrase = AddSpecialTokenReading(tokenDictionary, "(keys)", text, "N_IDENTIFIER");
        AddLexicalReading(paraphrase.FinePOSOfParaphrase(), first, last - first, true);
        // Continues after the combination, so that the Alt of Ctrl + Alt + Del does not start a
        // second one.
        first = last;
    }
}

// Keeps the capitalised word after a verb such as click or press as written, so that Next in
// "Click Next to continue." is not translated as an ordinary word.
void WordLookup::KeepControlLabels(Dictionary_EX& tokenDictionary) {
    // Buttons and keys only: a menu item one chooses or selects has its words translated.
    static const std::set<std::string> kControlVerbs = {"click", "Click", "press", "Press", "tap", "Tap", "hit", "Hit"};
    const std::vector<WordRecord>& words = analysis_.words;
    bool titleChecked = false;
    for (std::size_t i = 1; i < n_; ++i) {
        const std::string& text = words[i].text;
        if (!kControlVerbs.count(words[i - 1].text) || text.size() < 2 || !IsAsciiUpper(text[0])) continue;
        // A capital inside a word or a key combination is handled on its own.
        if (!std::all_of(text.begin() + 1, text.end(), IsAsciiLower)) continue;
        if (i + 1 < n_ && words[i + 1].text == "+") continue;
        // Save As, Find and Replace: a label of several capitalised words keeps its own readings.
        if (i + 1 < n_ && !words[i + 1].text.empty() && IsAsciiUpper(words[i + 1].text[0])) continue;
        // A title capitalises every word: there the capital says nothing.
        if (!titleChecked && IsInstructionTitleCased(i)) return;
        titleChecked = true;
        // Next to, Save as: no phrase runs across the label either.
        ClearRelatedSpans(i, i, true, true, false);
        KeepAsWritten(i, tokenDictionary);
    }
}

// In "Click Next to continue." the others are to and continue, none capitalised, so 0 is below 2
// and it is an instruction. In "Press Release Archive" the one other word is capitalised, and 2
// against 1 makes a title. Half of the others in capitals is already enough.
bool WordLookup::IsInstructionTitleCased(std::size_t label) const {
    // The first word and the label are capitalised either way; the others tell a title
    // (Press Release Archive) from an instruction (Click Next to continue.). With no others
    // only a full stop makes the two words an instruction.
    const std::vector<WordRecord>& words = analysis_.words;
    std::size_t others = 0, capitalised = 0;
    bool fullStop = false;
    for (std::size_t i = 1; i < n_; ++i) {
        const std::string& text = words[i].text;
        if (text == "." || text == "zxjPRDor0") fullStop = true;
        // Single letters and words that start with something other than a letter say nothing about
        // the line's style and are not counted.
        if (i == label || text.size() < 2 || !std::isalpha(static_cast<unsigned char>(text[0]))) continue;
        if (text.compare(0, 3, "zxj") == 0) continue;
        ++others;
        if (IsAsciiUpper(text[0])) ++capitalised;
    }
    return others == 0 ? !fullStop : capitalised * 2 >= others;
}

// Turns the hyphen marks on the words into word groups, which AddWordGroupReadings later gives
// readings. A new start replaces one that is still open, and an end without a start is ignored.
void WordLookup::FindHyphenGroups() {
    const std::vector<WordRecord>& words = analysis_.words;
    std::optional<std::size_t> open;
    std::size_t digits = 0;
    for (std::size_t i = 0; i < n_; ++i) {
        const WordRecord& word = words[i];
        if (word.hyphenCompoundStarts) {
            open = i;
            digits = 0;
        }
        if (open) digits += static_cast<std::size_t>(std::count_if(word.text.begin(), word.text.end(), IsAsciiDigit));
        if (!word.hyphenCompoundEnds || !open) continue;
        const WordRecord& opening = words[*open];
        if (!opening.text.empty() && !word.text.empty() && IsAsciiLetterOrDigit(opening.text[0]) &&
            IsAsciiLetterOrDigit(word.text[0])) {
            WordGroup group;
            // Two digits anywhere make the group numeric, so 10-year is. With one digit it must
            // open the group and the last word must be shorter than three bytes: 5-a is numeric,
            // 3-door is not.
            const bool numeric = digits > 1 || (IsAsciiDigit(opening.text[0]) && word.text.size() < 3);
            group.kind = numeric ? WordGroup::kNumericHyphenGroup : WordGroup::kHyphenGroup;
            group.text = NarrowWordText(analysis_.BracedSourceText(opening.token, word.token));
            group.first = static_cast<std::uint16_t>(*open);
            group.last = static_cast<std::uint16_t>(i);
            analysis_.wordGroups.push_back(std::move(group));
        }
        // Closed even when the ends did not qualify, so a later end mark cannot reach back to this
        // start.
        open.reset();
    }
}

// Gives each group a reading over its whole span and, where the group is to be read as one unit,
// clears competing readings. Groups whose bounds do not fit the sentence are skipped.
void WordLookup::AddWordGroupReadings(Dictionary_EX& specialTokenDictionary) {
    std::vector<std::uint16_t> begins(n_, 0);
    std::vector<std::uint16_t> ends(n_, 0);
    // New readings are placed while the group list is walked; copy it first.
    const std::vector<WordGroup> groups = analysis_.wordGroups;
    for (const WordGroup& group : groups) {
        if (group.last >= n_ || group.first > group.last) continue;
        const int words = group.last - group.first + 1;
        if (group.kind == WordGroup::kHyphenGroup || group.kind == WordGroup::kNumericHyphenGroup) {
            // Counted before any of the exits below, so MarkHyphenGroupGaps also sees the groups
            // that get no template reading here.
            ++begins[group.first];
            ++ends[group.last];
            // D-Bus, X-Window amid lower-case text: each word of it capitalised makes the
            // compound a name, kept as written (not 可-歩, nor a Roman numeral and a noun).
            if (group.kind == WordGroup::kHyphenGroup && IsCapitalisedCompound(group) &&
                IsLowerCaseAround(group.first, group.last)) {
                ClearRelatedSpans(group.first, group.last, true, true, true);
                const Paraphrase_EX paraphrase =
                    AddSpecialTokenReading(specialTokenDictionary, "(hyphenseq)", group.text, "N_IDENTIFIER");
                AddLexicalReading(paraphrase.FinePOSOfParaphrase(), group.first, group.last - group.first, true);
                continue;
            }
            // A span that already has a reading needs no made-up ones.
            if (analysis_.Cell(group.first, group.last).count) continue;
            const bool oneWord = group.kind == WordGroup::kHyphenGroup && IsOneWordCompound(group);
            static const char* const kHyphenTemplates[] = {"N_HYPHEN", "VI01_HYPHEN", "VT01_HYPHEN", "ADJ_HYPHEN",
                                                           "ADV_HYPHEN"};
            // A numeric group gets the noun template alone, since only the first name is used.
            // Other groups may also act as verb, adjective or adverb.
            const std::size_t count = group.kind == WordGroup::kHyphenGroup ? 5 : 1;
            for (std::size_t t = 0; t < count; ++t) {
                const Paraphrase_EX paraphrase =
                    AddSpecialTokenReading(specialTokenDictionary, "(hyphenseq)", group.text, kHyphenTemplates[t]);
                const FinePOS_EX finePOS = paraphrase.FinePOSOfParaphrase();
                // The weight grows with the group's length, so a template weight of 100 becomes
                // 300 over three words. Capital sequences below use one less, which gives 200 for
                // the same length.
                finePOS.EntryRep()->SetFinePOSWeight(finePOS.Id(), ScaledWeight(finePOS.FinePOSWeight(), words));
                AddLexicalReading(finePOS, group.first, group.last - group.first, false);
            }
            if (oneWord) ClearRelatedSpans(group.first, group.last, false, true, true);
        } else if (group.kind == WordGroup::kCapitalSequence) {
            const Paraphrase_EX paraphrase =
                AddSpecialTokenReading(specialTokenDictionary, "(capseq)", "", "N_CAPSEQ");
            const FinePOS_EX finePOS = paraphrase.FinePOSOfParaphrase();
            finePOS.EntryRep()->SetFinePOSWeight(finePOS.Id(), ScaledWeight(finePOS.FinePOSWeight(), words - 1));
            AddLexicalReading(finePOS, group.first, group.last - group.first, true);
            // A run of capitalised words that the dictionaries know at most as
            // names is one name (Linus Torvalds, Terry Pratchett), never
            // nouns to split.
            bool allNames = true;
            for (std::size_t w = group.first; w <= group.last && allNames; ++w) {
                const WordRecord& word = analysis_.words[w];
                allNames = !(word.wordFlags & WordRecord::kLowerCaseKeyMatched) && !word.text.empty() &&
                           word.text[0] >= 'A' && word.text[0] <= 'Z';
            }
            // "open the Report Bug Tracker page": in lower-case running text,
            // dictionary words given capitals are one label, kept as written.
            bool commonWordsAsName = IsLowerCaseAround(group.first, group.last);
            std::size_t commonWords = 0;
            for (std::size_t w = group.first; w <= group.last && commonWordsAsName; ++w) {
                const WordRecord& word = analysis_.words[w];
                commonWordsAsName = (word.wordFlags & WordRecord::kCapitalAmidLowerCase) != 0;
                if (word.wordFlags & WordRecord::kLowerCaseKeyMatched) ++commonWords;
            }
            // One ordinary word among the capitals is not enough: at least two must be known in
            // lower case before the run is treated as a label.
            commonWordsAsName = commonWordsAsName && commonWords >= 2;
            const bool company = IsCompanySuffix(analysis_.words[group.last].text);
            if (allNames || commonWordsAsName || company) ClearRelatedSpans(group.first, group.last, false, true, true);
        }
    }
    // Runs after every group has been handled, because it measures the longest spans that have
    // readings by then.
    MarkHyphenGroupGaps(begins, ends);
}

// Counts how the words outside the span begin, leaving out the sentence's first word, single
// characters, words all in capitals and the zxj pseudo-words. A tie gives false, and so does a
// sentence with no other words to count.
bool WordLookup::IsLowerCaseAround(std::size_t first, std::size_t last) const {
    // A title capitalises most of its words; running text only its names.
    std::size_t lower = 0, capitalised = 0;
    for (std::size_t w = 1; w < n_; ++w) {
        const WordRecord& word = analysis_.words[w];
        if ((w >= first && w <= last) || word.text.size() < 2 || (word.wordFlags & WordRecord::kAllCapitals) ||
            word.text.compare(0, 3, "zxj") == 0)
            continue;
        if (IsAsciiLower(word.text[0])) ++lower;
        else if (IsAsciiUpper(word.text[0])) ++capitalised;
    }
    return lower > capitalised;
}

// Every part must begin with a capital, and some part must contain a lower-case letter. D-Bus
// passes through the "us", while CD-ROM fails because it has none.
bool WordLookup::IsCapitalisedCompound(const WordGroup& group) const {
    bool lower = false;
    for (std::size_t w = group.first; w <= group.last; ++w) {
        const std::string& text = analysis_.words[w].text;
        if (text == "-") continue;
        if (text.empty() || !IsAsciiUpper(text[0])) return false;
        lower = lower || std::any_of(text.begin(), text.end(), IsAsciiLower);
    }
    return lower;
}

bool WordLookup::IsOneWordCompound(const WordGroup& group) const {
    // five-year-old, one-way: a number word first keeps its words separate, which say an age or
    // a measure; so does a phrase the dictionaries know inside the compound.
    const SpanCell& first = analysis_.Cell(group.first, group.first);
    const std::string& firstText = analysis_.words[group.first].text;
    if (std::all_of(firstText.begin(), firstText.end(), IsAsciiDigit)) return false;
    for (const Derivation& derivation : first) {
        const char* name = POSName(ReadingOf(derivation).POSCode());
        if (name && (std::strncmp(name, "NUMBER", 6) == 0 || std::strcmp(name, "DECINUMBER") == 0)) return false;
    }
    // Tries each shorter span of two or more words inside the group. The full span is left out,
    // and single words are not tried, since having readings of their own does not make them a
    // phrase.
    for (std::size_t f = group.first; f < group.last; ++f) {
        for (std::size_t e = f + 1; e <= group.last; ++e) {
            if ((f != group.first || e != group.last) && analysis_.Cell(f, e).count) return false;
        }
    }
    return true;
}

// Tries the earliest start first, so the first cell with a reading is the longest span. The value
// n_ is no valid index and means that there is none.
std::size_t WordLookup::LongestSpanEndingAt(std::size_t last) const {
    for (std::size_t first = 0; first <= last; ++first) {
        if (analysis_.Cell(first, last).count) return first;
    }
    return n_;
}

std::size_t WordLookup::LongestSpanBeginningAt(std::size_t first) const {
    // The test comes before the decrement, so last runs from n_ - 1 down to first itself and the
    // unsigned index does not wrap.
    for (std::size_t last = n_; last-- > first;) {
        if (analysis_.Cell(first, last).count) return last;
    }
    return n_;
}

// Around each hyphen group this flags the cells that reach further than any reading does. With
// seven words, a group from 2 to 4, and longest readings 1 to 2 and 4 to 5, s is 1 and f is 5, so
// cells (0,2) and (4,6) are flagged and the walk resumes at 6.
void WordLookup::MarkHyphenGroupGaps(const std::vector<std::uint16_t>& begins, const std::vector<std::uint16_t>& ends) {
    // Signed and below zero, so that a first group whose span starts at word 0 does not count as
    // overlapping.
    long previousEnd = -1;
    std::size_t b = 0;
    while (b < n_) {
        if (!begins[b]) {
            ++b;
            continue;
        }
        std::size_t c = b + 1;
        while (c < n_ && !ends[c]) ++c;
        if (c >= n_) return;
        const std::size_t s = LongestSpanEndingAt(b);
        if (s == n_) {
            b = c + 1;
            continue;
        }
        // A span that reaches back into the previous group's stretch ends the marking. Flags set
        // so far stay, and later groups get none.
        if (static_cast<long>(s) <= previousEnd) return;
        const std::size_t f = LongestSpanBeginningAt(c);
        if (f == n_) {
            b = c + 1;
            continue;
        }
        for (std::size_t k = c + 1; k <= f && k < n_; ++k) {
            // Another group starting within the reading that runs on from this one also ends the
            // marking, before this group's cells are flagged.
            if (begins[k]) return;
        }
        for (std::size_t first = 0; first < s; ++first) analysis_.Cell(first, b).flags2 |= SpanCell::kHyphenGroupGap;
        for (std::size_t last = f + 1; last < n_; ++last) analysis_.Cell(c, last).flags2 |= SpanCell::kHyphenGroupGap;
        previousEnd = static_cast<long>(f);
        b = f + 1;
    }
}

// Fixes a span to the part of speech the user set: its cell becomes an island, competing readings
// are cleared, and template readings are put aside for it. A span outside the sentence is ignored.
void WordLookup::ApplySetPOSSpan(Dictionary_EX& dictionary, std::size_t first, std::size_t last, std::uint16_t type) {
    if (last >= n_ || first > last) return;
    SpanCell& cell = analysis_.Cell(first, last);
    cell.flags |= SpanCell::kIsland;
    cell.setPOSType = type;
    ClearRelatedSpans(first, last, true, true, false);
    // The full type is kept on the cell, but its low byte alone picks the templates: 0x0102 is
    // kind 2 and gives the two verb ones.
    const std::uint8_t kind = static_cast<std::uint8_t>(type & 0xFF);
    for (const SetPOSTemplates& entry : kSetPOSTemplates) {
        if (entry.kind != kind) continue;
        for (const char* name : entry.names) {
            if (!name) break;
            const Paraphrase_EX paraphrase = AddSpecialTokenReading(dictionary, "SETPOS_DEF", "", name);
            // Stored in the cell's separate fallback list, not added to its derivations.
            analysis_.Cell(first, last).setPOSFallbackReadings.push_back(paraphrase.FinePOSOfParaphrase());
        }
    }
}

}  // namespace mv
