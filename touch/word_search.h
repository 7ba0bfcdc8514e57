#pragma once
// Dictionary-mode look-up: the touched word looked up in the English-to-
// Japanese word-search library, then in the Japanese-to-English one, each
// loaded from a folder for the one look-up and freed after it.

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/module.h"
#include "touch/word_search_text.h"

namespace mv::touch {

class WordSearch {
public:
    // The words at a position of a text, as the language component proposes
    // them (kind 1: the words the touch window asks for); empty when none.
    using Candidates = std::function<std::vector<std::u16string>(int kind, const std::u16string& text, int position)>;

    // `folder` holds the two libraries (the program's folder).
    WordSearch(std::string folder, Candidates candidates);
    ~WordSearch();
    WordSearch(const WordSearch&) = delete;
    WordSearch& operator=(const WordSearch&) = delete;

    // Keys and context in code page 932, position in characters of the
    // context. True when an entry was found; head and body end with CR LF.
    bool LookUpWord(const std::string& key1, const std::string& key2, const std::string& context, std::string& head,
                    std::string& body, EntryInformation& information, long position);

    bool SearchEJ(const std::string& first, const std::string& second, std::string& head, std::string& body,
                  EntryInformation& information);
    bool SearchJE(const std::string& first, const std::string& second, std::string& head, std::string& body);

    bool LoadEJ();
    void UnloadEJ();
    bool LoadJE();
    void UnloadJE();

private:
    struct Library {
        HMODULE module = nullptr;
        bool initialised = false;
        FARPROC close = nullptr;
        FARPROC search = nullptr;
    };
    bool Load(Library& library, const char* fileName, const char* init, const char* close, const char* search,
              bool withArgument);
    static void Unload(Library& library);
    bool LookUpJapanese(const std::string& key2, const std::string& context, std::string& head, std::string& body,
                        long position);

    std::string folder_;
    Candidates candidates_;
    Library english_;
    Library japanese_;
};

}  // namespace mv::touch
