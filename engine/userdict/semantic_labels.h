#pragma once
// The label words users write in semantic slots, each bound to one semantic
// code, and the conversions between label texts and codes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dictionary/semantic_slot.h"

namespace mv {

struct SemanticLabelEntry {
    const char* name;
    std::uint8_t flags;
    std::int16_t code;
};

// In byte order of the names.
extern const SemanticLabelEntry kSemanticLabels[];
extern const int kSemanticLabelCount;

// Stands for no explicit semantics.
inline constexpr const char* kAutomaticSemantics = "automatic";

int SemanticAtomCount();
std::u16string SemanticAtomName(int n);
// Throws UserSemantics::InvalidSemanticLabel for a word that is no label.
const SemanticLabelEntry& LookupSemanticLabel(std::string_view word);
// The sorted names of the labels that cover the codes.
std::vector<std::u16string> SemanticCodesToLabels(const std::vector<std::int16_t>& codes);

namespace UserSemantics {

class InvalidSemanticLabel {
public:
    explicit InvalidSemanticLabel(std::string word) : word_(std::move(word)) {}
    const std::string& Word() const noexcept { return word_; }

private:
    std::string word_;
};

// Fills the slot from a text of label words separated by white space; the
// slot is written only when the whole text is valid. overflow, when given,
// tells whether more than ten codes were named.
void ParseLabels(SemanticSlot& slot, std::string_view text, bool mode, bool* overflow = nullptr);

}  // namespace UserSemantics

}  // namespace mv
