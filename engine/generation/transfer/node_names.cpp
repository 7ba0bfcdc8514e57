#include "engine/generation/transfer/node_names.h"

#include "engine/analysis/pos_names.h"
#include "engine/dictionary/japanese_categories.h"
#include "engine/generation/generation_node.h"

namespace mv {

std::string_view CategoryNameOf(std::int32_t code) {
    // The range test comes first, so POSName is asked about codes 0 to 14999 and nothing else.
    const char* name = code >= 0 && code < kFirstInternalCategory ? POSName(code) : nullptr;
    return name != nullptr ? std::string_view(name) : std::string_view("<<BAD>>");
}

std::int32_t CategoryCodeOfName(std::string_view name) {
    int code = POSCodeOfName(name);
    return code < 0 ? 0 : code;
}

std::string_view JapaneseCategoryNameOf(std::int32_t category) {
    const char* name = JapaneseCategoryName(category);
    return name != nullptr ? std::string_view(name) : std::string_view();
}

std::int32_t JapaneseCategoryCodeOfName(std::string_view name) { return JapaneseCategoryCode(name); }

std::optional<std::string> EntryKeyOf(const GenerationNode& node) {
    if (!node.entryPair) return std::nullopt;
    return node.entryPair->finePOS.Entry().KeyText();
}

std::optional<std::string> BaseFormKeyOf(const GenerationNode& node) {
    if (!node.entryPair) return std::nullopt;
    FinePOS_EX base = node.entryPair->finePOS.BaseForm();
    // An entry without a base form answers with its own key.
    if (base.EntryRep() == nullptr) return node.entryPair->finePOS.Entry().KeyText();
    return base.Entry().KeyText();
}

bool IsPassedOverCategory(std::int32_t code) {
    return code == kCat5Skip || code == kCatCLOSEQ || code == kCatGONE || code == kCatOPENQ;
}

std::size_t SjisCharLength(std::string_view text, std::size_t i) {
    auto lead = static_cast<unsigned char>(text[i]);
    bool isLead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    // A lead byte at the end of the text or before a NUL counts as one byte, so stepping by the
    // result cannot pass the end.
    return isLead && i + 1 < text.size() && text[i + 1] != '\0' ? 2 : 1;
}

bool SjisEndsWithOnBoundary(std::string_view value, std::string_view suffix) {
    if (suffix.size() > value.size()) return false;
    std::size_t start = value.size() - suffix.size();
    std::size_t i = 0;
    while (i < start) i += SjisCharLength(value, i);
    // A trail byte can equal an ASCII letter. With value 0x83 0x41 and suffix "A", start is 1 but
    // the walk goes from 0 to 2, so the suffix is refused.
    return i == start && value.substr(start) == suffix;
}

}  // namespace mv
