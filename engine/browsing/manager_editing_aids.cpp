// The manager's aids for entry editors (inflection helper, Japanese editor
// helper): not built yet.

#include "engine/browsing/dictionary_browsing_manager.h"

namespace mv {

HRESULT DictionaryBrowsingManager::CreateInflection(BSTR, BSTR, BSTR*) { return E_NOTIMPL; }
HRESULT DictionaryBrowsingManager::POSGuess(BSTR, BSTR*, BSTR*) { return E_NOTIMPL; }
HRESULT DictionaryBrowsingManager::GetKanaPostpositionMenuForPOS(BSTR, BSTR, BSTR, BSTR, VARIANT*) { return E_NOTIMPL; }
HRESULT DictionaryBrowsingManager::GetJPOSMenu(BSTR, BSTR, BSTR, BSTR, BSTR, LONG*, VARIANT*) { return E_NOTIMPL; }

}  // namespace mv
