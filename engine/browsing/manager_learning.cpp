// The manager's learning facet: not built yet.

#include "engine/browsing/dictionary_browsing_manager.h"

namespace mv {

HRESULT DictionaryBrowsingManager::get_ResetAllWeightsAvailable(BSTR, LONG*) { return E_NOTIMPL; }
HRESULT DictionaryBrowsingManager::ResetAllWeights(BSTR) { return E_NOTIMPL; }

}  // namespace mv
