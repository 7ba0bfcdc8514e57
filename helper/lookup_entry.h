#pragma once
// One result of a dictionary look-up as the helper keeps it, and the
// TransDictResults XML written from a list of them.

#include <string>
#include <vector>

namespace mv::helper {

struct LookupEntry {
    std::u16string source;        // the entry's own source form
    std::u16string sourcePOS;
    std::u16string sourceSubPOS;  // may be empty
    std::u16string target;        // the entry's own translation
    std::vector<std::u16string> sourceInflections;
    std::vector<std::u16string> targetInflections;  // every form, target first
    std::u16string dictionaryName;                 // as the engine names it
};

// The texts joined with ", ".
std::u16string JoinTexts(const std::vector<std::u16string>& texts);

}  // namespace mv::helper
