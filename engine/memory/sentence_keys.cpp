/*
 * Brings sentences into the form in which archive look-ups compare them, and adapts a stored
 * translation to a query that differs from the stored sentence in numbers, times, months or
 * weekdays. For the latter NumberAwareMatch lets MatchWithNumbers walk query and key side by side;
 * the matchers it calls put pairs of old and new text into a ReplacementList, and
 * RewriteTranslation applies these through ReplaceAt. Text is walked from the front by character,
 * so that the second byte of a Shift-JIS character is not mistaken for an ASCII one.
 */
#include "engine/memory/sentence_keys.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/generation/text/sjis_text.h"

namespace mv {

namespace {

// SplitWords parts words at these and TrimSentence strips them from the ends. The colon is not
// among them, so 10:30 stays one word.
constexpr std::string_view kPunctuation = ".,?\"'?<>{}()*&#`|[]\\/$@~-_=+^%";
constexpr std::string_view kFullWidthSpace = "\x81\x40";
constexpr std::string_view kFullWidthPercent = "\x81\x93";
constexpr std::string_view kFullWidthColon = "\x81\x46";
constexpr std::string_view kMinuteSuffix = "\x95\xAA";  // 分
constexpr std::string_view kHourSuffix = "\x8E\x9E";    // 時
constexpr std::string_view kMonthSuffix = "\x8C\x8E";   // 月

bool IsAsciiSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsPunctuation(char c) { return c != '\0' && kPunctuation.find(c) != std::string_view::npos; }

// Length of the character at pos; 0 at the end or a NUL.
std::size_t CharAt(std::string_view text, std::size_t pos) {
    // Zero ends the loops that walk by character, so a NUL cuts the text off for them.
    if (pos >= text.size() || text[pos] == '\0') return 0;
    return SjisCharLength(text, pos);
}

// Length of the blank at pos, 0 when there is none.
std::size_t BlankAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    if (IsFullWidthSpaceAt(text, pos)) return 2;
    return IsAsciiSpace(static_cast<unsigned char>(text[pos])) ? 1 : 0;
}

bool IsFullWidthDigitAt(std::string_view text, std::size_t pos) {
    return pos + 1 < text.size() && static_cast<unsigned char>(text[pos]) == 0x82 &&
           static_cast<unsigned char>(text[pos + 1]) >= 0x4F && static_cast<unsigned char>(text[pos + 1]) <= 0x58;
}

void AppendFullWidthDigit(std::string& out, char digit) {
    // The digits 0 to 9 have the trail bytes 0x4F to 0x58, so '3' becomes 0x82 0x52.
    out += '\x82';
    out += static_cast<char>(0x4F + (digit - '0'));
}

bool StartsWith(std::string_view text, std::size_t pos, std::string_view prefix) {
    // An empty prefix is refused, so ReplaceAt cannot take an entry that consumes nothing.
    return !prefix.empty() && pos <= text.size() && text.substr(pos, prefix.size()) == prefix;
}

// Appends the pair when both texts are non-empty; false when either is too
// long for an entry.
bool AddPair(ReplacementList& list, std::string from, std::string to) {
    if (from.size() > kMaxReplacementText || to.size() > kMaxReplacementText) return false;
    if (!from.empty() && !to.empty()) list.push_back({std::move(from), std::move(to)});
    return true;
}

// Callers collect pairs in found and move them over only when all fit, so a failed match leaves
// list unchanged. The result is true so that a matcher can end with this call.
bool AppendAll(ReplacementList& list, ReplacementList& found) {
    list.insert(list.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

// The candidate word at p: the characters that satisfy the test, ending at
// a blank or the end; empty when it ends otherwise.
template <typename Test>
std::string_view CandidateWord(std::string_view key, std::size_t p, Test test) {
    std::size_t end = p;
    while (end < key.size() && test(key[end])) ++end;
    // A stray character makes the word unusable: 12.5 before a blank is taken whole, 12KG gives
    // nothing.
    if (end < key.size() && key[end] != ' ') return {};
    return key.substr(p, end - p);
}

bool IsNumberChar(char c) {
    return IsDigit(c) || c == '$' || c == '%' || c == '\'' || c == ',' || c == '-' || c == '.' || c == '/';
}
bool IsTimeChar(char c) { return IsDigit(c) || c == ':'; }

// Number forms: '$' dropped, a final ',' or '.' dropped, digits and '%' in
// full width when asked.
std::string NumberForm(std::string_view word, bool fullWidth) {
    // For $1,200. the $ and the final period go and 1,200 is left; the inner comma stays
    // single-byte even in full width. A lone $ gives an empty text.
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (c == '$') continue;
        if ((c == ',' || c == '.') && i + 1 == word.size()) continue;
        if (fullWidth && IsDigit(c)) {
            AppendFullWidthDigit(out, c);
        } else if (fullWidth && c == '%') {
            out += kFullWidthPercent;
        } else {
            out += c;
        }
    }
    return out;
}

std::string TimeForm(std::string_view word, bool fullDigits, bool fullColons) {
    std::string out;
    for (char c : word) {
        if (IsDigit(c) && fullDigits) {
            AppendFullWidthDigit(out, c);
        } else if (c == ':' && fullColons) {
            out += kFullWidthColon;
        } else {
            out += c;
        }
    }
    return out;
}

std::string_view TimeSuffix(std::string_view word) {
    // 10:30 gets the minute suffix, a bare 10 the hour suffix.
    return word.find(':') != std::string_view::npos ? kMinuteSuffix : kHourSuffix;
}

// upper is compared with upper-case keys, mixed is sought in translations, and number is what
// MonthJapanese writes out.
struct MonthEntry {
    std::string_view upper;
    std::string_view mixed;
    int number;
};

// FindByPrefix returns the first entry that fits. The period belongs to the short forms, so SEP.
// and SEPT. cannot be confused.
constexpr std::array<MonthEntry, 24> kMonths{{
    {"JANUARY", "January", 1},   {"FEBRUARY", "February", 2}, {"MARCH", "March", 3},
    {"APRIL", "April", 4},       {"MAY", "May", 5},           {"JUNE", "June", 6},
    {"JULY", "July", 7},         {"AUGUST", "August", 8},     {"SEPTEMBER", "September", 9},
    {"OCTOBER", "October", 10},  {"NOVEMBER", "November", 11}, {"DECEMBER", "December", 12},
    {"JAN.", "Jan.", 1},         {"FEB.", "Feb.", 2},         {"MAR.", "Mar.", 3},
    {"APR.", "Apr.", 4},         {"JUN.", "Jun.", 6},         {"JUL.", "Jul.", 7},
    {"AUG.", "Aug.", 8},         {"SEP.", "Sep.", 9},         {"SEPT.", "Sept.", 9},
    {"OCT.", "Oct.", 10},        {"NOV.", "Nov.", 11},        {"DEC.", "Dec.", 12},
}};

struct WeekdayEntry {
    std::string_view upper;
    std::string_view mixed;
    std::string_view japanese;
};

constexpr std::string_view kMonday = "\x8C\x8E\x97\x6A\x93\xFA";
constexpr std::string_view kTuesday = "\x89\xCE\x97\x6A\x93\xFA";
constexpr std::string_view kWednesday = "\x90\x85\x97\x6A\x93\xFA";
constexpr std::string_view kThursday = "\x96\xD8\x97\x6A\x93\xFA";
constexpr std::string_view kFriday = "\x8B\xE0\x97\x6A\x93\xFA";
constexpr std::string_view kSaturday = "\x93\x79\x97\x6A\x93\xFA";
constexpr std::string_view kSunday = "\x93\xFA\x97\x6A\x93\xFA";

// Short and full names share the Japanese text, so a query with MON. can adapt a record with
// TUESDAY.
constexpr std::array<WeekdayEntry, 14> kWeekdays{{
    {"MONDAY", "Monday", kMonday},       {"TUESDAY", "Tuesday", kTuesday}, {"WEDNESDAY", "Wednesday", kWednesday},
    {"THURSDAY", "Thursday", kThursday}, {"FRIDAY", "Friday", kFriday},    {"SATURDAY", "Saturday", kSaturday},
    {"SUNDAY", "Sunday", kSunday},       {"MON.", "Mon.", kMonday},        {"TUES.", "Tues.", kTuesday},
    {"WED.", "Wed.", kWednesday},        {"THUR.", "Thur.", kThursday},    {"FRI.", "Fri.", kFriday},
    {"SAT.", "Sat.", kSaturday},         {"SUN.", "Sun.", kSunday},
}};

std::string MonthJapanese(int number, bool fullWidth) {
    std::string digits = std::to_string(number);
    std::string out;
    for (char c : digits) {
        if (fullWidth) AppendFullWidthDigit(out, c);
        else out += c;
    }
    out += kMonthSuffix;
    return out;
}

template <typename Table>
const typename Table::value_type* FindByPrefix(const Table& table, std::string_view text) {
    // Only the beginning has to agree, so a token with a comma behind the name is still
    // recognised.
    for (const auto& entry : table)
        if (text.substr(0, entry.upper.size()) == entry.upper) return &entry;
    return nullptr;
}

// A name that a translation may hold at pos (a weekday or a month).
bool NameBeginsAt(std::string_view text, std::size_t pos) {
    // Japanese month names need no test here, as they begin with a digit and RewriteTranslation
    // stops at digits anyway.
    for (const WeekdayEntry& entry : kWeekdays)
        if (StartsWith(text, pos, entry.mixed) || StartsWith(text, pos, entry.japanese)) return true;
    for (const MonthEntry& entry : kMonths)
        if (StartsWith(text, pos, entry.mixed)) return true;
    return false;
}

}  // namespace

bool IsFullWidthSpaceAt(std::string_view text, std::size_t pos) {
    return pos + 1 < text.size() && text.substr(pos, 2) == kFullWidthSpace;
}

// Rebuilds the text with each run of blanks as one space and none at either end. With upper set, a
// and b with blanks before, between and after them become A B, and both dropped flags are true.
// Whatever follows a NUL is lost.
NormalizeResult NormalizeArchiveKey(std::string& text, bool upper) {
    NormalizeResult result;
    std::string out;
    out.reserve(text.size());
    bool lastBlank = false;
    std::size_t pos = 0;
    while (const std::size_t length = CharAt(text, pos)) {
        if (const std::size_t blank = BlankAt(text, pos)) {
            if (out.empty()) {
                result.droppedLeading = true;
            } else if (!lastBlank) {
                out += ' ';
                lastBlank = true;
            }
            pos += blank;
            continue;
        }
        lastBlank = false;
        // Two-byte characters are copied whole, since a trail byte can have the value of a
        // lower-case letter.
        if (length == 2) out.append(text, pos, 2);
        else out += upper ? Upper(text[pos]) : text[pos];
        pos += length;
    }
    if (lastBlank) {
        out.pop_back();
        result.droppedTrailing = true;
    }
    text = std::move(out);
    return result;
}

std::string SearchKeyOf(std::string_view text) {
    std::string key(text);
    NormalizeArchiveKey(key, true);
    return key;
}

// Unlike NormalizeArchiveKey it keeps blanks inside the text as they are. A text of blanks only
// becomes empty, because end never leaves begin.
void TrimBlanks(std::string& text) {
    std::size_t begin = 0;
    while (const std::size_t blank = BlankAt(text, begin)) begin += blank;
    // The end of the last non-blank character, found walking forward so that
    // a trail byte is never taken for a blank.
    std::size_t end = begin;
    for (std::size_t pos = begin; const std::size_t length = CharAt(text, pos); pos += length)
        if (!BlankAt(text, pos)) end = pos + length;
    text = text.substr(begin, end - begin);
}

// Works on a copy, so that a refused record stays unchanged. The key keeps its case; a record
// needs a key and at least one of the three translations to pass.
bool PrepareRecord(TBERecord& record) {
    std::string key = record.key;
    NormalizeArchiveKey(key, false);
    if (key.empty()) return false;
    TBERecord prepared = record;
    prepared.key = std::move(key);
    TrimBlanks(prepared.dearu);
    TrimBlanks(prepared.desu);
    TrimBlanks(prepared.da);
    if (prepared.dearu.empty() && prepared.desu.empty() && prepared.da.empty()) return false;
    record = std::move(prepared);
    return true;
}

// Blanks out punctuation at both ends and counts the bytes in lead and trail, leaving out blanks
// that lie outside the punctuation. There are two outcomes: with punctuation in front, (Hello)
// becomes HELLO, normalized and in upper case; without it, Hello? becomes "Hello", put in quotes
// with its case kept.
void TrimSentence(std::string& text, std::size_t& lead, std::size_t& trail) {
    lead = 0;
    trail = 0;
    if (text.empty()) return;
    text = text.substr(0, std::strlen(text.c_str()));
    std::size_t pos = 0;
    while (const std::size_t blank = BlankAt(text, pos)) pos += blank;
    bool trimmedFront = false;
    if (pos < text.size() && IsPunctuation(text[pos])) {
        trimmedFront = true;
        while (pos < text.size() && (IsPunctuation(text[pos]) || BlankAt(text, pos))) {
            if (IsPunctuation(text[pos])) {
                text[pos++] = ' ';
                ++lead;
            } else {
                const std::size_t blank = BlankAt(text, pos);
                lead += blank;
                pos += blank;
            }
        }
    }
    const std::size_t first = pos;
    std::vector<std::size_t> starts;
    for (std::size_t at = first; const std::size_t length = CharAt(text, at); at += length) starts.push_back(at);
    // k indexes the last kept character.
    std::ptrdiff_t k = static_cast<std::ptrdiff_t>(starts.size()) - 1;
    while (k >= 0 && BlankAt(text, starts[k])) --k;
    if (k > 0) {
        while (k > 0 && IsPunctuation(text[starts[k]])) {
            // A period right after a word is kept: Hello.? loses the question mark only, whereas
            // in Hello?. both marks go.
            if (text[starts[k]] == '.' && !IsPunctuation(text[starts[k - 1]])) break;
            text[starts[k]] = ' ';
            ++trail;
            --k;
            while (k > 0 && BlankAt(text, starts[k])) {
                trail += BlankAt(text, starts[k]);
                --k;
            }
        }
    }
    if (trimmedFront) {
        NormalizeArchiveKey(text, true);
        return;
    }
    // Nothing but blanks: the text is not put in quotes.
    if (k < 0) return;
    const std::size_t end = starts[k] + CharAt(text, starts[k]);
    text = "\"" + text.substr(first, end - first) + "\"";
}

std::vector<std::size_t> SplitWords(std::string& text) {
    std::vector<std::size_t> words;
    bool open = false;
    // A separator becomes the NUL that ends the word before it, and the first character after one
    // opens a new word. DON'T GO gives the offsets 0, 4 and 6. The length is taken before the byte
    // is overwritten, so the new NUL does not stop the loop.
    for (std::size_t pos = 0; const std::size_t length = CharAt(text, pos); pos += length) {
        if (length == 1 && (text[pos] == ' ' || IsPunctuation(text[pos]))) {
            text[pos] = '\0';
            open = false;
        } else if (!open) {
            words.push_back(pos);
            open = true;
        }
    }
    return words;
}

bool MatchNumber(std::string_view token, std::string_view key, std::size_t p, ReplacementList& list) {
    if (token.empty() || !std::all_of(token.begin(), token.end(), IsNumberChar)) return false;
    // The target is in full width, whichever form the translation used. Query 25 against key word
    // 30 gives two pairs, from 30 in full width and from 30 in ASCII, both to a full-width 25.
    const std::string query = NumberForm(token, true);
    if (query.empty()) return false;
    const std::string_view word = CandidateWord(key, p, IsNumberChar);
    if (word.empty()) return false;
    ReplacementList found;
    if (!AddPair(found, NumberForm(word, true), query) || !AddPair(found, NumberForm(word, false), query)) return false;
    return AppendAll(list, found);
}

bool MatchTime(std::string_view token, std::string_view key, std::size_t p, ReplacementList& list) {
    if (token.empty() || !std::all_of(token.begin(), token.end(), IsTimeChar)) return false;
    const std::string query = TimeForm(token, true, true);
    const std::string querySuffixed = query + std::string(TimeSuffix(token));
    const std::string_view word = CandidateWord(key, p, IsTimeChar);
    if (word.empty()) return false;
    const std::string suffix(TimeSuffix(word));
    // Forms with a suffix come before the bare ones because ReplaceAt takes the first entry that
    // fits. Otherwise, with query 9 and key word 10:30, the bare pair would match first and leave
    // the minute suffix behind the new hour.
    ReplacementList found;
    if (!AddPair(found, TimeForm(word, true, true) + suffix, querySuffixed) ||
        !AddPair(found, TimeForm(word, false, true) + suffix, querySuffixed) ||
        !AddPair(found, TimeForm(word, true, true), query) || !AddPair(found, std::string(word), query))
        return false;
    return AppendAll(list, found);
}

bool MatchMonth(std::string_view token, std::string_view key, std::size_t p, ReplacementList& list) {
    const MonthEntry* query = FindByPrefix(kMonths, token);
    const MonthEntry* candidate = p <= key.size() ? FindByPrefix(kMonths, key.substr(p)) : nullptr;
    if (!query || !candidate) return false;
    // FEB. against JANUARY turns 1月, with a full-width or ASCII digit, into a full-width 2月, and
    // January into Feb.
    const std::string to = MonthJapanese(query->number, true);
    list.push_back({MonthJapanese(candidate->number, true), to});
    list.push_back({MonthJapanese(candidate->number, false), to});
    list.push_back({std::string(candidate->mixed), std::string(query->mixed)});
    return true;
}

bool MatchWeekday(std::string_view token, std::string_view key, std::size_t p, ReplacementList& list) {
    const WeekdayEntry* query = FindByPrefix(kWeekdays, token);
    const WeekdayEntry* candidate = p <= key.size() ? FindByPrefix(kWeekdays, key.substr(p)) : nullptr;
    if (!query || !candidate) return false;
    list.push_back({std::string(candidate->japanese), std::string(query->japanese)});
    list.push_back({std::string(candidate->mixed), std::string(query->mixed)});
    return true;
}

// Walks the key once, token by token; a token has to match as a number, time, month or weekday, or
// else equal the key's text at p. Both sides must be used up and at least one pair found, so
// sentences without any such word are not matched here.
bool MatchWithNumbers(std::string_view query, std::string_view key, ReplacementList& list) {
    std::vector<std::string_view> tokens;
    for (std::size_t pos = 0; pos < query.size();) {
        std::size_t end = query.find(' ', pos);
        if (end == std::string_view::npos) end = query.size();
        if (end > pos) tokens.push_back(query.substr(pos, end - pos));
        pos = end + 1;
    }
    std::size_t p = 0;
    std::size_t used = 0;
    for (std::string_view token : tokens) {
        if (p >= key.size()) break;
        // The first matcher that succeeds ends the test, so digits alone on both sides are taken
        // as a number, and MatchTime gets its turn when a colon is involved.
        if (MatchNumber(token, key, p, list) || MatchTime(token, key, p, list) || MatchMonth(token, key, p, list) ||
            MatchWeekday(token, key, p, list)) {
            const std::size_t blank = key.find(' ', p);
            p = blank == std::string_view::npos ? key.size() : blank + 1;
        } else {
            if (key.substr(p, token.size()) != token) return false;
            p = std::min(p + token.size() + 1, key.size());
        }
        ++used;
    }
    return used == tokens.size() && p >= key.size() && !list.empty();
}

std::size_t ReplaceAt(std::string_view text, std::size_t pos, std::string& out, const ReplacementList& list) {
    bool beforeIsDigit = false;
    bool beforeIsAsciiDigit = false;
    if (pos >= 2 && IsSjisLead(static_cast<unsigned char>(text[pos - 2]))) {
        beforeIsDigit = IsFullWidthDigitAt(text, pos - 2);
    } else if (pos >= 1) {
        beforeIsAsciiDigit = IsDigit(text[pos - 1]);
        beforeIsDigit = beforeIsAsciiDigit;
    }
    for (const Replacement& entry : list) {
        if (!StartsWith(text, pos, entry.from)) continue;
        const std::size_t after = pos + entry.from.size();
        const bool digitAfter = IsFullWidthDigitAt(text, after) ||
                                (after < text.size() && IsDigit(text[after]) && beforeIsAsciiDigit);
        // A digit on both sides means that the entry hit the middle of a longer number: 1 is not
        // replaced inside 215.
        if (beforeIsDigit && digitAfter) continue;
        out += entry.to;
        return entry.from.size();
    }
    const std::size_t length = CharAt(text, pos);
    out.append(text, pos, length);
    return length;
}

void RewriteTranslation(TBERecord& record, const ReplacementList& list, int formality) {
    // source points into record and text is a view of it, so the result is built apart and moved
    // in after the loop. New text is not searched again: with pairs 3 to 5 and 5 to 3, a replaced
    // 3 stays 5.
    std::string* source = record.TextFor(formality);
    std::string rewritten;
    if (source) {
        const std::string_view text = *source;
        std::size_t pos = 0;
        while (const std::size_t length = CharAt(text, pos)) {
            if (IsFullWidthDigitAt(text, pos) || IsDigit(text[pos]) || NameBeginsAt(text, pos)) {
                const std::size_t consumed = ReplaceAt(text, pos, rewritten, list);
                // A step of 0 would repeat for ever, hence the fallback to length.
                pos += consumed ? consumed : length;
            } else {
                rewritten.append(text, pos, length);
                pos += length;
            }
        }
    }
    // Only the form asked for was adapted; the other two would still carry the old values.
    record.dearu.clear();
    record.desu.clear();
    record.da.clear();
    if (source) *source = std::move(rewritten);
    record.forwardNode = 0;
    record.reverseNode = 0;
}

// query is compared byte for byte with an upper-case normalized key, so it must have that form
// itself. A mismatch leaves record untouched; once the pairs are found it is rewritten, even if
// the wanted text proves empty and the result is false.
bool NumberAwareMatch(std::string_view query, TBERecord& record, int formality) {
    ReplacementList list;
    if (!MatchWithNumbers(query, SearchKeyOf(record.key), list)) return false;
    RewriteTranslation(record, list, formality);
    const std::string* text = record.TextFor(formality);
    return text && !text->empty();
}

}  // namespace mv
