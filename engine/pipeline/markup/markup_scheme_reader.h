#pragma once
// Reads a markup scheme into a tag table: the TAG definitions with their
// name lists, the CHARREF definitions and the global TRANSLATEATTRIBUTES
// list. What it cannot use it reports and skips; a scheme that breaks off
// keeps what was read before the break.

#include <cstdint>
#include <istream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pipeline/markup/markup_scheme_item.h"
#include "engine/pipeline/markup/markup_tags_tokenizer.h"

namespace mv {

class MarkupErrorSink;
class MarkupTags;
class TokenTextStore;
struct MarkupSchemeTagSets;

class MarkupSchemeReader {
public:
    MarkupSchemeReader() = default;
    MarkupSchemeReader(const MarkupSchemeReader&) = delete;
    MarkupSchemeReader& operator=(const MarkupSchemeReader&) = delete;

    // Reads the whole scheme into `tags`, keeps a copy in the process's
    // scheme cache under `key` (a file's path when checkTime is set, else a
    // built-in scheme's name) and gives the table `store`. The cache needs a
    // file's time: a file that does not exist throws FileNotFoundException.
    void ReadScheme(MarkupTags& tags, const std::string& key, bool checkTime, std::istream& input,
                    TokenTextStore* store, MarkupErrorSink* errors);

    // The pushed-back item if there is one, else the scanner's next.
    MarkupSchemeItem NextItem(std::u16string& text);
    // Keeps one item for the next NextItem; a second push-back replaces it.
    void PushBack(MarkupSchemeItem kind, std::u16string text);

private:
    void ParseTagElement(MarkupTags& tags, const std::u16string& definition, MarkupErrorSink* errors);
    void ParseTagDefinition(std::u16string& name, MarkupSchemeTagSets& flags, const std::u16string& definition,
                            MarkupErrorSink* errors);
    void ParseCharRef(MarkupTags& tags, const std::u16string& definition);
    void ParseTranslateAttributes(MarkupTags& tags);
    // Words up to the next item that is no word, comment or white space;
    // that item is pushed back.
    void ReadNameList(std::set<std::u16string>& names);

    MarkupTagsTokenizer tokenizer_;
    MarkupSchemeItem pushedKind_ = MarkupSchemeItem::None;
    std::u16string pushedText_;
};

// The words of a TAG or CHARREF element after its keyword, up to its ">".
std::vector<std::u16string> SplitSchemeWords(std::u16string_view definition);
// The value of a NAME=... word: after the first "=", without one double
// quote at either end; empty without a value.
std::u16string SchemeAttributeValue(std::u16string_view word);
// The hexadecimal value of a word's value, after one optional "x"; an empty
// value is 0. False when the value holds anything but hexadecimal digits.
bool ParseSchemeHex(std::u16string_view word, std::uint32_t* value);

}  // namespace mv
