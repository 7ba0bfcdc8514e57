#pragma once
// The script of the test word-search libraries (built as EJWSCAN32.DLL and
// JEWSCAN32.DLL into a folder of their own). A test keeps a library loaded
// and hands it a script through its SetWordSearchScript entry point.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mv::touch::testing {

struct WordSearchScript {
    struct Entry {
        std::string headWord;
        std::string result;  // the bytes written to the result buffer
    };
    std::map<std::string, Entry> entries;  // by the second text
    int initResult = 1;
    // A non-empty text replaces the second text in its buffer.
    std::string rewrittenKey;
    // What was asked: the first and the second text of each search.
    std::vector<std::pair<std::string, std::string>> searches;
    int inits = 0;
    int closes = 0;
    // Called at each search, while the window waits for it.
    std::function<void()> duringSearch;
};

using SetWordSearchScriptFunction = void (*)(WordSearchScript*);

}  // namespace mv::touch::testing
