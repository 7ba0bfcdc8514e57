/*
 * Turns the raw answers of the word-search libraries into fields and lines, and cuts texts to fit
 * their buffers. Both cutting functions walk from the start of the text, because in code page 932
 * a trail byte can have the value of a lead byte and a character boundary cannot be told from the
 * end. CopyToKeyBuffer builds on CharacterPrefixLength, so a cut text does not end in half a
 * character.
 */
#include "touch/word_search_text.h"

#include <cstring>

#include "platform/win32/codepage.h"

namespace mv::touch {
namespace {

constexpr char kCodeStart = 0x1E, kCodeEnd = 0x1B;
constexpr char kPronunciationStart = '*', kPronunciationEnd = 0x1C;
constexpr std::size_t kCodeLimit = 15, kPronunciationLimit = 31;

bool IsLeadByte(char byte) { return IsDBCSLeadByteEx(CP_SJIS, static_cast<BYTE>(byte)) != 0; }

// Reads a field from `at` (just past its start byte) to its end byte; false
// when the end byte is missing (the field then ran to the end).
bool ReadField(std::string_view text, std::size_t& at, char end, std::size_t limit, std::string& field) {
    field.clear();
    for (; at < text.size(); ++at) {
        if (text[at] == end) {
            ++at;
            return true;
        }
        // Bytes over the limit are dropped but still passed over, so that the next field begins at
        // the right place.
        if (field.size() < limit) field.push_back(text[at]);
    }
    return false;
}

}  // namespace

void ParseEnglishResult(std::string_view result, EntryInformation& information, std::string& body) {
    information = {};
    body.clear();
    result = result.substr(0, result.find('\0'));
    std::size_t at = 0;
    // The fields are expected in this order. 0x1E "n" 0x1B "*abc" 0x1C "xyz" gives the code "n",
    // the pronunciation "abc" and the body "xyz".
    if (at < result.size() && result[at] == kCodeStart) {
        ++at;
        information.hasCode = true;
        if (!ReadField(result, at, kCodeEnd, kCodeLimit, information.code)) return;
    }
    if (at < result.size() && result[at] == kPronunciationStart) {
        ++at;
        if (!ReadField(result, at, kPronunciationEnd, kPronunciationLimit, information.pronunciation)) return;
    }
    body.assign(result.substr(at));
}

std::string JoinJapaneseBody(std::string_view body) {
    std::string joined;
    joined.reserve(body.size() + 8);
    for (std::size_t i = 0; i < body.size(); ++i) {
        // Comparing single bytes is enough, as trail bytes start at 0x40. CR LF counts as one
        // break, a lone CR or LF as one too.
        if (body[i] == '\r' || body[i] == '\n') {
            if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
            joined += ", ";
        } else {
            joined.push_back(body[i]);
        }
    }
    // A final line break has left a separator behind: "a", CR, LF, "b", CR, LF becomes "a, b, "
    // and loses its last two bytes.
    if (joined.size() >= 2 && joined.compare(joined.size() - 2, 2, ", ") == 0) joined.resize(joined.size() - 2);
    return joined + "\r\n";
}

std::size_t CharacterPrefixLength(std::string_view text, std::size_t limit) {
    std::size_t length = 0;
    while (length < text.size()) {
        // A lead byte at the very end has no trail and counts as one byte. Two double-byte
        // characters with a limit of 3 give 2, since the second would end at 4.
        const std::size_t next = length + (IsLeadByte(text[length]) && length + 1 < text.size() ? 2 : 1);
        if (next > limit) break;
        length = next;
    }
    return length;
}

// Keeps the start of the last character seen: one single-byte and one double-byte character, 3
// bytes, give 1. An empty key gives 0.
std::size_t LengthWithoutLastCharacter(std::string_view key) {
    std::size_t last = 0;
    for (std::size_t at = 0; at < key.size(); at += IsLeadByte(key[at]) && at + 1 < key.size() ? 2 : 1) last = at;
    return last;
}

void CopyToKeyBuffer(std::string_view text, char* buffer, std::size_t size) {
    if (size == 0) return;
    // Text after an embedded NUL is dropped; one byte of the buffer is kept for the terminator.
    text = text.substr(0, text.find('\0'));
    const std::size_t length = CharacterPrefixLength(text, size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

}  // namespace mv::touch
