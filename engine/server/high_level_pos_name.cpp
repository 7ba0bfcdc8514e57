/*
 * Maps a fine part-of-speech id to its POS code and that code to a gross class name, with a range
 * check before each step.
 */
#include "engine/server/high_level_pos_name.h"

#include <climits>

#include "engine/analysis/pos_classes.h"
#include "engine/dictionary/grammar_categories.h"
#include "engine/server/engine_identity.h"

namespace mv {

std::optional<std::u16string_view> HighLevelPOSName(unsigned int fineSourcePOS) {
    // Ids above INT_MAX have no equal int value and could turn negative in the cast below, so they
    // get no name.
    if (fineSourcePOS > static_cast<unsigned int>(INT_MAX)) return std::nullopt;
    const int code = GrammarCategoryToPOSCode(static_cast<int>(fineSourcePOS));
    if (code < 0 || code > 60001) return std::nullopt;
    switch (GrossPOSOfCode(code)) {
        case kGrossNoun: return u"Noun";
        case kGrossVerb: return u"Verb";
        case kGrossAdjective: return u"Adjective";
        case kGrossPrepositionalPhrase: return engine_line::kPrepositionalPhraseName;
        case kGrossAdverb: return u"Adverb";
        case kGrossPreposition: return u"Preposition";
        case kGrossConjunction: return u"Conjunction";
        default: return u"MiscOther";
    }
}

}  // namespace mv
