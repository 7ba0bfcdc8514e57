// EJWSCAN32.DLL: the English-to-Japanese word search of the touch window.
// SearchWordIndex looks the second text up among the English head words
// (exact, then rough for inflected forms) and writes the head word, a code
// field with the part of speech, a pronunciation field when the dictionary
// has one, and the translations as body lines.

#include <algorithm>

#include "platform/win32/codepage.h"
#include "touch/word_search_text.h"
#include "touch/wordsearch/word_search_api.h"
#include "touch/wordsearch/word_search_session.h"

namespace {

using namespace mv;
using namespace mv::touch;
using namespace mv::touch::wordsearch;

constexpr std::size_t kCodeLimit = 15, kPronunciationLimit = 31;

// A field's text cut to its limit at a character boundary.
std::string Field(const std::u16string& text, std::size_t limit) {
    const std::string narrow = ToNarrow(text, CP_SJIS);
    return narrow.substr(0, CharacterPrefixLength(narrow, limit));
}

}  // namespace

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

MV_EXPORT std::int32_t InitDict(std::int32_t) { return LibrarySession().Open(kOpenTimeout) ? 1 : 0; }

MV_EXPORT std::int32_t CloseDict() {
    LibrarySession().Close();
    return 1;
}

MV_EXPORT std::int32_t SearchWordIndex(char*, char* second, char* result, std::uint32_t* resultSize, char* headWord,
                                       std::uint32_t* headWordSize, std::uint32_t* output1, std::uint32_t* output2,
                                       std::int32_t) {
    if (output1) *output1 = 0;
    if (output2) *output2 = 0;
    try {
        const std::string key = ReadBuffer(second, kKeyBufferSize);
        const std::vector<FoundEntry> entries =
            LibrarySession().Find(ToWide(key, CP_SJIS), LookupOn::kSourceText, kLookupTimeout);
        if (entries.empty()) return 0;
        const FoundEntry& first = entries.front();
        std::vector<std::u16string> translations;
        std::u16string pronunciation;
        for (const FoundEntry& entry : entries) {
            if (entry.headWord != first.headWord || entry.translation.empty()) continue;
            if (std::find(translations.begin(), translations.end(), entry.translation) == translations.end())
                translations.push_back(entry.translation);
            if (pronunciation.empty()) pronunciation = entry.pronunciation;
        }
        std::string text = "\x1E" + Field(first.partOfSpeech, kCodeLimit) + "\x1B";
        if (!pronunciation.empty()) text += "*" + Field(pronunciation, kPronunciationLimit) + "\x1C";
        for (std::size_t i = 0; i < translations.size(); ++i) {
            if (i) text += "\r\n";
            text += ToNarrow(translations[i], CP_SJIS);
        }
        WriteBuffer(ToNarrow(first.headWord, CP_SJIS), headWord, headWordSize);
        WriteBuffer(text, result, resultSize);
        return 1;
    } catch (...) {
        return 0;
    }
}
