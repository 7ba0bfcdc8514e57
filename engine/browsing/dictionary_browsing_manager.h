#pragma once
// The browsing manager: the one COM object through which dictionary viewers
// and editors see the dictionaries of one preferences object. Ten facets,
// each a dual interface on IDictionaryBrowsing, answer with one identity.
// The manager keeps only the preferences object and its change watchers;
// every operation reads the dictionaries from the preferences when called.
//
// Every live manager is listed process-wide, so that a change made through
// one reaches the watchers of all whose preferences list the dictionary, and
// holds a lock on the engine server while it lives.
//
// The facets' methods are spread over one source file per facet
// (manager_<facet>.cpp).

#include <mutex>
#include <string>
#include <vector>

#include "engine/dictionary/dictionary_ex.h"
#include "engine/server/engine_server_module.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/com_ptr.h"

namespace mv {

class DictionaryBrowsingManager final
    : public atl::DispatchObject<atl::DispatchImpl<IDictionaryBrowsing_Lookup>,
                                 atl::DispatchImpl<IDictionaryBrowsing_EntryDetailsView>,
                                 atl::DispatchImpl<IDictionaryBrowsing_DictionaryInfo>,
                                 atl::DispatchImpl<IDictionaryBrowsing_UDEditing>,
                                 atl::DispatchImpl<IDictionaryBrowsing_ExportImport>,
                                 atl::DispatchImpl<IDictionaryBrowsing_Learning>,
                                 atl::DispatchImpl<IDictionaryBrowsing_InflectionHelper>,
                                 atl::DispatchImpl<IDictionaryBrowsing_DictionaryWatcher>,
                                 atl::DispatchImpl<IDictionaryBrowsing_EJUDEditorHelper>> {
public:
    // A new manager over the preferences (not null), as IDispatch with one
    // reference for the caller.
    static ComPtr<IDispatch> Create(IDispatch* preferences);

    // Tells the watchers of every live manager whose preferences list the
    // dictionary under exactly this name. Failures of watchers are ignored;
    // no lock is held while a watcher runs.
    static void NotifyDictionaryChanged(const std::u16string& dictionaryName, IDispatch* oldEntry,
                                        IDispatch* newEntry);
    // Number of live managers (for tests and diagnostics).
    static std::size_t LiveManagerCount();

    IDispatch* Preferences() const { return preferences_.Get(); }
    // The opened dictionary configured under the name, compared after a
    // leading "builtin://" and then "file:///" are removed from both sides;
    // throws E_INVALIDARG when there is none.
    Dictionary_EX FindConfiguredDictionary(const std::u16string& dictionaryName) const;

    HRESULT QueryInterface(REFIID riid, void** out) override;

    // IDictionaryBrowsing (every facet)
    HRESULT get_TranslationPreferencesObject(IDispatch** preferences) override;
    HRESULT get_DictionaryBrowsingSchema(IDispatch** schema) override;
    // IDictionaryBrowsing_Lookup (manager_lookup.cpp)
    HRESULT get_SupportedLookupOns(VARIANT* lookupOns) override;
    HRESULT get_SupportedLookupModes(VARIANT* lookupModes) override;
    HRESULT get_SupportedLookupPOSes(VARIANT* lookupPOSes) override;
    HRESULT Lookup(BSTR text, BSTR lookupOn, BSTR lookupMode, BSTR lookupPOS, IDispatch* lookupResultCallback) override;
    // IDictionaryBrowsing_EntryDetailsView
    HRESULT get_EditorProgID(BSTR* progID) override;
    // IDictionaryBrowsing_DictionaryInfo
    HRESULT get_NumberOfEntries(BSTR dictionaryName, UINT* count) override;
    HRESULT get_FileSize(BSTR dictionaryName, UINT* size) override;
    HRESULT get_Modifiable(BSTR dictionaryName, LONG* modifiable) override;
    // IDictionaryBrowsing_UDEditing (manager_ud_editing.cpp)
    HRESULT CreateNewUserDictionary(BSTR fileName) override;
    HRESULT NewEntry(IDispatch** udEntry) override;
    HRESULT ValidateEntry(IDispatch* udEntry, IDispatch* udEntryErrorInterface) override;
    HRESULT UpdateEntry(BSTR udName, IDispatch* origUDEntry, IDispatch* newUDEntry,
                        IDispatch* udEntryErrorInterface) override;
    // IDictionaryBrowsing_ExportImport (manager_export_import.cpp)
    HRESULT Export(VARIANT arrayOfEntries, IDispatch* progressInterface, BSTR* exportText) override;
    HRESULT Import(BSTR dictionaryName, BSTR importText, IDispatch* progressInterface,
                   IDispatch* ErrorInterface) override;
    HRESULT get_FileSuffix(BSTR* suffix) override;
    // IDictionaryBrowsing_Learning (manager_learning.cpp)
    HRESULT get_ResetAllWeightsAvailable(BSTR dictName, LONG* available) override;
    HRESULT ResetAllWeights(BSTR dictName) override;
    // IDictionaryBrowsing_InflectionHelper (manager_editing_aids.cpp)
    HRESULT CreateInflection(BSTR originalWord, BSTR inflection, BSTR* inflected) override;
    HRESULT POSGuess(BSTR originalWord, BSTR* guessedPOS, BSTR* guessedBaseForm) override;
    // IDictionaryBrowsing_DictionaryWatcher
    HRESULT AddDictionaryWatcher(IDispatch* changeWatcher) override;
    HRESULT RemoveDictionaryWatcher(IDispatch* changeWatcher) override;
    // IDictionaryBrowsing_EJUDEditorHelper (manager_editing_aids.cpp)
    HRESULT GetKanaPostpositionMenuForPOS(BSTR pos, BSTR verbSubType, BSTR prepositionType, BSTR adjSubtype,
                                          VARIANT* menuItemName) override;
    HRESULT GetJPOSMenu(BSTR pos, BSTR verbSubType, BSTR prepositionType, BSTR adjSubtype, BSTR japanese,
                        LONG* jposChoice, VARIANT* choiceBuf) override;

    explicit DictionaryBrowsingManager(IDispatch* preferences);

protected:
    ~DictionaryBrowsingManager() override;

private:
    // The export writer and import reader of this engine's language pair
    // (manager_export_import.cpp).
    class MyExporter;
    class MyImporter;

    // What a notification pass needs of one manager, taken under the locks.
    struct WatcherSnapshot {
        ComPtr<IDispatch> preferences;
        std::vector<ComPtr<IDispatch>> watchers;
    };
    WatcherSnapshot Snapshot() const;

    EngineServerLock serverLock_;  // first member: released last
    const ComPtr<IDispatch> preferences_;
    mutable std::mutex lock_;  // the watcher list
    std::vector<ComPtr<IDispatch>> watchers_;
};

// The file object of the user dictionary the preferences configure under
// exactly this name: E_INVALIDARG when none does or it is no user
// dictionary, E_FAIL when it has no file object. Failures are thrown.
ComPtr<IUDFile> FindUserDictionaryFile(IDispatch* preferences, const std::u16string& udName);

// The process's browsing services, handed to the engine's finder. Once per
// process; later calls change nothing.
void InstallDictionaryBrowsing();

}  // namespace mv
