// The manager's export and import facet: not built yet.

#include "engine/browsing/dictionary_browsing_manager.h"

namespace mv {

HRESULT DictionaryBrowsingManager::Export(VARIANT, IDispatch*, BSTR*) { return E_NOTIMPL; }
HRESULT DictionaryBrowsingManager::Import(BSTR, BSTR, IDispatch*, IDispatch*) { return E_NOTIMPL; }
HRESULT DictionaryBrowsingManager::get_FileSuffix(BSTR*) { return E_NOTIMPL; }

}  // namespace mv
