/*
 * Turns romaji into kana by holding letters back until they form a syllable. Convert sorts the
 * input by its leading byte, gathers letters in a three-byte buffer, and Flush looks the syllable
 * up and passes the result to AppendText. AppendText decides the spacing from the end of the
 * output and from flags left by the text before. This state lasts between calls, so one syllable
 * may be split over two Convert calls.
 */
#include "engine/generation/text/romaji_converter.h"

#include <string>
#include <unordered_map>

#include "engine/generation/text/brace_literals.h"
#include "engine/generation/text/kana_tables_data.h"
#include "engine/generation/text/sjis_text.h"

namespace mv {
namespace {

constexpr std::string_view kDoubleBar = "\x81\x61";  // ∥

bool IsOpeningBracket(std::string_view c) {
    return c == "(" || c == "[" || c == "<" || c == "\x81\x69" || c == "\x81\x6F" || c == "\x81\x75";
}
bool IsClosingBracket(std::string_view c) {
    return c == ")" || c == "]" || c == ">" || c == "\x81\x6A" || c == "\x81\x70" || c == "\x81\x76";
}
// Japanese punctuation, like a closing bracket, stands against the word before it
// (Linux、 Linux。), never after a blank that set off a word in Latin letters.
bool IsJapanesePunctuation(std::string_view c) {
    // The range runs from 、 to ！ and leaves out the middle dot (81 45), so a blank before that dot
    // stays.
    return c.size() == 2 && c[0] == '\x81' && c[1] >= '\x41' && c[1] <= '\x49' && c[1] != '\x45';
}
// SjisCharLength reads the byte at its offset, so empty text has to be caught here.
std::string_view FirstChar(std::string_view text) { return text.substr(0, text.empty() ? 0 : SjisCharLength(text, 0)); }
bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A letter outside this set, such as a vowel or a capital, completes the syllable as soon as it is
// read.
bool IsConsonant(char c) { return std::string_view("kgsztdnhbpmrwy").find(c) != std::string_view::npos; }

// The keys are views of the table's own strings, which must outlive the map. emplace keeps the
// first row when a syllable occurs twice.
const std::unordered_map<std::string_view, const char*>& SyllableTable() {
    static const auto table = [] {
        std::unordered_map<std::string_view, const char*> map;
        for (int i = 0; i < kana_data::kRomajiKanaCount; ++i)
            map.emplace(kana_data::kRomajiKana[i].romaji, kana_data::kRomajiKana[i].kana);
        return map;
    }();
    return table;
}

}  // namespace

const char* KanaOfSyllable(std::string_view syllable) {
    const auto& table = SyllableTable();
    auto it = table.find(syllable);
    return it == table.end() ? nullptr : it->second;
}

void RomajiConverter::AppendText(std::string_view text) {
    if (skipLeadingBlanks_ && output_.empty())
        while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
    // Blanks after an opening bracket go, unless a closing bracket follows them in the same text:
    // after "(", " a" becomes "a" but " )" keeps its blank.
    if (afterOpeningBracket_) {
        std::size_t spaces = text.find_first_not_of(' ');
        if (spaces == std::string_view::npos) spaces = text.size();
        if (spaces > 0 && !IsClosingBracket(FirstChar(text.substr(spaces)))) text.remove_prefix(spaces);
    }
    // A full-width opening bracket carries its own room (Emacs（Vim ではなく）).
    const std::string_view first = FirstChar(text);
    if (IsClosingBracket(first) || IsJapanesePunctuation(first) || (first.size() == 2 && IsOpeningBracket(first)))
        while (!output_.empty() && output_.back() == ' ') output_.pop_back();
    // Returning here leaves both flags alone, so an empty text or a zxj word after a bracket does
    // not end the rule for the next blank.
    if (text.empty() || IsZxjWord(text)) return;
    const bool doubleBar = text == kDoubleBar;
    if (doubleBar && afterDoubleBar_) return;
    output_.append(text);
    afterDoubleBar_ = doubleBar;
    // The last whole character decides, because a trail byte can equal a bracket: ゼ (83 5B) ends
    // in the byte of "[".
    const std::size_t last = SjisLastCharStart(text, text.size());
    afterOpeningBracket_ = IsOpeningBracket(text.substr(last));
}

void RomajiConverter::AppendEnclosingMark(std::string_view mark, bool opening) {
    // Letters still pending were read before the mark, so they must be written first.
    Flush();
    if (!opening)
        while (!output_.empty() && output_.back() == ' ') output_.pop_back();
    output_.append(mark);
    afterDoubleBar_ = false;
    // The mark skips AppendText, so the flag is set by hand; the next text then loses its leading
    // blanks after an opening mark.
    afterOpeningBracket_ = opening;
}

void RomajiConverter::TrimTrailingBlanks() {
    while (!output_.empty() && output_.back() == ' ') output_.pop_back();
}

std::string_view RomajiConverter::PendingTail() const {
    return pendingCount_ == 1 ? std::string_view(pending_, 1) : std::string_view();
}

// The buffer holds three letters. Convert flushes at the third consonant and right after any other
// letter, so there is room for the next one.
void RomajiConverter::AddToPending(char c) { pending_[pendingCount_++] = c; }

void RomajiConverter::Flush() {
    if (pendingCount_ == 0) {
        hyphen_ = false;
        return;
    }
    std::string_view syllable(pending_, static_cast<std::size_t>(pendingCount_));
    // "w-o" is お, not を: the hyphen splits the stem's w from the ending.
    if (hyphen_ && syllable == "wo") syllable = "o";
    // A syllable without a row is written out as its letters, so no input letter is lost here.
    const char* kana = KanaOfSyllable(syllable);
    const std::string piece = kana ? std::string(kana) : std::string(syllable);
    pendingCount_ = 0;
    hyphen_ = false;
    AppendText(piece);
}

void RomajiConverter::Convert(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const char c = text[pos];
        if (static_cast<unsigned char>(c) >= 0x80) {
            Flush();
            const std::size_t n = SjisCharLength(text, pos);
            AppendText(text.substr(pos, n));
            pos += n;
            continue;
        }
        // A blank outside braces is dropped without a flush, so the letters around it still join:
        // "k a" gives か. Blanks meant for the output have to stand in braces.
        if (c == ' ') {
            ++pos;
            continue;
        }
        if (c == '-') {
            // The hyphen counts only while a consonant is held. In "kaw-ou" it follows the held
            // "w", so the syllable "wo" is read as "o".
            if (pendingCount_ > 0) hyphen_ = true;
            ++pos;
            continue;
        }
        if (c == '{') {
            // Without a closing brace the code falls through and "{" is written like any other
            // mark.
            const std::size_t close = SjisFindAsciiChar(text.substr(pos + 1), '}');
            if (close != std::string_view::npos) {
                const std::string_view content = text.substr(pos + 1, close);
                if (!IsZxjWord(content)) {
                    for (std::size_t i = 0; i < content.size();) {
                        // A space goes out together with the character after it.
                        std::size_t n = SjisCharLength(content, i);
                        // This lets AppendText see what follows the blank: after "(", a lone " "
                        // would be dropped, while " )" keeps it.
                        if (content[i] == ' ' && i + 1 < content.size()) n = 1 + SjisCharLength(content, i + 1);
                        AppendText(content.substr(i, n));
                        i += n;
                    }
                }
                // close counts from the byte after "{", so 2 more steps over both braces: for
                // "{食}beru" close is 2 and pos moves 4 bytes to "b".
                pos += close + 2;
                continue;
            }
        }
        if (IsAsciiLetter(c) && IsConsonant(c)) {
            AddToPending(c);
            if (pendingCount_ == 3) Flush();
        } else if (IsAsciiLetter(c)) {
            AddToPending(c);
            Flush();
        } else {
            Flush();
            AppendText(text.substr(pos, 1));
        }
        ++pos;
    }
}

std::string RomajiToKanaText(std::string_view text, bool keepPending) {
    RomajiConverter converter;
    converter.Convert(text);
    std::string out = converter.Output();
    // Two letters left over are dropped even with keepPending: "kak" gives かk, but "kaky" gives
    // only か.
    if (keepPending) out.append(converter.PendingTail());
    return out;
}

std::string RomajiToKanaString(std::string_view text) { return RomajiToKanaText(text, false); }

}  // namespace mv
