/*
 * Answers questions about the browsing vocabulary by scanning fixed tables from first row to last.
 * Single look-ups return the first matching row and give nullopt when there is none; list
 * functions collect matching rows in table order. Nothing is cached or changed, and results are
 * copies, so callers may keep or alter them. Row order therefore matters to clients, both for the
 * order of lists and for which duplicate wins.
 */
#include "engine/browsing/browsing_names.h"

#include "engine/browsing/browsing_names_data.h"

namespace mv {

namespace {

// Shared by the inflection and slot lists. The comparison is by text, not by pointer, because
// posName is a string_view. An unknown part of speech matches no row and gives an empty list.
std::vector<std::u16string> NamesOf(const BrowsingInflectionRow* rows, int count, std::u16string_view posName) {
    std::vector<std::u16string> names;
    for (int i = 0; i < count; ++i) {
        if (rows[i].pos == posName) names.emplace_back(rows[i].name);
    }
    return names;
}

// The whole code must match, suffix included: "VT07" does not find a row for "VT07e".
std::optional<std::u16string> CodeSubPOS(const BrowsingCodeRow* rows, int count, std::string_view code) {
    for (int i = 0; i < count; ++i) {
        if (rows[i].code == code) return std::u16string(rows[i].subPOS);
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::u16string> BrowsingPOSNameList() {
    std::vector<std::u16string> names;
    for (int i = 0; i < kBrowsingPOSRowsCount; ++i) names.emplace_back(kBrowsingPOSRows[i].name);
    return names;
}

std::optional<int> GrossPOSOfName(std::u16string_view posName) {
    for (int i = 0; i < kBrowsingPOSRowsCount; ++i) {
        // A negative grossPOS marks a name without a user-dictionary counterpart; such a row is
        // passed over, so the caller gets nullopt rather than -1.
        if (kBrowsingPOSRows[i].name == posName && kBrowsingPOSRows[i].grossPOS >= 0) return kBrowsingPOSRows[i].grossPOS;
    }
    return std::nullopt;
}

std::optional<std::u16string> POSNameOfGrossPOS(int grossPOS) {
    for (int i = 0; i < kBrowsingPOSRowsCount; ++i) {
        // The sign test keeps a call with -1 from matching the rows that use -1 as their "none"
        // mark.
        if (kBrowsingPOSRows[i].grossPOS >= 0 && kBrowsingPOSRows[i].grossPOS == grossPOS) {
            return std::u16string(kBrowsingPOSRows[i].name);
        }
    }
    return std::nullopt;
}

std::vector<std::u16string> SourceInflectionNameList(std::u16string_view posName) {
    return NamesOf(kSourceInflectionRows, kSourceInflectionRowsCount, posName);
}

std::vector<std::u16string> TranslationInflectionNameList(std::u16string_view posName) {
    return NamesOf(kTranslationInflectionRows, kTranslationInflectionRowsCount, posName);
}

// The name alone decides; the part of speech it belongs to is not considered.
bool TranslationInflectionNamePreferredShown(std::u16string_view inflectionName) {
    for (int i = 0; i < kTranslationInflectionsShownCount; ++i) {
        if (kTranslationInflectionsShown[i] == inflectionName) return true;
    }
    return false;
}

// Slot rows reuse the inflection row layout, with the slot's name in the name field, so the same
// filter serves.
std::vector<std::u16string> SemanticSlotNameList(std::u16string_view posName) {
    return NamesOf(kSemanticSlotRows, kSemanticSlotRowsCount, posName);
}

std::optional<std::u16string> SubPOSName(int grossPOS, int subtype) {
    for (int i = 0; i < kSubPOSRowsCount; ++i) {
        // Both numbers must match, so one subtype number can carry a different name under each
        // gross part of speech.
        if (kSubPOSRows[i].grossPOS == grossPOS && kSubPOSRows[i].subtype == subtype) {
            return std::u16string(kSubPOSRows[i].name);
        }
    }
    return std::nullopt;
}

// Reverse of SubPOSName. Should two subtypes share a name under one gross part of speech, the
// earlier row decides.
std::optional<int> SubtypeOfSubPOSName(int grossPOS, std::u16string_view subPOSName) {
    for (int i = 0; i < kSubPOSRowsCount; ++i) {
        if (kSubPOSRows[i].grossPOS == grossPOS && kSubPOSRows[i].name == subPOSName) return kSubPOSRows[i].subtype;
    }
    return std::nullopt;
}

// Verb and adjective codes have separate tables, so a code is found only through the function for
// its own kind.
std::optional<std::u16string> VerbCodeSubPOSName(std::string_view code) {
    return CodeSubPOS(kVerbCodeRows, kVerbCodeRowsCount, code);
}

std::optional<std::u16string> AdjectiveCodeSubPOSName(std::string_view code) {
    return CodeSubPOS(kAdjectiveCodeRows, kAdjectiveCodeRowsCount, code);
}

// The key is UTF-16 like the other client names, while the form is returned as narrow text.
std::optional<std::string> TranslationInflectionForm(std::u16string_view inflectionName) {
    for (int i = 0; i < kTranslationInflectionFormRowsCount; ++i) {
        if (kTranslationInflectionFormRows[i].inflection == inflectionName) {
            return std::string(kTranslationInflectionFormRows[i].form);
        }
    }
    return std::nullopt;
}

std::optional<int> EditorCodeOfName(std::u16string_view table, std::u16string_view name) {
    for (int i = 0; i < kEditorNameRowsCount; ++i) {
        // Names are looked up within one table only, so the same name may have different codes in
        // different tables.
        if (kEditorNameRows[i].table == table && kEditorNameRows[i].name == name) return kEditorNameRows[i].code;
    }
    return std::nullopt;
}

}  // namespace mv
