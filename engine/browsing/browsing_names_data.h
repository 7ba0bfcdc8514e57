#pragma once
// The rows of the browsing vocabulary, generated from data/browsing_names.txt.
// Read them through browsing_names.h.

namespace mv {

struct BrowsingPOSRow {
    const char16_t* name;
    int grossPOS;  // -1: no user-dictionary part of speech
};

struct BrowsingInflectionRow {
    const char16_t* pos;
    const char16_t* name;
    int index;  // source inflection text of a user entry; -1: none
};

struct BrowsingSubPOSRow {
    int grossPOS;
    int subtype;
    const char16_t* name;
};

struct BrowsingCodeRow {
    const char* code;
    const char16_t* subPOS;
};

struct BrowsingFormRow {
    const char16_t* inflection;
    const char* form;
};

struct BrowsingNamedCodeRow {
    const char16_t* table;
    const char16_t* name;
    int code;
};

extern const BrowsingPOSRow kBrowsingPOSRows[];
extern const int kBrowsingPOSRowsCount;
extern const BrowsingInflectionRow kSourceInflectionRows[];
extern const int kSourceInflectionRowsCount;
extern const BrowsingInflectionRow kTranslationInflectionRows[];
extern const int kTranslationInflectionRowsCount;
extern const char16_t* const kTranslationInflectionsShown[];
extern const int kTranslationInflectionsShownCount;
extern const BrowsingSubPOSRow kSubPOSRows[];
extern const int kSubPOSRowsCount;
// pos: the part of speech, name: the slot name.
extern const BrowsingInflectionRow kSemanticSlotRows[];
extern const int kSemanticSlotRowsCount;
extern const BrowsingCodeRow kVerbCodeRows[];
extern const int kVerbCodeRowsCount;
extern const BrowsingCodeRow kAdjectiveCodeRows[];
extern const int kAdjectiveCodeRowsCount;
extern const BrowsingFormRow kTranslationInflectionFormRows[];
extern const int kTranslationInflectionFormRowsCount;
extern const BrowsingNamedCodeRow kEditorNameRows[];
extern const int kEditorNameRowsCount;

}  // namespace mv
