/*
 * Cuts the sentence at a byte offset out of code page 932 text. ExtractSentence makes the line
 * ends uniform, blanks out the breaks inside Japanese text, asks two engines for sentence ends,
 * and lets PickSentence choose the piece and ReflowSentence put it on one line. Offsets are bytes
 * throughout, so each step before the choice either keeps the length or moves the offset along.
 * ClassifyChar is the shared scanner that keeps double-byte characters whole. The functions share
 * no state; the two conversion functions translate between character counts and bytes.
 */
#include "touch/sentence_extraction.h"

#include <algorithm>

#include "platform/win32/codepage.h"

namespace mv::touch {
namespace {

bool IsLeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

bool IsCSpace(unsigned char byte) { return byte == ' ' || (byte >= 0x09 && byte <= 0x0D); }

// The text up to its first zero byte.
std::string_view UpToZero(std::string_view text) {
    const std::size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

}  // namespace

// The order of the checks matters: line breaks are also C spaces, so they are tested first. A lead
// byte with no partner falls through to kOtherHigh with length 1. At the end the length is 0, so a
// loop must stop on kEndOfText or it would never advance.
int ClassifyChar(std::string_view text, std::size_t pos, std::size_t* length) {
    std::size_t ignored = 0;
    std::size_t& len = length ? *length : ignored;
    len = 0;
    if (pos >= text.size() || text[pos] == '\0') return kEndOfText;
    len = 1;
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte == '\r' || byte == '\n') return kLineBreak;
    if (IsLeadByte(byte) && pos + 1 < text.size() && text[pos + 1] != '\0') {
        len = 2;
        return byte == 0x81 && static_cast<unsigned char>(text[pos + 1]) == 0x40 ? kIdeographicSpace : kDoubleByte;
    }
    if (IsCSpace(byte)) return kSpace;
    if (byte >= 0xA1 && byte <= 0xDF) return kHalfWidthKana;
    if (byte == '>') return kQuoteMark;
    if (byte < 0x80) return kAscii;
    return kOtherHigh;
}

// In "犬が dog" character 3 is the "d", at byte 5: two pairs and a blank. A negative count gives 0,
// and one past the end gives the length up to the first zero byte.
std::size_t CharIndexToByteOffset(std::string_view text, long count) {
    text = UpToZero(text);
    std::size_t offset = 0;
    for (long i = 0; i < count && offset < text.size(); ++i) {
        const bool pair = IsLeadByte(static_cast<unsigned char>(text[offset])) && offset + 1 < text.size();
        offset += pair ? 2 : 1;
    }
    return offset;
}

// Turns a lone CR or LF into CR LF and shifts the offset by the bytes inserted before its
// character. In "a\nb" offset 2, the "b", becomes 3.
std::string NormalizeLineEnds(std::string_view text, std::size_t* byteOffset) {
    text = UpToZero(text);
    const std::size_t original = byteOffset ? *byteOffset : 0;
    std::size_t moved = 0;
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 2);
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (IsLeadByte(byte) && i + 1 < text.size()) {
            out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        if (byte == '\n' && i > 0 && text[i - 1] != '\r') {
            out.push_back('\r');
            if (i <= original) ++moved;  // the LF itself moves on
        }
        out.push_back(static_cast<char>(byte));
        if (byte == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) {
            out.push_back('\n');
            // The LF goes in after the CR, so an offset on the CR itself stays; only later ones
            // move.
            if (i < original) ++moved;
        }
        ++i;
    }
    if (byteOffset) *byteOffset = original + moved;
    return out;
}

// Removes what separates two Japanese characters across a single line break. "犬\r\n> が" becomes
// "犬が", or with keepLength the same two characters with four blanks between them, so byte offsets
// into the text stay valid.
std::string JoinJapaneseLines(std::string_view text, bool keepLength) {
    std::string out;
    out.reserve(text.size());
    bool runOpen = false;      // only breaks, spaces and '>' since the last Japanese character
    std::size_t runStart = 0;  // output position right after that character
    std::size_t length = 0;
    for (std::size_t pos = 0;; pos += length) {
        const int cls = ClassifyChar(text, pos, &length);
        if (cls == kEndOfText) break;
        if (cls == kIdeographicSpace) {
            out.append(keepLength ? "  " : " ");
            continue;
        }
        if (cls == kDoubleByte || cls == kHalfWidthKana) {
            if (runOpen && out.size() > runStart) {
                const auto since = std::string_view(out).substr(runStart);
                // Two LFs mean an empty line, which is kept as a paragraph boundary. Only LF is
                // counted, so the line ends should be normalized first.
                if (std::count(since.begin(), since.end(), '\n') < 2) {
                    if (keepLength)
                        std::fill(out.begin() + static_cast<std::ptrdiff_t>(runStart), out.end(), ' ');
                    else
                        out.resize(runStart);
                }
            }
            out.append(text.substr(pos, length));
            runOpen = true;
            runStart = out.size();
            continue;
        }
        // A Latin character ends the run, so a break between Japanese and Latin text stays.
        if (cls == kAscii || cls == kOtherHigh) runOpen = false;
        out.append(text.substr(pos, length));
    }
    return out;
}

// An end from either engine is a boundary. With ends 5 and 12 from one and 12 from the other,
// offset 8 picks bytes 5 to 11. Without any ends the text comes back whole and not reflowed; an
// offset past the last end gives an empty string.
std::string PickSentence(std::string_view text, const std::vector<unsigned>& endsOfEngine0,
                         const std::vector<unsigned>& endsOfEngine1, std::size_t byteOffset) {
    std::vector<unsigned> ends(endsOfEngine0);
    ends.insert(ends.end(), endsOfEngine1.begin(), endsOfEngine1.end());
    if (ends.empty()) return std::string(text);
    std::sort(ends.begin(), ends.end());
    std::size_t previous = 0;
    for (const unsigned end : ends) {
        // Skips an end both engines reported, and an end of 0, which would make an empty piece.
        if (end == previous) continue;
        // Both bounds are inclusive, so an offset exactly on an end belongs to the earlier
        // sentence.
        if (previous <= byteOffset && byteOffset <= end) {
            if (previous >= text.size()) return {};
            return ReflowSentence(text.substr(previous, std::min<std::size_t>(end, text.size()) - previous));
        }
        previous = end;
    }
    return {};
}

// Splits the text into tokens that are views into it, then joins them again. Blanks yield no
// token; the spacing of the result is decided solely by which kinds of token meet.
std::string ReflowSentence(std::string_view text) {
    enum Kind { Break, Quote, Japanese, Word };
    struct Token {
        Kind kind;
        std::string_view text;
    };
    std::vector<Token> tokens;
    std::size_t length = 0;
    for (std::size_t pos = 0;;) {
        const int cls = ClassifyChar(text, pos, &length);
        if (cls == kEndOfText) break;
        const std::size_t start = pos;
        auto runOf = [&](auto belongs) {
            std::size_t len = 0;
            while (true) {
                const int next = ClassifyChar(text, pos, &len);
                if (next == kEndOfText || !belongs(next)) break;
                pos += len;
            }
        };
        if (cls == kLineBreak) {
            runOf([](int c) { return c == kLineBreak; });
            tokens.push_back({Break, text.substr(start, pos - start)});
        } else if (cls == kIdeographicSpace || cls == kSpace) {
            pos += length;
        } else if (cls == kDoubleByte || cls == kHalfWidthKana) {
            runOf([](int c) { return c == kDoubleByte || c == kHalfWidthKana; });
            // A '>' is a quote mark only at the start of a line; blanks before it don't matter, as
            // they leave no token. Elsewhere it is part of a word.
            tokens.push_back({Japanese, text.substr(start, pos - start)});
        } else if (cls == kQuoteMark && (tokens.empty() || tokens.back().kind == Break)) {
            runOf([](int c) { return c == kQuoteMark; });
            tokens.push_back({Quote, text.substr(start, pos - start)});
        } else {
            runOf([](int c) { return c == kAscii || c == kQuoteMark || c == kOtherHigh; });
            tokens.push_back({Word, text.substr(start, pos - start)});
        }
    }

    std::size_t first = 0;
    while (first < tokens.size() && tokens[first].kind == Break) ++first;
    std::string out;
    const Token* lastWordOrJapanese = nullptr;
    for (std::size_t i = first; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        switch (token.kind) {
        case Break:
            break;
        case Quote:
            // Only a quote mark that opens the sentence is kept; those of continuation lines are
            // dropped.
            if (out.empty()) {
                out.append(token.text);
                out.push_back(' ');
            }
            break;
        case Japanese:
            out.append(token.text);
            lastWordOrJapanese = &token;
            break;
        case Word:
            // A blank goes only between two words, not where a word meets Japanese text.
            if (i != first && lastWordOrJapanese && lastWordOrJapanese->kind == Word) {
                const std::string_view earlier = lastWordOrJapanese->text;
                // A word hyphenated at a line end is closed up: "exam-" and "ple" give "example".
                // A lone "-" stays, as it is no hyphenated word.
                if (tokens[i - 1].kind == Break && earlier.size() > 1 && earlier.back() == '-' && !out.empty())
                    out.pop_back();
                else
                    out.push_back(' ');
            }
            out.append(token.text);
            lastWordOrJapanese = &token;
            break;
        }
    }
    return out;
}

// The engines see the normalized text, so findEnds must return byte offsets into the string it is
// given. Any exception, including one from findEnds, gives false and leaves the sentence as it
// was.
bool ExtractSentence(std::string_view context, std::size_t byteOffset, const SentenceEndsFinder& findEnds,
                     std::string& sentence) {
    try {
        // keepLength has to be true here: byteOffset was just moved to fit the normalized text and
        // must still fit after the joining.
        const std::string text = JoinJapaneseLines(NormalizeLineEnds(context, &byteOffset), true);
        const std::vector<unsigned> ends0 = findEnds(0, text);
        const std::vector<unsigned> ends1 = findEnds(1, text);
        sentence = PickSentence(text, ends0, ends1, byteOffset);
        return true;
    } catch (...) {
        return false;
    }
}

// Works byte by byte, which is sound in code page 932 because second bytes start at 0x40 and can't
// be taken for control characters.
std::string NormalizeText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\t') {
            out.push_back('\t');
        } else if (byte == '\n') {
            out.append("\r\n");
        } else if (byte == '\r') {
            out.append("\r\n");
            // Takes the LF of a CR LF along, so the pair gives one line end and not two.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (byte < 0x20) {
            out.push_back(' ');
        } else {
            out.push_back(static_cast<char>(byte));
        }
    }
    return out;
}

// Converts only the stretch since the previous end and adds up the sizes. For "犬が dog" the ends 2
// and 6 become 4 and 8. Ends past the text are clipped, and one smaller than its predecessor
// repeats the running total.
std::vector<unsigned> CharEndsToByteOffsets(std::u16string_view text, const std::vector<unsigned>& characterEnds) {
    std::vector<unsigned> offsets;
    offsets.reserve(characterEnds.size());
    std::size_t previous = 0;
    std::size_t total = 0;
    for (const unsigned end : characterEnds) {
        const std::size_t stop = std::min<std::size_t>(end, text.size());
        if (stop > previous) total += ToNarrow(text.substr(previous, stop - previous), CP_SJIS).size();
        previous = std::max(previous, stop);
        offsets.push_back(static_cast<unsigned>(total));
    }
    return offsets;
}

}  // namespace mv::touch
