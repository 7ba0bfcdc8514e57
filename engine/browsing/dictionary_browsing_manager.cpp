/*
 * Keeps track of the living browsing managers, finds configured dictionaries for the information
 * getters and tells watchers about changes. A manager enters a process-wide list when constructed
 * and leaves it when destroyed, and a notification walks that list. Two locks are involved: the
 * list's lock is taken first and a manager's own lock_ inside it, so code holding lock_ must not
 * go for the list. Dictionary questions are answered from the preferences afresh on each call,
 * with nothing cached between calls. New managers are made through the services object that
 * InstallDictionaryBrowsing hands to the engine.
 */
#include "engine/browsing/dictionary_browsing_manager.h"

#include <algorithm>

#include "engine/base/dictionary_browsing_services.h"
#include "engine/base/location_prefixes.h"
#include "engine/base/string_conversions.h"
#include "engine/browsing/browsing_conversions.h"
#include "engine/browsing/dictionary_browsing_schema.h"
#include "engine/server/com_entry_point.h"
#include "engine/server/decore_prefs_access.h"
#include "engine/server/dictionary_browsing_provider.h"
#include "engine/server/dictionary_list_prefs.h"
#include "engine/server/prefs_interface_wrapper.h"
#include "platform/com/bstr.h"

namespace mv {

namespace {

// The live managers in creation order, under their lock. Never destroyed, so
// that managers released during program exit still find them.
struct LiveManagers {
    std::mutex lock;
    // Plain pointers that own nothing. While the lock is held a listed manager's members are
    // intact, since its destructor must take the lock to unlist it. Its reference count may
    // already be zero, though, so copy what is needed from it and never take a reference to it.
    std::vector<DictionaryBrowsingManager*> list;
};

// The function-local static is built once, on first use and thread-safely, so the order of static
// initialisation does not matter.
LiveManagers& Live() {
    static auto* live = new LiveManagers;
    return *live;
}

std::u16string WithoutLocationPrefixes(std::u16string_view name) {
    if (HasBuiltinURLPrefixW(name)) name.remove_prefix(std::u16string_view(u"builtin://").size());
    if (HasFileURLPrefixW(name)) name.remove_prefix(std::u16string_view(u"file:///").size());
    return std::u16string(name);
}

// Shared body of the three information getters, which differ only in the read function. The output
// is written only on success, so after a failure it holds what the caller had put there.
template <class Value, class Read>
HRESULT DictionaryInfo(const DictionaryBrowsingManager& manager, BSTR dictionaryName, Value* out, Read read) {
    if (!out) return E_POINTER;
    return MappingEntryPoint([&]() -> HRESULT {
        // Throws for an unknown name, which is why it runs inside the entry point. The local keeps
        // the dictionary alive while info, obtained from it, is in use.
        const Dictionary_EX dictionary = manager.FindConfiguredDictionary(std::u16string(BstrView(dictionaryName)));
        MiscelaneousDictionaryInfoInterface_* info = dictionary.GetMiscelaneousDictionaryInfoInterface();
        if (!info) return E_NOTIMPL;
        *out = static_cast<Value>(read(*info));
        return S_OK;
    });
}

class BrowsingServices final : public DictionaryBrowsingServices {
public:
    HRESULT CreateDictionaryBrowsingManager(IDispatch* preferences, IDispatch** manager) override {
        // The output is cleared before the preferences are tested, so a caller that passes a valid
        // pointer sees null after a failure. Detach later hands the one reference over without
        // releasing it.
        if (!manager) return E_INVALIDARG;
        *manager = nullptr;
        if (!preferences) return E_INVALIDARG;
        return MappingEntryPoint([&]() -> HRESULT {
            *manager = DictionaryBrowsingManager::Create(preferences).Detach();
            return S_OK;
        });
    }
};

}  // namespace

// ---------------------------------------------------------------- lifetime

DictionaryBrowsingManager::DictionaryBrowsingManager(IDispatch* preferences) : preferences_(preferences) {
    // The members are already built when the body runs, so another thread may take a snapshot of
    // this manager as soon as it is listed.
    LiveManagers& live = Live();
    const std::lock_guard<std::mutex> hold(live.lock);
    live.list.push_back(this);
}

DictionaryBrowsingManager::~DictionaryBrowsingManager() {
    // Runs before the members are destroyed and waits for a notification that is still copying
    // from the list.
    LiveManagers& live = Live();
    const std::lock_guard<std::mutex> hold(live.lock);
    const auto found = std::find(live.list.begin(), live.list.end(), this);
    if (found != live.list.end()) live.list.erase(found);
}

ComPtr<IDispatch> DictionaryBrowsingManager::Create(IDispatch* preferences) {
    if (!preferences) throw HRESULT{E_INVALIDARG};
    ComPtr<DictionaryBrowsingManager> manager = MakeComObject<DictionaryBrowsingManager>(preferences);
    // IDispatch is a base of each facet, so a direct conversion would be ambiguous; the cast names
    // one path. The new pointer holds its own reference when the local one lets go.
    return ComPtr<IDispatch>(static_cast<DefaultDispatch*>(manager.Get()));
}

std::size_t DictionaryBrowsingManager::LiveManagerCount() {
    LiveManagers& live = Live();
    const std::lock_guard<std::mutex> hold(live.lock);
    return live.list.size();
}

HRESULT DictionaryBrowsingManager::QueryInterface(REFIID riid, void** out) {
    using Lookup = atl::DispatchImpl<IDictionaryBrowsing_Lookup>;
    // IDispatch and IDictionaryBrowsing are reachable through each facet, so both are answered by
    // way of Lookup and give the same pointer each time. A new facet has to be added here as well
    // as to the class's bases.
    return QueryInterfaceTable<Via<IDispatch, Lookup>, Via<IDictionaryBrowsing, Lookup>, Lookup,
                               atl::DispatchImpl<IDictionaryBrowsing_EntryDetailsView>,
                               atl::DispatchImpl<IDictionaryBrowsing_DictionaryInfo>,
                               atl::DispatchImpl<IDictionaryBrowsing_UDEditing>,
                               atl::DispatchImpl<IDictionaryBrowsing_ExportImport>,
                               atl::DispatchImpl<IDictionaryBrowsing_Learning>,
                               atl::DispatchImpl<IDictionaryBrowsing_InflectionHelper>,
                               atl::DispatchImpl<IDictionaryBrowsing_DictionaryWatcher>,
                               atl::DispatchImpl<IDictionaryBrowsing_EJUDEditorHelper>>(this, riid, out);
}

// ---------------------------------------------------------------- IDictionaryBrowsing

HRESULT DictionaryBrowsingManager::get_TranslationPreferencesObject(IDispatch** preferences) {
    // The caller receives a reference of its own to release. The AddRef needs preferences_ to be
    // non-null, which Create ensures.
    if (!preferences) return E_POINTER;
    *preferences = preferences_.Get();
    (*preferences)->AddRef();
    return S_OK;
}

HRESULT DictionaryBrowsingManager::get_DictionaryBrowsingSchema(IDispatch** schema) {
    if (!schema) return E_POINTER;
    *schema = nullptr;
    return MappingEntryPoint([&]() -> HRESULT {
        *schema = DictionaryBrowsingSchema::Create().Detach();
        return S_OK;
    });
}

// ---------------------------------------------------------------- entry details and dictionary information

HRESULT DictionaryBrowsingManager::get_EditorProgID(BSTR* progID) {
    return ReturnText(u"MVDictEntryEditor_EJ.Application.2", progID);
}

Dictionary_EX DictionaryBrowsingManager::FindConfiguredDictionary(const std::u16string& dictionaryName) const {
    const DecorePrefsAccess access(preferences_.Get(), nullptr, true);
    std::vector<std::string> names;
    std::vector<std::uint32_t> numbers;
    access.GetDictionaryNames(names, numbers);
    TranslationSettings settings;
    access.GetTranslationSettings(settings);

    const std::u16string wanted = WithoutLocationPrefixes(dictionaryName);
    for (std::size_t i = 0; i < names.size() && i < numbers.size(); ++i) {
        if (WithoutLocationPrefixes(NarrowStringToWideString(names[i])) != wanted) continue;
        for (const Dictionary_EX& dictionary : settings.dictionaries) {
            if (dictionary.DictionaryNumber() == numbers[i]) return dictionary;
        }
    }
    // Also reached when the name is configured but no dictionary in the settings carries its
    // number.
    throw HRESULT{E_INVALIDARG};
}

HRESULT DictionaryBrowsingManager::get_NumberOfEntries(BSTR dictionaryName, UINT* count) {
    return DictionaryInfo(*this, dictionaryName, count,
                          [](MiscelaneousDictionaryInfoInterface_& info) { return info.NumberOfEntries(); });
}

HRESULT DictionaryBrowsingManager::get_FileSize(BSTR dictionaryName, UINT* size) {
    return DictionaryInfo(*this, dictionaryName, size,
                          [](MiscelaneousDictionaryInfoInterface_& info) { return info.FileSize(); });
}

HRESULT DictionaryBrowsingManager::get_Modifiable(BSTR dictionaryName, LONG* modifiable) {
    // Answers 1 or 0 as a LONG, not the -1 that VARIANT_TRUE would be.
    return DictionaryInfo(*this, dictionaryName, modifiable,
                          [](MiscelaneousDictionaryInfoInterface_& info) { return info.IsModifiable() ? 1 : 0; });
}

// ---------------------------------------------------------------- watchers and notification

HRESULT DictionaryBrowsingManager::AddDictionaryWatcher(IDispatch* changeWatcher) {
    return MappingEntryPoint([&]() -> HRESULT {
        const std::lock_guard<std::mutex> hold(lock_);
        // Watchers are compared by pointer, so adding the same pointer twice keeps one entry and a
        // single removal is enough. A null watcher is stored too; notification passes over it.
        const auto listed = std::find_if(watchers_.begin(), watchers_.end(),
                                         [&](const ComPtr<IDispatch>& w) { return w.Get() == changeWatcher; });
        if (listed == watchers_.end()) watchers_.emplace_back(changeWatcher);
        return S_OK;
    });
}

HRESULT DictionaryBrowsingManager::RemoveDictionaryWatcher(IDispatch* changeWatcher) {
    // Dropping the last reference may run the watcher's own code, which could call back into this
    // manager and block on lock_, a mutex that is not recursive. An unknown watcher is no error
    // and also gives S_OK.
    ComPtr<IDispatch> removed;  // released after the lock
    {
        const std::lock_guard<std::mutex> hold(lock_);
        const auto listed = std::find_if(watchers_.begin(), watchers_.end(),
                                         [&](const ComPtr<IDispatch>& w) { return w.Get() == changeWatcher; });
        if (listed != watchers_.end()) {
            removed = std::move(*listed);
            watchers_.erase(listed);
        }
    }
    return S_OK;
}

// The copied pointers hold references, so the preferences and watchers stay usable even if the
// manager is destroyed before they are called. A watcher removed after this point can still get
// the notification under way.
DictionaryBrowsingManager::WatcherSnapshot DictionaryBrowsingManager::Snapshot() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return WatcherSnapshot{preferences_, watchers_};
}

// Works in three steps: copy each manager's state, drop those whose preferences do not list the
// dictionary, then call the remaining watchers. The name is compared as it stands, without the
// prefix removal of FindConfiguredDictionary. A watcher registered with two matching managers is
// called once for each.
void DictionaryBrowsingManager::NotifyDictionaryChanged(const std::u16string& dictionaryName, IDispatch* oldEntry,
                                                        IDispatch* newEntry) {
    // Watchers may call back into the engine, release or make managers, or
    // take long: they are called on copies, with no lock held.
    std::vector<WatcherSnapshot> snapshots;
    {
        LiveManagers& live = Live();
        const std::lock_guard<std::mutex> hold(live.lock);
        snapshots.reserve(live.list.size());
        for (const DictionaryBrowsingManager* manager : live.list) snapshots.push_back(manager->Snapshot());
    }
    for (const WatcherSnapshot& snapshot : snapshots) {
        // Saves reading the preferences when there is nobody to tell.
        if (snapshot.watchers.empty()) continue;
        try {
            const std::vector<std::u16string> listed =
                DictionaryListPrefs::ReadDictionaryList(PrefsInterfaceWrapper(snapshot.preferences.Get()));
            if (std::find(listed.begin(), listed.end(), dictionaryName) == listed.end()) continue;
        } catch (...) {
            // Preferences that cannot be read exclude only their own manager; the loop goes on
            // with the next.
            continue;
        }
        for (const ComPtr<IDispatch>& watcher : snapshot.watchers) {
            if (!watcher) continue;
            try {
                ComPtr<IDictionaryChangeWatcher> callee;
                // The interface is asked for at each notification, not on adding, so an object
                // without it can be registered but is passed over here.
                if (FAILED(watcher->QueryInterface(IidOf<IDictionaryChangeWatcher>(),
                                                   callee.ReleaseAndGetVoidAddressOf())) ||
                    !callee) {
                    continue;
                }
                Bstr name{std::u16string_view(dictionaryName)};
                // The returned HRESULT is ignored, just as exceptions are.
                callee->DictionaryChanged(name.Get(), oldEntry, newEntry);
            } catch (...) {
                // A failing watcher does not stop the others.
            }
        }
    }
}

// ---------------------------------------------------------------- installation

void InstallDictionaryBrowsing() {
    // Static, so the address handed over stays valid after this function returns, and repeated
    // calls pass the same object.
    static BrowsingServices services;
    SetDictionaryBrowsingServices(&services);
}

}  // namespace mv
