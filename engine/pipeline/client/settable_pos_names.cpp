/*
 * Maps part-of-speech names to the pair of token types that open and close a tagged stretch. One
 * constant table serves lookups by row and by name; a lookup by name first finds the row and then
 * reads the tags from it, so the two ways cannot disagree.
 */
#include "engine/pipeline/client/settable_pos_names.h"

#include <array>

#include "engine/pipeline/token.h"

namespace mv {
namespace {

struct SettableName {
    std::u16string_view name;
    POSTagTypes tags;
};

// Rows count from 0, and Group must stay at row 6 to match kSettablePOSGroupRow. Too many rows
// fail to compile, but a missing one would leave a last row with an empty name and zero tags.
constexpr std::array<SettableName, kSettablePOSCount> kSettableNames{{
    {u"Noun", {tokentype::POSNoun, tokentype::EndPOSNoun}},
    {u"Verb", {tokentype::POSVerb, tokentype::EndPOSVerb}},
    {u"Adjective", {tokentype::POSAdjective, tokentype::EndPOSAdjective}},
    {u"Adverb", {tokentype::POSAdverb, tokentype::EndPOSAdverb}},
    {u"Auxiliary", {tokentype::POSAuxiliary, tokentype::EndPOSAuxiliary}},
    {u"Conjunction", {tokentype::POSConjunction, tokentype::EndPOSConjunction}},
    {u"Group", {tokentype::POSGroup, tokentype::EndPOSGroup}},
    {u"Noun Phrase", {tokentype::POSNounPhrase, tokentype::EndPOSNounPhrase}},
    {u"Verb Phrase", {tokentype::POSVerbPhrase, tokentype::EndPOSVerbPhrase}},
    {u"Adjective Phrase", {tokentype::POSAdjPhrase, tokentype::EndPOSAdjPhrase}},
    {u"Adverb Phrase", {tokentype::POSAdverbPhrase, tokentype::EndPOSAdverbPhrase}},
    {u"Prepositional Phrase", {tokentype::POSPrepPhrase, tokentype::EndPOSPrepPhrase}},
    {u"Untranslated", {tokentype::POSLiteral, tokentype::EndPOSLiteral}},
}};

}  // namespace

// A row of 13 or more throws std::out_of_range. The view refers to a string literal and stays
// valid.
std::u16string_view SettablePOSName(std::size_t row) { return kSettableNames.at(row).name; }

POSTagTypes SettablePOSTagTypes(std::size_t row) { return kSettableNames.at(row).tags; }

std::size_t SettablePOSIndexFromName(std::u16string_view name) {
    for (std::size_t row = 0; row < kSettableNames.size(); ++row) {
        if (kSettableNames[row].name == name) return row;
    }
    // So "noun" in lower case gives row 6, as does an empty name.
    return kSettablePOSGroupRow;
}

POSTagTypes POSTagTypesForName(std::u16string_view name) {
    return SettablePOSTagTypes(SettablePOSIndexFromName(name));
}

}  // namespace mv
