/*
 * Turns a text and a pointer index into the word, the rest of the line and a bounded context, then
 * packs them into one record in code page 932. Sources produce a PointedText through
 * PointedTextAt, ReadFirst picks the first source with a result, and BuildTouchRecord does the
 * conversion. Indices are UTF-16 units until the record is built, where the position becomes a
 * count of converted characters.
 */
#include "touch/sender/pointer_text.h"

#include <algorithm>

#include "platform/win32/codepage.h"

namespace mv::touch::sender {
namespace {

bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

bool IsWordLetter(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return true;
    if (c == u'\'' || c == u'-' || c == u'_') return true;
    return c >= 0x00C0 && c <= 0x024F;  // accented Latin letters
}

// Japanese and other wide characters have no spaces between words: a word
// there is the run of such characters, which the window shortens itself.
bool IsWideLetter(char16_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF10 && c <= 0xFF5A) || (c >= 0xFF66 && c <= 0xFF9F);
}

// Counts a double-byte pair as one: "a", a kana and "b" take four bytes but give 3.
std::size_t CharacterCount(const std::string& sjis) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < sjis.size(); ++count)
        i += IsDBCSLeadByteEx(CP_SJIS, static_cast<BYTE>(sjis[i])) && i + 1 < sjis.size() ? 2 : 1;
    return count;
}

// The record's separators never come from the text.
std::string RecordField(std::u16string_view text) {
    std::string narrow = ToNarrow(text, CP_SJIS);
    for (std::size_t i = 0; i < narrow.size(); ++i) {
        // Pairs are skipped whole so that a trail byte is not taken for a control character.
        if (IsDBCSLeadByteEx(CP_SJIS, static_cast<BYTE>(narrow[i])) && i + 1 < narrow.size()) {
            ++i;
            continue;
        }
        if (narrow[i] >= '\x01' && narrow[i] <= '\x03') narrow[i] = ' ';
    }
    return narrow;
}

}  // namespace

// Later sources are not asked once one has answered, so the order of the list is the priority.
// Null entries are skipped.
std::optional<PointedText> ReadFirst(std::initializer_list<PointerText*> sources) {
    for (PointerText* source : sources)
        if (source)
            if (auto text = source->Read()) return text;
    return std::nullopt;
}

PointedText PointedTextAt(std::u16string context, std::size_t position) {
    PointedText text;
    position = std::min(position, context.size());
    if (context.size() > kContextLimit) {
        // Centres the window on the pointer but keeps it inside the text. With 5000 units and
        // position 4000, the start is the smaller of 2500 and 2000, so units 2000 to 4999 remain
        // and the position becomes 2000.
        const std::size_t from = position > kContextLimit / 2 ? std::min(position - kContextLimit / 2,
                                                                        context.size() - kContextLimit)
                                                              : 0;
        context = context.substr(from, kContextLimit);
        position -= from;
    }
    std::size_t start = position, end = position;
    if (position < context.size()) {
        const bool wide = IsWideLetter(context[position]);
        const auto inWord = [&](char16_t c) { return wide ? IsWideLetter(c) : IsWordLetter(c); };
        // On a space or at the end of the text the word stays empty, and the rest begins at the
        // pointer. In "the cat sat" at 5, the word is "cat" and the rest is "cat sat".
        if (inWord(context[position])) {
            // A wide word starts at the pointer: the window shortens it from its end.
            if (!wide)
                while (start > 0 && inWord(context[start - 1])) --start;
            while (end < context.size() && inWord(context[end])) ++end;
        }
    }
    text.word = context.substr(start, end - start);
    std::size_t lineEnd = start;
    while (lineEnd < context.size() && !IsLineEnd(context[lineEnd])) ++lineEnd;
    text.rest = context.substr(start, std::min(lineEnd - start, kRestOfLineLimit));
    text.context = std::move(context);
    text.position = position;
    return text;
}

std::string BuildTouchRecord(const PointedText& text) {
    const std::size_t position = std::min(text.position, text.context.size());
    const std::string before = ToNarrow(std::u16string_view(text.context).substr(0, position), CP_SJIS);
    // The example "the cat sat" at 5 gives 5, 0x01, "cat", 0x02, "cat sat", 0x03 and the whole
    // text. Separators replaced in the context do not shift this count, since each becomes one
    // blank.
    std::string record = std::to_string(CharacterCount(before));
    record += '\x01';
    record += RecordField(text.word);
    record += '\x02';
    record += RecordField(text.rest);
    record += '\x03';
    record += RecordField(text.context);
    return record;
}

}  // namespace mv::touch::sender
