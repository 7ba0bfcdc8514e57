// The manager's look-up facet: not built yet.

#include "engine/browsing/dictionary_browsing_manager.h"

namespace mv {

HRESULT DictionaryBrowsingManager::get_SupportedLookupOns(VARIANT*) { return E_NOTIMPL; }
HRESULT DictionaryBrowsingManager::get_SupportedLookupModes(VARIANT*) { return E_NOTIMPL; }
HRESULT DictionaryBrowsingManager::get_SupportedLookupPOSes(VARIANT*) { return E_NOTIMPL; }
HRESULT DictionaryBrowsingManager::Lookup(BSTR, BSTR, BSTR, BSTR, IDispatch*) { return E_NOTIMPL; }

}  // namespace mv
