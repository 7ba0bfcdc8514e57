// The manager's user-dictionary editing facet: new entries; creating files,
// checking and storing entries are not built yet.

#include "engine/browsing/dictionary_browsing_manager.h"
#include "engine/browsing/ud_standalone_entry.h"
#include "engine/server/com_entry_point.h"

namespace mv {

HRESULT DictionaryBrowsingManager::CreateNewUserDictionary(BSTR) { return E_NOTIMPL; }

HRESULT DictionaryBrowsingManager::NewEntry(IDispatch** udEntry) {
    if (!udEntry) return E_POINTER;
    *udEntry = nullptr;
    return MappingEntryPoint([&]() -> HRESULT {
        *udEntry = UDStandaloneEntry::Create().Detach();
        return S_OK;
    });
}

HRESULT DictionaryBrowsingManager::ValidateEntry(IDispatch*, IDispatch*) { return E_NOTIMPL; }
HRESULT DictionaryBrowsingManager::UpdateEntry(BSTR, IDispatch*, IDispatch*, IDispatch*) { return E_NOTIMPL; }

}  // namespace mv
