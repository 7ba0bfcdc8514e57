// The manager's learning facet: whether a configured dictionary's learnt
// weights can be forgotten, and forgetting them, with its watchers told.

#include "engine/browsing/dictionary_browsing_manager.h"
#include "engine/server/com_entry_point.h"
#include "engine/server/prefs_interface_wrapper.h"
#include "platform/com/bstr.h"

namespace mv {

HRESULT DictionaryBrowsingManager::get_ResetAllWeightsAvailable(BSTR dictName, LONG* available) {
    if (!available) return E_POINTER;
    return MappingEntryPoint([&]() -> HRESULT {
        *available = 0;
        const std::u16string name(BstrView(dictName));
        const PrefsInterfaceWrapper prefs(preferences_.Get());
        // A failing kind test of the preferences is the answer.
        if (!prefs.IsSystemDictionaryFileName(name) && !prefs.IsTechnicalDictionaryFileName(name) &&
            !prefs.IsUserDictionaryFileName(name)) {
            return S_OK;
        }
        try {
            if (FindConfiguredDictionary(name).GetLearningInterface(true)) *available = 1;
        } catch (...) {
            // Not open, or no weights: nothing to reset.
        }
        return S_OK;
    });
}

HRESULT DictionaryBrowsingManager::ResetAllWeights(BSTR dictName) {
    return MappingEntryPoint([&]() -> HRESULT {
        const std::u16string name(BstrView(dictName));
        const Dictionary_EX dictionary = FindConfiguredDictionary(name);
        Dictionary_EX::LearningInterface* learning = dictionary.GetLearningInterface(true);
        if (!learning) return S_OK;
        learning->ResetAllWeights();
        NotifyDictionaryChanged(name, nullptr, nullptr);
        return S_OK;
    });
}

}  // namespace mv
