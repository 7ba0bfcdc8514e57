/*
 * Maps the analyser's fine part-of-speech names to the broader names browsing clients see. The
 * name's prefix picks the part of speech, and verbs, adjectives and prepositions are then refined
 * through the code tables or a grammar code. A name that fits no branch keeps the starting values
 * "Special" and "Unknown".
 */
#include "engine/browsing/browsing_pos_names.h"

#include "engine/analysis/pos_names.h"
#include "engine/browsing/browsing_names.h"
#include "engine/dictionary/dictionary_ex.h"

namespace mv {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

BrowsingPOS BrowsingPOSNames(std::string_view name, const char* firstGrammarCode, const char* secondGrammarCode) {
    BrowsingPOS result{u"Special", std::u16string(kUnknownName)};
    const auto prefix = [&](std::string_view p) { return name.starts_with(p); };
    // A two-character name starting with N is a noun whatever follows; longer ones need the listed
    // prefixes, so "NEG-ADV" goes on to the adverb branch.
    if (name == "N" || (name.size() == 2 && name[0] == 'N') || prefix("PRN") || prefix("NEG-PRN")) {
        result.pos = u"Noun";
    } else if (name.size() >= 3 && name[0] == 'V' && (name[1] == 'I' || name[1] == 'T') && IsDigit(name[2])) {
        result.pos = u"Verb";
        // A code without a table entry gives "Special", so "Unknown" never remains for a verb.
        result.subPOS = VerbCodeSubPOSName(name).value_or(u"Special");
    } else if ((prefix("ADJ") && !prefix("ADJUNCT")) || prefix("QUADJ")) {
        result.pos = u"Adjective";
        result.subPOS = AdjectiveCodeSubPOSName(name).value_or(u"Special");
    } else if (prefix("ADV") || prefix("NEG-ADV")) {
        result.pos = u"Adverb";
    } else if (prefix("PREP")) {
        result.pos = u"Preposition";
        if (firstGrammarCode && secondGrammarCode) {
            const std::string_view second(secondGrammarCode);
            // The fourth character is tested before the fifth, so "00011" gives "Adjectivish" and
            // "00001" "Adverbish". The first grammar code only has to be present; its content is
            // not read.
            if (second.size() > 3 && second[3] == '1') {
                result.subPOS = u"Adjectivish";
            } else if (second.size() > 4 && second[4] == '1') {
                result.subPOS = u"Adverbish";
            }
        }
    } else if (prefix("PP") || prefix("LOC") || prefix("NEG-LOC")) {
        result.pos = u"Prepositional Phrase";
    } else if (prefix("CONJ") || prefix("SCONJ")) {
        result.pos = u"Conjunction";
    }
    return result;
}

std::u16string BrowsingPOSName(std::string_view name) { return BrowsingPOSNames(name).pos; }

std::string POSCodeName(const FinePOS_EX& finePOS) {
    // A code without a name comes back as null, which must not reach the std::string constructor;
    // the caller gets an empty string.
    const char* name = POSName(finePOS.POSCode());
    return name ? std::string(name) : std::string();
}

}  // namespace mv
