// JEWSCAN32.DLL: the Japanese-to-English word search of the touch window.
// SearchWordIndexJE looks the second text up among the translations and
// writes it as the head word with the English words as body lines; the
// second text is never rewritten.

#include <algorithm>

#include "platform/win32/codepage.h"
#include "touch/word_search_text.h"
#include "touch/wordsearch/word_search_api.h"
#include "touch/wordsearch/word_search_session.h"

namespace {

using namespace mv;
using namespace mv::touch;
using namespace mv::touch::wordsearch;

}  // namespace

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

MV_EXPORT std::int32_t InitJEDict() { return LibrarySession().Open(kOpenTimeout) ? 1 : 0; }

MV_EXPORT std::int32_t CloseJEDict() {
    LibrarySession().Close();
    return 1;
}

MV_EXPORT std::int32_t SearchWordIndexJE(char*, char* second, char* result, std::uint32_t* resultSize,
                                         char* headWord, std::uint32_t* headWordSize, std::uint32_t* output1,
                                         std::uint32_t* output2, std::int32_t) {
    if (output1) *output1 = 0;
    if (output2) *output2 = 0;
    try {
        const std::string key = ReadBuffer(second, kKeyBufferSize);
        const std::vector<FoundEntry> entries =
            LibrarySession().Find(ToWide(key, CP_SJIS), LookupOn::kTranslationText, kLookupTimeout);
        std::vector<std::u16string> words;
        for (const FoundEntry& entry : entries)
            if (!entry.headWord.empty() && std::find(words.begin(), words.end(), entry.headWord) == words.end())
                words.push_back(entry.headWord);
        if (words.empty()) return 0;
        std::string text;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (i) text += "\r\n";
            text += ToNarrow(words[i], CP_SJIS);
        }
        WriteBuffer(key, headWord, headWordSize);
        WriteBuffer(text, result, resultSize);
        return 1;
    } catch (...) {
        return 0;
    }
}
