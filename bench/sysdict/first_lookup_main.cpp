// Opens a compiled dictionary and looks up one word, as the first thing a
// fresh process does; the fresh-process benchmark starts it once per run.
// Prints the microseconds that open and look-up took inside the process.
// Exit status: 0 when the word is found, 1 when not, 2 on a bad call.

#include <chrono>
#include <cstdio>
#include <exception>

#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/open_compiled_dictionary.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sysdict_first_lookup DICTIONARY WORD\n");
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        const mv::Dictionary_EX dictionary = mv::OpenCompiledDictionaryFile(argv[1]);
        const bool found = !dictionary.Lookup(argv[2]).AtEnd();
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        std::printf("%lld\n", static_cast<long long>(took.count()));
        return found ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sysdict_first_lookup: %s\n", error.what());
        return 2;
    }
}
