#pragma once
// The dictionary list of an engine's preferences ("Dictionary_0",
// "Dictionary_1", … up to the first empty value) and the selection that the
// page-information server keeps per browser window or page: dictionaries to
// add and to remove. Shared by the clients that take their engine from the
// helper (the web proxy, the browser bar). Failures are thrown as HRESULTs.

#include <string>
#include <string_view>
#include <vector>

#include "interfaces/engine.h"

namespace mv::helper {

using DictionaryList = std::vector<std::u16string>;

struct DictionarySelection {
    DictionaryList technicalToAdd;
    DictionaryList userToAdd;
    DictionaryList technicalToRemove;
    DictionaryList userToRemove;
};

// Letters below 127 in lower case: dictionary names compare in this form.
std::u16string NormalizeDictionaryName(std::u16string_view name);

// The names up to the first empty value; a list without its empty end fails
// with the HRESULT of the read.
DictionaryList ReadDictionaryList(ITranslationPreferences2* preferences);

// Rewrites the engine's list: archives, user, technical, then built-in
// dictionaries; the removed ones and names of no kind dropped, the added ones
// first of their group in reverse order; then one empty value. Names compare
// without ASCII case and keep their spelling (paths are case-sensitive).
// E_OUTOFMEMORY when the engine's preferences lack ITranslationPreferences2.
void ApplyDictionarySelection(ITranslationEngine3* engine, const DictionarySelection& selection);

}  // namespace mv::helper
