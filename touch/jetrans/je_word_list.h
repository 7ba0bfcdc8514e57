#pragma once
// The word list of the Japanese-to-English stand-in engine: Japanese words
// and the English word each stands for, one "japanese<TAB>english" line each
// in UTF-8, built at build time from Debian's edict. Translation goes word by
// word, longest match first; what the list lacks passes through unchanged.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mv::jetrans {

class JEWordList {
public:
    // Lines without a tab, and empty keys, are skipped; the first line of a key wins.
    static JEWordList FromText(std::string_view utf8Lines);
    // An unreadable file gives an empty list.
    static JEWordList FromFile(const std::string& path);

    std::size_t size() const { return words_.size(); }
    // The sentence word by word: known words become their English, runs of
    // other characters pass through; words are parted by one space.
    std::u16string Translate(std::u16string_view sentence) const;

private:
    std::unordered_map<std::u16string, std::u16string> words_;
    std::size_t longestKey_ = 0;
};

// Where sentences end: after 。！？ and . ! ? (with the closing brackets and
// quotes right after them), at the start of a blank line, and at the end of
// the text when something other than white space is left. Character
// positions, ascending, each greater than the one before.
std::vector<unsigned> FindJapaneseSentenceEnds(std::u16string_view text);

// The list the engine uses: the file that HKEY_CURRENT_USER
// "Software\Merovance\PiloJETransEngine" value "WordList" names, else
// "PiloJETransEngine.words" beside the engine's library. Loaded once per
// path; shared by the engines of the process.
std::shared_ptr<const JEWordList> CurrentWordList();

}  // namespace mv::jetrans
