/*
 * Finds the touched word through two dictionary libraries that are loaded at run time and called
 * through C function pointers. LookUpWord drives it: it tries the English library with key1, then
 * the Japanese one with key2, and unloads each before going on. A search packs its texts into
 * fixed-size buffers, calls the library and copies the answer into strings, so nothing refers to a
 * library once it is freed. The Japanese look-up has fallbacks of its own for a key that is not
 * found as it stands.
 */
#include "touch/word_search.h"

#include <cstring>
#include <utility>

#include "platform/win32/codepage.h"
#include "touch/wordsearch/word_search_api.h"

namespace mv::touch {
namespace {

constexpr std::int32_t kSearchConstant = 6;

// The bounded length keeps a buffer without a terminator from being read past its end.
std::string TrimAtNul(const char* buffer, std::size_t size) { return std::string(buffer, strnlen(buffer, size)); }

}  // namespace

WordSearch::WordSearch(std::string folder, Candidates candidates)
    : folder_(std::move(folder)), candidates_(std::move(candidates)) {}

WordSearch::~WordSearch() {
    UnloadEJ();
    UnloadJE();
}

// All or nothing: the library counts as loaded only when its three entry points exist and its
// start function answers exactly 1. Any other outcome frees the module again, without calling
// close, because initialised is still false.
bool WordSearch::Load(Library& library, const char* fileName, const char* init, const char* close,
                      const char* search, bool withArgument) {
    Unload(library);
    const std::string path = folder_.empty() ? std::string(fileName) : folder_ + "/" + fileName;
    library.module = LoadLibraryA(path.c_str());
    if (!library.module) return false;
    const FARPROC initialise = GetProcAddress(library.module, init);
    library.close = GetProcAddress(library.module, close);
    library.search = GetProcAddress(library.module, search);
    if (initialise && library.close && library.search) {
        // The two start functions differ in signature: InitDict takes a number, InitJEDict takes
        // nothing. withArgument must match the entry point named in init, or the call goes through
        // the wrong function type.
        const std::int32_t result = withArgument ? reinterpret_cast<InitDictFunction>(initialise)(1)
                                                 : reinterpret_cast<InitJEDictFunction>(initialise)();
        if (result == 1) {
            library.initialised = true;
            return true;
        }
    }
    Unload(library);
    return false;
}

// The close function lives inside the module, so it has to run before FreeLibrary. Resetting the
// record drops the stale pointers and makes a repeated call return at once.
void WordSearch::Unload(Library& library) {
    if (!library.module) return;
    if (library.initialised && library.close) reinterpret_cast<CloseDictFunction>(library.close)();
    FreeLibrary(library.module);
    library = {};
}

bool WordSearch::LoadEJ() {
    return Load(english_, kEnglishWordSearchLibrary, "InitDict", "CloseDict", "SearchWordIndex", true);
}
void WordSearch::UnloadEJ() { Unload(english_); }
bool WordSearch::LoadJE() {
    return Load(japanese_, kJapaneseWordSearchLibrary, "InitJEDict", "CloseJEDict", "SearchWordIndexJE", false);
}
void WordSearch::UnloadJE() { Unload(japanese_); }

namespace {

// The buffers of one search call and what the library wrote into them.
struct SearchCall {
    std::vector<char> first, second, result = std::vector<char>(kResultBufferSize),
                                     headWord = std::vector<char>(kHeadWordBufferSize);
    std::string key;  // the second text after the cut

    // Both texts are cut to their buffers at a character boundary. The key is read back from the
    // buffer, not taken from secondText, so that SearchJE compares like with like: a 300-byte key
    // would otherwise differ from its cut copy even if the library left it alone.
    SearchCall(const std::string& firstText, std::size_t firstSize, const std::string& secondText)
        : first(firstSize), second(kKeyBufferSize) {
        CopyToKeyBuffer(firstText, first.data(), first.size());
        CopyToKeyBuffer(secondText, second.data(), second.size());
        key = TrimAtNul(second.data(), second.size());
    }
    bool Run(FARPROC search) {
        // The two sizes go in as capacities. What the library writes back into them is not used;
        // the texts are taken up to their NUL instead.
        std::uint32_t resultSize = kResultBufferSize, headWordSize = kHeadWordBufferSize, output1 = 0, output2 = 0;
        return reinterpret_cast<SearchWordIndexFunction>(search)(first.data(), second.data(), result.data(),
                                                                 &resultSize, headWord.data(), &headWordSize,
                                                                 &output1, &output2, kSearchConstant) != 0;
    }
    std::string HeadWord() const { return TrimAtNul(headWord.data(), headWord.size()); }
};

}  // namespace

// The key is the second text; the first only accompanies it. The output arguments are written only
// after the library reports an entry.
bool WordSearch::SearchEJ(const std::string& first, const std::string& second, std::string& head, std::string& body,
                          EntryInformation& information) {
    if (!english_.initialised || second.empty()) return false;
    SearchCall call(first, kKeyBufferSize, second);
    if (!call.Run(english_.search)) return false;
    head = call.HeadWord();
    ParseEnglishResult(std::string_view(call.result.data(), call.result.size()), information, body);
    return true;
}

bool WordSearch::SearchJE(const std::string& first, const std::string& second, std::string& head, std::string& body) {
    if (!japanese_.initialised || second.empty()) return false;
    SearchCall call(first, kJapaneseContextBufferSize, second);
    // The library may rewrite the key: then the entry is another word's.
    if (!call.Run(japanese_.search) || TrimAtNul(call.second.data(), call.second.size()) != call.key) return false;
    head = call.HeadWord();
    body = TrimAtNul(call.result.data(), call.result.size());
    return true;
}

// Tries key2 as it stands, with the context as first text. If that fails, the first proposed
// candidate gets one attempt; only when there are no candidates is key2 shortened from its end
// until something is found or nothing is left.
bool WordSearch::LookUpJapanese(const std::string& key2, const std::string& context, std::string& head,
                                std::string& body, long position) {
    bool found = SearchJE(context, key2, head, body);
    if (!found) {
        std::u16string wide = ToWide(context, CP_SJIS);
        if (!wide.empty()) {
            // The candidates are asked for on the line under the pointer.
            const std::size_t from = position < 0 ? 0
                                     : static_cast<std::size_t>(position) >= wide.size()
                                         ? wide.size() - 1
                                         : static_cast<std::size_t>(position);
            // The search runs backwards from the pointer to the end of the previous line. With
            // "ab", CR, LF, "cd" and position 5, the break is found at 3, the text becomes "cd"
            // and the position 5 - 4 = 1, still on "d".
            const std::size_t lineEnd = wide.find_last_of(u"\r\n", from);
            if (lineEnd != std::u16string::npos) {
                wide = wide.substr(lineEnd + 1);
                position -= static_cast<long>(lineEnd) + 1;
            }
        }
        const std::vector<std::u16string> candidates =
            candidates_ ? candidates_(1, wide, static_cast<int>(position)) : std::vector<std::u16string>{};
        if (!candidates.empty()) {
            const std::string word = ToNarrow(candidates.front(), CP_SJIS);
            found = SearchJE(word, word, head, body);
        } else {
            // Without the component the key is shortened by whole characters.
            std::string key = key2.substr(0, CharacterPrefixLength(key2, kKeyBufferSize - 1));
            while (!key.empty()) {
                found = SearchJE(key, key, head, body);
                if (found) break;
                key.resize(LengthWithoutLastCharacter(key));
            }
        }
    }
    return found;
}

// The English half comes first and ends the look-up when it finds something; an empty key1, a
// library that does not load or a miss leads on to the Japanese half. A Japanese hit leaves
// information as the caller passed it. An exception in either half unloads both libraries and
// counts as not found.
bool WordSearch::LookUpWord(const std::string& key1, const std::string& key2, const std::string& context,
                            std::string& head, std::string& body, EntryInformation& information, long position) {
    try {
        if (!key1.empty() && LoadEJ()) {
            // The keys change places here: key1 is the word looked up, key2 is passed as the
            // accompanying first text.
            const bool found = SearchEJ(key2, key1, head, body, information);
            UnloadEJ();
            if (found) {
                head += "\r\n";
                body += "\r\n";
                return true;
            }
        }
        if (!key2.empty() && LoadJE()) {
            const bool found = LookUpJapanese(key2, context, head, body, position);
            UnloadJE();
            if (found) {
                head += "\r\n";
                body = JoinJapaneseBody(body);
                return true;
            }
        }
    } catch (...) {
        UnloadEJ();
        UnloadJE();
    }
    return false;
}

}  // namespace mv::touch
