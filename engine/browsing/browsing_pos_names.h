#pragma once
// Dictionary part-of-speech codes seen in browsing names: "VT07e" is a
// "Verb" with sub-POS "Transitive/Particle/Preposition".

#include <string>
#include <string_view>

namespace mv {

class FinePOS_EX;

struct BrowsingPOS {
    std::u16string pos;
    std::u16string subPOS;  // "Unknown" unless the code names one
};

// The browsing part of speech of a POS code name. The grammar codes are
// consulted only for prepositions, and only when the first is given.
BrowsingPOS BrowsingPOSNames(std::string_view name, const char* firstGrammarCode = nullptr,
                             const char* secondGrammarCode = nullptr);
std::u16string BrowsingPOSName(std::string_view name);

// The name of the fine POS's code in the dictionary layer's table; empty for
// a code without one.
std::string POSCodeName(const FinePOS_EX& finePOS);

}  // namespace mv
