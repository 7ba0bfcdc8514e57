#pragma once
// The engine's preferences object: named preferences (UTF-16 names and
// values, ordered by their code units, names case-sensitive), a change count
// and a dirty flag. Every live object holds the server's lock, so a client
// that keeps one keeps the engine process up.
//
// Objects are made only inside the engine (defaults, Clone, copies of foreign
// objects); FromInterface tells the engine's own objects from any other by
// identity inside the process.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/server/decore_prefs.h"
#include "engine/server/engine_server_module.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/error_info.h"
#include "platform/com/storage.h"
#include "platform/com/stream.h"

namespace mv {

class TranslationPreferences final
    : public ComObject<atl::DispatchImpl<ITranslationPreferences2>, atl::DispatchImpl<ITranslationPreferences>,
                       ISupportErrorInfo, IPersistStorage, IPersistStream, IInternalObjectIdentification,
                       ICachedDecorePrefs> {
public:
    TranslationPreferences();

    // The engine's own object behind an interface pointer the caller holds, or null.
    static ComPtr<TranslationPreferences> FromInterface(IUnknown* object);

    IDispatch* AsDispatch() { return static_cast<atl::DispatchImpl<ITranslationPreferences2>*>(this); }
    // The decoded record of the current set, built on the first request
    // after a change; the record stays valid for its holders whatever
    // changes later. A failed building has been reported through the error
    // interface and throws E_ALREADY_REPORTED; the next request tries again.
    std::shared_ptr<const DecorePrefs> CachedDecorePrefs(IUnknown* errorInterface, bool allowNoSystemDictionary);

    // A copy of the set, in its order.
    std::vector<std::pair<std::u16string, std::u16string>> Pairs() const;

    HRESULT QueryInterface(REFIID riid, void** out) override;

    // ITranslationPreferences2
    HRESULT get_Preference(BSTR prefName, BSTR* prefValue) override;
    HRESULT put_Preference(BSTR prefName, BSTR value) override;
    HRESULT ClearPreference(BSTR prefName) override;
    HRESULT ClearAllPreferences() override;
    HRESULT get_PreferenceTags(VARIANT* prefsTagNames) override;
    HRESULT get_ChangeCount(UINT* changeCount) override;
    HRESULT IncrementChangeCount() override;
    HRESULT Clone(IDispatch** copiedPreferenceObject) override;
    HRESULT MergeInPreferences(IDispatch* copyFromPreferenceObject) override;
    HRESULT Validate(IDispatch* errorInterface) override;
    HRESULT ValidateDictionary(BSTR dictionaryName, IDispatch* errorInterface) override;
    HRESULT get_DictionarySuffixes(VARIANT* dictionarySuffixes) override;
    HRESULT IsSystemDictionaryName(BSTR dictNameOrSuffix, LONG* valid) override;
    HRESULT IsTechnicalDictionaryName(BSTR dictNameOrSuffix, LONG* valid) override;
    HRESULT IsUserDictionaryName(BSTR dictNameOrSuffix, LONG* valid) override;
    HRESULT IsTMADictionaryName(BSTR dictNameOrSuffix, LONG* valid) override;

    // ITranslationPreferences
    HRESULT GetPreference(BSTR prefName, BSTR* prefValue) override;
    HRESULT SetPreference(BSTR prefName, BSTR value) override;
    HRESULT GetIthPreferenceTag(INT index, BSTR* prefName) override;
    HRESULT GetChangeCount(INT* changeCount) override;
    HRESULT Clone(IUnknown** copiedPreferenceObject) override;
    HRESULT MergeInPreferences(IUnknown* copyFromPreferenceObject) override;
    HRESULT Validate(IUnknown* errorInterface) override;
    HRESULT ValidateDictionary(BSTR dictionaryName, IUnknown* errorInterface) override;

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // IPersistStorage and IPersistStream
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT IsDirty() override;
    HRESULT InitNew(IStorage* storage) override;
    HRESULT Load(IStorage* storage) override;
    HRESULT Save(IStorage* storage, BOOL sameAsLoad) override;
    HRESULT SaveCompleted(IStorage* storage) override;
    HRESULT HandsOffStorage() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

    // IInternalObjectIdentification: the process id and the object's serial
    // number in this process (never its address).
    HRESULT GetInternalObjectID(INT* pid, INT* thisPtr) override;

    // ICachedDecorePrefs. No address leaves the object: the out value is the
    // object's serial number, and in-process users reach the record through
    // CachedDecorePrefs.
    HRESULT GetCachedDecorePrefs(IUnknown* errorInterface, INT* decorePrefs, LONG allowNoSD) override;

private:
    ~TranslationPreferences() override;

    IUnknown* Identity() { return static_cast<atl::DispatchImpl<ITranslationPreferences2>*>(this); }
    std::vector<std::u16string> Names() const;
    // Callers hold mutex_.
    void CountChange();

    EngineServerLock serverLock_;
    const INT serial_;
    mutable std::mutex mutex_;  // guards the set, the flag, the count and the record
    std::map<std::u16string, std::u16string> set_;
    bool dirty_ = false;
    ULONG changeCount_ = 0;
    std::shared_ptr<const DecorePrefs> cached_;
    std::mutex cacheMutex_;  // one building at a time; taken before mutex_
};

}  // namespace mv
