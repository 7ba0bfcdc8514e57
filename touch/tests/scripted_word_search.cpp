// A word-search library for tests: answers from its script and records what
// it was asked. Built twice, with the English-to-Japanese and the
// Japanese-to-English entry points.

#include <algorithm>
#include <cstring>

#include "touch/tests/scripted_word_search.h"
#include "touch/wordsearch/word_search_api.h"

namespace {

// Plays the dictionary library from a script that a test hands in through SetWordSearchScript. The
// exported functions of either direction lead to the same Init, Search and Close, which count the
// calls and answer from the script. It is only borrowed, so it must stay alive until it is
// replaced or set to null; without one, Init and Search return 0. Each built library has its own
// pointer and needs its own call.
mv::touch::testing::WordSearchScript* script = nullptr;

// Cuts the text to fit and terminates it: "dogs" with size 3 leaves "do" and a zero. Size 0 writes
// nothing.
void Write(const std::string& text, char* buffer, std::uint32_t size) {
    if (size == 0) return;
    const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

std::int32_t Search(char* first, char* second, char* result, std::uint32_t* resultSize, char* headWord,
                    std::uint32_t* headWordSize, std::uint32_t*, std::uint32_t*, std::int32_t constant) {
    if (!script || constant != 6) return 0;
    // Recorded before the lookup, so misses count as well.
    script->searches.emplace_back(first, second);
    if (script->duringSearch) script->duringSearch();
    // Looked up before the next line may overwrite the key in the caller's buffer, which needs
    // room for up to 256 bytes. The rewrite also happens on a miss.
    const auto entry = script->entries.find(second);
    if (!script->rewrittenKey.empty()) Write(script->rewrittenKey, second, 256);
    if (entry == script->entries.end()) return 0;
    // Both sizes are read as capacities and not updated.
    Write(entry->second.headWord, headWord, *headWordSize);
    Write(entry->second.result, result, *resultSize);
    return 1;
}

std::int32_t Init() {
    if (!script) return 0;
    // Counted even when the scripted result is a failure.
    ++script->inits;
    return script->initResult;
}

std::int32_t Close() {
    if (script) ++script->closes;
    return 1;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void SetWordSearchScript(mv::touch::testing::WordSearchScript* next) {
    script = next;
}

#ifdef MV_JAPANESE_TO_ENGLISH
__attribute__((visibility("default"))) std::int32_t InitJEDict() { return Init(); }
__attribute__((visibility("default"))) std::int32_t CloseJEDict() { return Close(); }
__attribute__((visibility("default"))) std::int32_t SearchWordIndexJE(char* first, char* second, char* result,
                                                                      std::uint32_t* resultSize, char* headWord,
                                                                      std::uint32_t* headWordSize, std::uint32_t* out1,
                                                                      std::uint32_t* out2, std::int32_t constant) {
    return Search(first, second, result, resultSize, headWord, headWordSize, out1, out2, constant);
}
#else
__attribute__((visibility("default"))) std::int32_t InitDict(std::int32_t argument) {
    // Any other argument fails without being counted.
    return argument == 1 ? Init() : 0;
}
__attribute__((visibility("default"))) std::int32_t CloseDict() { return Close(); }
__attribute__((visibility("default"))) std::int32_t SearchWordIndex(char* first, char* second, char* result,
                                                                    std::uint32_t* resultSize, char* headWord,
                                                                    std::uint32_t* headWordSize, std::uint32_t* out1,
                                                                    std::uint32_t* out2, std::int32_t constant) {
    return Search(first, second, result, resultSize, headWord, headWordSize, out1, out2, constant);
}
#endif
}
