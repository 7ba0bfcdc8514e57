/*
 * Keeps named text preferences for COM clients, with a change count, a dirty flag and a decoded
 * record built on demand. Each change to the set is made under mutex_ and followed by CountChange,
 * which drops the record so that the next CachedDecorePrefs builds a new one. The set is read from
 * and written to a stream, directly or inside a storage. A process-wide table of live objects lets
 * FromInterface get from an interface pointer back to the implementation. The IUnknown overloads
 * convert their pointers and leave the work to the IDispatch ones.
 */
#include "engine/server/translation_preferences.h"

#include <atomic>
#include <unordered_map>

#include "engine/base/string_conversions.h"
#include "engine/server/com_entry_point.h"
#include "engine/server/decore_prefs_access.h"
#include "engine/server/dictionary_list_prefs.h"
#include "engine/server/dictionary_loading.h"
#include "engine/server/engine_exceptions.h"
#include "engine/server/engine_identity.h"
#include "engine/server/preferences_stream.h"
#include "engine/server/prefs_interface_wrapper.h"
#include "engine/server/translation_error_helper.h"
#include "platform/win32/codepage.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/win32/threads.h"

namespace mv {

namespace {

// Starts at 1, so that 0 stays free for GetCachedDecorePrefs to answer when there is no record.
std::atomic<INT> nextSerial{1};

// The live objects by their identity (IUnknown) pointer.
std::mutex& LiveMutex() {
    // Allocated once and never deleted, like the table below, so an object destroyed late in the
    // process's shutdown still finds both.
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::unordered_map<const IUnknown*, TranslationPreferences*>& LiveObjects() {
    static auto* objects = new std::unordered_map<const IUnknown*, TranslationPreferences*>;
    return *objects;
}

std::u16string Text(BSTR text) { return std::u16string(BstrView(text)); }


}  // namespace

// The key is the pointer that QueryInterface gives for IUnknown. COM promises one such pointer per
// object, so a lookup succeeds whichever interface the caller holds.
TranslationPreferences::TranslationPreferences() : serial_(nextSerial.fetch_add(1)) {
    std::lock_guard guard(LiveMutex());
    LiveObjects()[Identity()] = this;
}

// The entry has to go with the object; otherwise a foreign object later placed at the same address
// would be taken for this one.
TranslationPreferences::~TranslationPreferences() {
    std::lock_guard guard(LiveMutex());
    LiveObjects().erase(Identity());
}

// Gives null for a null pointer and for an object of another implementation. The argument is only
// compared with the table's keys and never cast, so a foreign object cannot be mistaken for this
// class.
ComPtr<TranslationPreferences> TranslationPreferences::FromInterface(IUnknown* object) {
    if (!object) return nullptr;
    ComPtr<IUnknown> identity;
    if (FAILED(object->QueryInterface(IID_IUnknown, identity.ReleaseAndGetVoidAddressOf())) || !identity) return nullptr;
    std::lock_guard guard(LiveMutex());
    const auto found = LiveObjects().find(identity.Get());
    // The caller's reference keeps a found object alive.
    return found == LiveObjects().end() ? nullptr : ComPtr<TranslationPreferences>(found->second);
}

// The object has two dispatch interfaces, so IDispatch has to be answered through one chosen base,
// here the newer one.
HRESULT TranslationPreferences::QueryInterface(REFIID riid, void** out) {
    using Newer = atl::DispatchImpl<ITranslationPreferences2>;
    return QueryInterfaceTable<Newer, Via<IDispatch, Newer>, atl::DispatchImpl<ITranslationPreferences>,
                               ISupportErrorInfo, IPersistStorage, IPersistStream, IInternalObjectIdentification,
                               ICachedDecorePrefs>(this, riid, out);
}

// Returns a copy, so callers can walk the pairs and call other methods without holding mutex_.
std::vector<std::pair<std::u16string, std::u16string>> TranslationPreferences::Pairs() const {
    std::lock_guard guard(mutex_);
    return {set_.begin(), set_.end()};
}

// The names come in the sorted order of the map, which is the order GetIthPreferenceTag counts in.
std::vector<std::u16string> TranslationPreferences::Names() const {
    std::lock_guard guard(mutex_);
    std::vector<std::u16string> names;
    names.reserve(set_.size());
    for (const auto& entry : set_) names.push_back(entry.first);
    return names;
}

// The caller must hold mutex_ and must call this after every real change; otherwise
// CachedDecorePrefs would go on giving out a record of the old values.
void TranslationPreferences::CountChange() {
    dirty_ = true;
    ++changeCount_;
    // Holders of the old record keep it alive; it is never freed under them.
    cached_.reset();
}

// An unknown name gives E_INVALIDARG and a null string, which tells it apart from a preference
// that is present but empty.
HRESULT TranslationPreferences::get_Preference(BSTR prefName, BSTR* prefValue) {
    if (!prefValue) return E_POINTER;
    *prefValue = nullptr;
    return MappingEntryPoint([&]() -> HRESULT {
        std::u16string value;
        {
            // The value is copied out, so that the lock is not held while the result is allocated.
            std::lock_guard guard(mutex_);
            const auto found = set_.find(Text(prefName));
            if (found == set_.end()) return E_INVALIDARG;
            value = found->second;
        }
        *prefValue = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
        return *prefValue ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT TranslationPreferences::put_Preference(BSTR prefName, BSTR value) {
    return MappingEntryPoint([&]() -> HRESULT {
        std::u16string name = Text(prefName);
        std::u16string text = Text(value);
        std::lock_guard guard(mutex_);
        auto found = set_.find(name);
        if (found != set_.end()) {
            // Writing the value already stored is no change: count and dirty flag stay, and the
            // decoded record survives.
            if (found->second == text) return S_OK;
            found->second = std::move(text);
        } else {
            set_.emplace(std::move(name), std::move(text));
        }
        CountChange();
        return S_OK;
    });
}

// Clearing an unknown name is an error and changes nothing, whereas ClearAllPreferences accepts an
// empty set.
HRESULT TranslationPreferences::ClearPreference(BSTR prefName) {
    std::lock_guard guard(mutex_);
    if (set_.erase(Text(prefName)) == 0) return E_INVALIDARG;
    CountChange();
    return S_OK;
}

HRESULT TranslationPreferences::ClearAllPreferences() {
    std::lock_guard guard(mutex_);
    // With nothing to remove, the count does not move and the decoded record is kept.
    if (set_.empty()) return S_OK;
    set_.clear();
    CountChange();
    return S_OK;
}

HRESULT TranslationPreferences::get_PreferenceTags(VARIANT* prefsTagNames) {
    if (!prefsTagNames) return E_POINTER;
    return MappingEntryPoint([&] { return WideStringsToSafeArray(Names(), prefsTagNames); });
}

HRESULT TranslationPreferences::get_ChangeCount(UINT* changeCount) {
    if (!changeCount) return E_POINTER;
    std::lock_guard guard(mutex_);
    *changeCount = changeCount_;
    return S_OK;
}

// Counts a change without touching the set, which makes the next CachedDecorePrefs build its
// record anew.
HRESULT TranslationPreferences::IncrementChangeCount() {
    std::lock_guard guard(mutex_);
    CountChange();
    return S_OK;
}

// The copy is filled through put_Preference, so it is dirty from the start and its count advances
// by one for each pair. Neither this object's count nor its decoded record is carried over.
HRESULT TranslationPreferences::Clone(IDispatch** copiedPreferenceObject) {
    if (!copiedPreferenceObject) return E_INVALIDARG;
    *copiedPreferenceObject = nullptr;
    return CarriedHResultEntryPoint([&]() -> HRESULT {
        ComPtr<TranslationPreferences> copy = MakeComObject<TranslationPreferences>();
        for (const auto& [name, value] : Pairs()) {
            Bstr n{std::u16string_view(name)};
            Bstr v{std::u16string_view(value)};
            ThrowIfFailed(copy->put_Preference(n.Get(), v.Get()));
        }
        *copiedPreferenceObject = copy->AsDispatch();
        (*copiedPreferenceObject)->AddRef();
        return S_OK;
    });
}

// Values from the source replace those of the same name, and names found only here stay. The
// source is read through its interface, so it need not be of this class. A failure partway leaves
// the preferences set until then in place.
HRESULT TranslationPreferences::MergeInPreferences(IDispatch* copyFromPreferenceObject) {
    if (!copyFromPreferenceObject) return E_INVALIDARG;
    return CarriedHResultEntryPoint([&]() -> HRESULT {
        PrefsInterfaceWrapper source(copyFromPreferenceObject);
        for (const std::u16string& name : source.GetPreferenceTags()) {
            const std::u16string value = source.GetPreferenceOrThrow(name);
            Bstr n{std::u16string_view(name)};
            Bstr v{std::u16string_view(value)};
            ThrowIfFailed(SetPreference(n.Get(), v.Get()));
        }
        return S_OK;
    });
}

namespace {

constexpr LONG kSeverityWarning = 2;
constexpr LONG kCodeOlderSystemDictionary = 32;

// The four Is...DictionaryName calls differ only in the kind they ask for. The answer is a plain 1
// or 0, not a VARIANT_BOOL.
LONG HasKind(BSTR name, DictionaryKind kind) {
    return KindOfDictionary(ToNarrow(BstrView(name), CP_ACP)) == kind ? 1 : 0;
}

}  // namespace

// Two locks share the work. cacheMutex_ lets one build run at a time, so requests that come
// meanwhile wait and then find the finished record. mutex_ is held only briefly at the start and
// the end, because Build reads the preferences back through this object's own methods, which take
// it themselves. cacheMutex_ comes first; keep that order.
std::shared_ptr<const DecorePrefs> TranslationPreferences::CachedDecorePrefs(IUnknown* errorInterface,
                                                                             bool allowNoSystemDictionary) {
    std::lock_guard building(cacheMutex_);
    ULONG countAtStart = 0;
    {
        std::lock_guard guard(mutex_);
        if (cached_) return cached_;
        // Compared again after the build: if it is 7 here and a put_Preference makes it 8
        // meanwhile, the new record is returned but not kept.
        countAtStart = changeCount_;
    }
    std::shared_ptr<const DecorePrefs> record;
    try {
        record = std::make_shared<const DecorePrefs>(
            DecorePrefs::Build(PrefsInterfaceWrapper(AsDispatch()), errorInterface, allowNoSystemDictionary));
    } catch (...) {
        // The details go to the error object here, so the code thrown on only says that this has
        // been done.
        ReportCaughtException(errorInterface);
        throw E_ALREADY_REPORTED;
    }
    std::lock_guard guard(mutex_);
    // A change made while building makes this record stale: hand it to this
    // caller only, the next request builds anew.
    if (changeCount_ == countAtStart) cached_ = record;
    return record;
}

// Makes sure the record can be built, then gives out this object's serial number and not the
// record itself. Whatever goes wrong in the build, the caller gets 0 and E_ALREADY_REPORTED.
HRESULT TranslationPreferences::GetCachedDecorePrefs(IUnknown* errorInterface, INT* decorePrefs, LONG allowNoSD) {
    if (!decorePrefs) return E_POINTER;
    *decorePrefs = 0;
    try {
        CachedDecorePrefs(errorInterface, allowNoSD != 0);
    } catch (...) {
        return E_ALREADY_REPORTED;
    }
    *decorePrefs = serial_;
    return S_OK;
}

// Repairs first and checks afterwards. Two empty preferences are set to 1, dictionaries of the
// older system kind are replaced, and then the settings are decoded to see that it works. Repairs
// already written stay even when a later step fails.
HRESULT TranslationPreferences::Validate(IDispatch* errorInterface) {
    try {
        const PrefsInterfaceWrapper self(AsDispatch());
        for (const char16_t* name : {u"AutomaticallyAdjustLearningValuesBasedOnUserActions", u"HandleInputEMailPrefixes"})
            if (self.GetPreferenceOrEmpty(name).empty()) self.SetPreference(name, u"1");

        std::vector<std::u16string> list = DictionaryListPrefs::ReadDictionaryList(self);
        for (std::u16string& entry : list) {
            // Other kinds are left alone. A matching entry is overwritten in its place, so the
            // order of the list is kept, and the list is written back at each replacement.
            if (KindOfDictionary(ToNarrow(entry, CP_ACP)) != DictionaryKind::kOlderSystem) continue;
            entry = ToWide(BuiltInSystemDictionaryLocation(), CP_ACP);
            // A failing error object must not stop the repair, so whatever the warning throws is
            // dropped.
            try {
                ITranslationErrorHelper(errorInterface).ReportError(kSeverityWarning, kCodeOlderSystemDictionary);
            } catch (...) {
            }
            DictionaryListPrefs::WriteDictionaryList(self, list);
        }

        // Made after the repairs so that it reads the repaired values. The settings are thrown
        // away; what counts is whether decoding them throws.
        DecorePrefsAccess access(AsDispatch(), errorInterface, false);
        TranslationSettings settings;
        access.GetTranslationSettings(settings);
        return S_OK;
    } catch (...) {
        ReportCaughtException(errorInterface);
        return E_FAIL;
    }
}

HRESULT TranslationPreferences::ValidateDictionary(BSTR dictionaryName, IDispatch* errorInterface) {
    try {
        std::string location = ToNarrow(BstrView(dictionaryName), CP_ACP);
        // Which check runs is fixed at compile time by engine_line. Only the first is given the
        // error object, but what either one throws is reported below and becomes E_FAIL.
        if constexpr (engine_line::kValidateByOpeningDictionary) {
            CheckDictionaryOpensAsDictionary(std::move(location), errorInterface);
        } else {
            CheckDictionaryOpens(std::move(location));
        }
        return S_OK;
    } catch (...) {
        ReportCaughtException(errorInterface);
        return E_FAIL;
    }
}

HRESULT TranslationPreferences::get_DictionarySuffixes(VARIANT* dictionarySuffixes) {
    if (!dictionarySuffixes) return E_POINTER;
    return MappingEntryPoint([&] {
        const std::vector<std::u16string> suffixes(std::begin(kDictionarySuffixes), std::end(kDictionarySuffixes));
        return WideStringsToSafeArray(suffixes, dictionarySuffixes);
    });
}

HRESULT TranslationPreferences::IsSystemDictionaryName(BSTR name, LONG* valid) {
    if (!valid) return E_POINTER;
    *valid = HasKind(name, DictionaryKind::kSystem);
    return S_OK;
}

HRESULT TranslationPreferences::IsTechnicalDictionaryName(BSTR name, LONG* valid) {
    if (!valid) return E_POINTER;
    *valid = HasKind(name, DictionaryKind::kTechnical);
    return S_OK;
}

HRESULT TranslationPreferences::IsUserDictionaryName(BSTR name, LONG* valid) {
    if (!valid) return E_POINTER;
    *valid = HasKind(name, DictionaryKind::kUser);
    return S_OK;
}

HRESULT TranslationPreferences::IsTMADictionaryName(BSTR name, LONG* valid) {
    if (!valid) return E_POINTER;
    *valid = HasKind(name, DictionaryKind::kArchive);
    return S_OK;
}

HRESULT TranslationPreferences::GetPreference(BSTR prefName, BSTR* prefValue) {
    return get_Preference(prefName, prefValue);
}

HRESULT TranslationPreferences::SetPreference(BSTR prefName, BSTR value) { return put_Preference(prefName, value); }

// The index counts from 0 in sorted order, and the names are copied afresh on each call. A change
// between two calls can therefore shift positions: with "a" and "c" stored, index 1 is "c", and
// once "b" is added it is "b".
HRESULT TranslationPreferences::GetIthPreferenceTag(INT index, BSTR* prefName) {
    if (!prefName) return E_POINTER;
    *prefName = nullptr;
    return MappingEntryPoint([&]() -> HRESULT {
        const std::vector<std::u16string> names = Names();
        if (index < 0 || static_cast<std::size_t>(index) >= names.size()) return E_INVALIDARG;
        const std::u16string& name = names[static_cast<std::size_t>(index)];
        *prefName = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
        return *prefName ? S_OK : E_OUTOFMEMORY;
    });
}

// Only the signedness differs from get_ChangeCount. Its result needs no check here, because a null
// pointer is its one failure.
HRESULT TranslationPreferences::GetChangeCount(INT* changeCount) {
    if (!changeCount) return E_POINTER;
    UINT count = 0;
    get_ChangeCount(&count);
    *changeCount = static_cast<INT>(count);
    return S_OK;
}

HRESULT TranslationPreferences::Clone(IUnknown** copiedPreferenceObject) {
    if (!copiedPreferenceObject) return E_INVALIDARG;
    IDispatch* copy = nullptr;
    // The inner call clears copy before it can fail, so the pointer may be passed on whatever the
    // result; its reference goes to the caller unchanged.
    const HRESULT result = Clone(&copy);
    *copiedPreferenceObject = copy;
    return result;
}

// A null source and one without IDispatch both go on as null, which the other overload answers
// with E_INVALIDARG.
HRESULT TranslationPreferences::MergeInPreferences(IUnknown* copyFromPreferenceObject) {
    ComPtr<IDispatch> source;
    if (copyFromPreferenceObject) {
        copyFromPreferenceObject->QueryInterface(IID_IDispatch, source.ReleaseAndGetVoidAddressOf());
    }
    return MergeInPreferences(source.Get());
}

// An error object without IDispatch counts as none; the validation runs all the same.
HRESULT TranslationPreferences::Validate(IUnknown* errorInterface) {
    ComPtr<IDispatch> dispatch;
    if (errorInterface) errorInterface->QueryInterface(IID_IDispatch, dispatch.ReleaseAndGetVoidAddressOf());
    return Validate(dispatch.Get());
}

HRESULT TranslationPreferences::ValidateDictionary(BSTR dictionaryName, IUnknown* errorInterface) {
    ComPtr<IDispatch> dispatch;
    if (errorInterface) errorInterface->QueryInterface(IID_IDispatch, dispatch.ReleaseAndGetVoidAddressOf());
    return ValidateDictionary(dictionaryName, dispatch.Get());
}

HRESULT TranslationPreferences::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_ITranslationPreferences ? S_OK : S_FALSE;
}

HRESULT TranslationPreferences::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_TranslationPreferences;
    return S_OK;
}

// S_FALSE is a success code too, so callers must compare with S_OK; SUCCEEDED cannot tell the two
// answers apart.
HRESULT TranslationPreferences::IsDirty() {
    std::lock_guard guard(mutex_);
    return dirty_ ? S_OK : S_FALSE;
}

namespace {

// STGM_CREATE replaces a stream of the same name, so saving again into the same storage works.
// Exclusive sharing is what CreateStream demands.
constexpr DWORD kCreateContents = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr const OLECHAR* kContentsStream = u"CONTENTS";

}  // namespace

// Creates the stream empty and leaves the preferences in memory as they are; only the dirty flag
// is reset.
HRESULT TranslationPreferences::InitNew(IStorage* storage) {
    if (!storage) return STG_E_INVALIDPOINTER;
    ComPtr<IStream> stream;
    const HRESULT result = storage->CreateStream(kContentsStream, kCreateContents, 0, 0, stream.ReleaseAndGetAddressOf());
    if (FAILED(result)) return result;
    stream = nullptr;
    std::lock_guard guard(mutex_);
    dirty_ = false;
    return S_OK;
}

HRESULT TranslationPreferences::Load(IStorage* storage) {
    if (!storage) return STG_E_INVALIDPOINTER;
    ComPtr<IStream> stream;
    const HRESULT result = storage->OpenStream(kContentsStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                               stream.ReleaseAndGetAddressOf());
    // Returns before the set is touched, so a storage without the stream leaves the preferences
    // alone, whereas a failing read empties them.
    if (FAILED(result)) return result;
    return Load(stream.Get());
}

// The unnamed flag plays no part: each save creates the stream anew, writes the whole set and, on
// success, resets the dirty flag.
HRESULT TranslationPreferences::Save(IStorage* storage, BOOL) {
    if (!storage) return STG_E_INVALIDPOINTER;
    ComPtr<IStream> stream;
    const HRESULT result = storage->CreateStream(kContentsStream, kCreateContents, 0, 0, stream.ReleaseAndGetAddressOf());
    if (FAILED(result)) return result;
    return Save(stream.Get(), TRUE);
}

// A load replaces the whole set. One that fails leaves the set empty, and
// that is a change like any other: the old decoded record must not outlive
// the set it was made from, and IsDirty must say the object differs from
// what it was.
HRESULT TranslationPreferences::Load(IStream* stream) {
    PreferencesStream::PreferenceSet loaded;
    HRESULT result = S_OK;
    if (!stream) {
        result = STG_E_INVALIDPOINTER;
    } else {
        try {
            // Read into a local set without the lock, so a slow stream does not hold up other
            // callers.
            loaded = PreferencesStream::Read(stream);
        } catch (HRESULT failure) {
            // A thrown success code would make a broken load look good, so it is turned into a
            // read fault.
            result = FAILED(failure) ? failure : STG_E_READFAULT;
        } catch (...) {
            result = STG_E_READFAULT;
        }
    }
    std::lock_guard guard(mutex_);
    // The old values move into loaded, which is destroyed only after the guard has let go of the
    // mutex.
    set_.swap(loaded);
    if (FAILED(result)) set_.clear();
    CountChange();
    return result;
}

// Writes from a copy taken under the lock, so other callers can go on while the stream is written.
// A failed write returns before the dirty flag is touched.
HRESULT TranslationPreferences::Save(IStream* stream, BOOL clearDirty) {
    if (!stream) return STG_E_INVALIDPOINTER;
    std::map<std::u16string, std::u16string> set;
    {
        std::lock_guard guard(mutex_);
        set = set_;
    }
    try {
        PreferencesStream::Write(stream, set);
    } catch (HRESULT failure) {
        return FAILED(failure) ? failure : STG_E_WRITEFAULT;
    } catch (...) {
        return STG_E_WRITEFAULT;
    }
    if (clearDirty) {
        std::lock_guard guard(mutex_);
        dirty_ = false;
    }
    return S_OK;
}

// No storage is kept between calls, so there is nothing to take up again here or to let go of
// below.
HRESULT TranslationPreferences::SaveCompleted(IStorage*) { return S_OK; }
HRESULT TranslationPreferences::HandsOffStorage() { return S_OK; }

// A fixed bound that does not depend on what the set holds.
HRESULT TranslationPreferences::GetSizeMax(ULARGE_INTEGER* size) {
    if (!size) return STG_E_INVALIDPOINTER;
    size->QuadPart = PreferencesStream::kSizeMax;
    return S_OK;
}

// Either pointer may be null when the caller wants only the other number. The second one is the
// serial and not an address, the same number GetCachedDecorePrefs gives out; with the process id
// it tells this object from the others.
HRESULT TranslationPreferences::GetInternalObjectID(INT* pid, INT* thisPtr) {
    if (pid) *pid = static_cast<INT>(GetCurrentProcessId());
    if (thisPtr) *thisPtr = serial_;
    return S_OK;
}

}  // namespace mv
