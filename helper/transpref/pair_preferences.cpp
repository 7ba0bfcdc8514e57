/*
 * Keeps the technical and user dictionary lists of both language pairs in the current user's
 * registry and implements the Japanese-to-English preference object over them. Every change
 * rewrites a whole list, and every query reads it from the registry again, so no list is held in
 * memory between calls. The functions that JEPreferences forwards to turn thrown HRESULTs into
 * return values. The object's own state is one preferences pointer under a mutex, set by a client
 * or filled from the engine's defaults on request. Registration runs a script taken from the
 * module's resources.
 */
#include "helper/transpref/pair_preferences.h"

#include "interfaces/engine.h"
#include "platform/atl/registrar/registrar.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/string_arrays.h"
#include "platform/win32/codepage.h"
#include "platform/win32/module.h"
#include "platform/win32/registry.h"
#include "platform/win32/resources.h"

namespace mv::transpref {

namespace {

constexpr WORD kRegistryScriptId = 102;

std::string ListKey(PairKind kind, bool user) {
    return PairPreferencesKey(kind) + (user ? "\\UserDictionaries" : "\\TechnicalDictionaries");
}

// Accepts REG_SZ only. Any other type counts as missing, which ends the list in
// ReadDictionaryNames. The first query asks for the size, the second fetches the bytes.
bool ReadText(HKEY key, const std::string& name, std::u16string& text) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return false;
    std::string bytes(size, '\0');
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    // The stored size normally counts the terminator, which must not end up in the text: "abc"
    // stored as 4 bytes has its NUL at index 3 and is cut to 3. Data without a NUL keeps its full
    // size.
    bytes.resize(std::min<std::size_t>(size, bytes.find('\0') == std::string::npos ? size : bytes.find('\0')));
    text = ToWide(bytes, CP_ACP);
    return true;
}

void WriteText(HKEY key, const std::string& name, const std::u16string& text) {
    const std::string bytes = ToNarrow(text, CP_ACP);
    // The size includes the NUL that c_str() guarantees, as REG_SZ data requires: "abc" is written
    // as 4 bytes.
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.c_str()),
                   static_cast<DWORD>(bytes.size() + 1));
}

HRESULT PutLists(const DictionaryNames& lists, VARIANT* displayNames, VARIANT* names) {
    if (!displayNames || !names) return E_POINTER;
    // Both are initialised before either is filled, so the handler can clear both whichever
    // conversion throws.
    VariantInit(displayNames);
    VariantInit(names);
    try {
        StringsToVariantArray(lists.displayNames, displayNames);
        StringsToVariantArray(lists.names, names);
        return S_OK;
    } catch (HRESULT failure) {
        VariantClear(displayNames);
        VariantClear(names);
        return failure;
    }
}

HRESULT StoreLists(PairKind kind, bool user, const VARIANT& displayNames, const VARIANT& names) {
    try {
        DictionaryNames lists{SafeArrayToStringVector(displayNames), SafeArrayToStringVector(names)};
        // Checked before the write, because WriteDictionaryNames deletes the stored list first.
        // Lists of unequal length leave the registry as it was.
        if (lists.displayNames.size() != lists.names.size()) return E_INVALIDARG;
        WriteDictionaryNames(kind, user, lists);
        return S_OK;
    } catch (HRESULT failure) {
        return failure;
    }
}

std::string RegistryScript() {
    const HMODULE module = ThisModule();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(kRegistryScriptId), "REGISTRY");
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return {};
    // Resource data need not end in a NUL, so the length has to come from SizeofResource.
    return std::string(static_cast<const char*>(bytes), SizeofResource(module, found));
}

HRESULT ApplyScript(const std::u16string& modulePath, bool registering) {
    const std::string script = RegistryScript();
    // An empty script stands for a resource that could not be found or loaded.
    if (script.empty()) return HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND);
    atl::Registrar registrar;
    registrar.AddReplacement("MODULE", ToNarrow(modulePath, CP_ACP));
    return registering ? registrar.Register(script) : registrar.Unregister(script);
}

}  // namespace

std::string PairPreferencesKey(PairKind kind) {
    return std::string("Software\\Merovance\\TenzoPreferences\\") +
           (kind == PairKind::EnglishToJapanese ? "EJPreferences" : "JEPreferences");
}

DictionaryNames ReadDictionaryNames(PairKind kind, bool user) {
    DictionaryNames lists;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, ListKey(kind, user).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return lists;
    for (int n = 0;; ++n) {
        std::u16string displayName, name;
        // An entry counts only when both of its values can be read, which keeps the two lists
        // equally long: DisplayName0, Name0 and DisplayName1 without Name1 give one entry.
        if (!ReadText(key, "DisplayName" + std::to_string(n), displayName) ||
            !ReadText(key, "Name" + std::to_string(n), name))
            break;
        lists.displayNames.push_back(std::move(displayName));
        lists.names.push_back(std::move(name));
    }
    RegCloseKey(key);
    return lists;
}

void WriteDictionaryNames(PairKind kind, bool user, const DictionaryNames& names) {
    const std::string path = ListKey(kind, user);
    // Old values have to go first, since reading runs to the first missing number: one entry
    // written over three would otherwise leave entries 1 and 2 to be read back.
    RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        throw E_ACCESSDENIED;
    for (std::size_t i = 0; i < names.names.size() && i < names.displayNames.size(); ++i) {
        WriteText(key, "DisplayName" + std::to_string(i), names.displayNames[i]);
        WriteText(key, "Name" + std::to_string(i), names.names[i]);
    }
    RegCloseKey(key);
}

// XlateHelper::SetEnginePair compares the wanted pair with the same two texts to choose the
// preference object, so both places must change together.
const char16_t* PairName(PairKind kind) {
    return kind == PairKind::EnglishToJapanese ? u"English to Japanese" : u"Japanese to English";
}

HRESULT GetDictionaryLists(PairKind kind, bool user, VARIANT* displayNames, VARIANT* names) {
    return PutLists(ReadDictionaryNames(kind, user), displayNames, names);
}

HRESULT SetDictionaryLists(PairKind kind, bool user, const VARIANT& displayNames, const VARIANT& names) {
    return StoreLists(kind, user, displayNames, names);
}

HRESULT AddUserDictionaryName(PairKind kind, BSTR displayName, BSTR name) {
    try {
        DictionaryNames lists = ReadDictionaryNames(kind, true);
        // The name is not looked up among the existing entries, so adding it twice gives two
        // entries.
        lists.displayNames.emplace_back(BstrView(displayName));
        lists.names.emplace_back(BstrView(name));
        WriteDictionaryNames(kind, true, lists);
        return S_OK;
    } catch (HRESULT failure) {
        return failure;
    }
}

HRESULT RemoveUserDictionaryName(PairKind kind, BSTR name) {
    try {
        const DictionaryNames lists = ReadDictionaryNames(kind, true);
        DictionaryNames kept;
        for (std::size_t i = 0; i < lists.names.size(); ++i) {
            // Drops every entry whose name matches exactly, case included. The rewrite renumbers
            // the rest: removing the middle one of three turns entry 2 into entry 1, so no gap
            // ends the next read early.
            if (lists.names[i] == BstrView(name)) continue;
            kept.displayNames.push_back(lists.displayNames[i]);
            kept.names.push_back(lists.names[i]);
        }
        WriteDictionaryNames(kind, true, kept);
        return S_OK;
    } catch (HRESULT failure) {
        return failure;
    }
}

HRESULT JEPreferences::QueryInterface(REFIID riid, void** out) {
    using Default = atl::DispatchImpl<IPiloTransPreferences>;
    return QueryInterfaceTable<Default, Via<IDispatch, Default>, atl::DispatchImpl<IPiloTransPrefDictionaries>>(
        this, riid, out);
}

HRESULT JEPreferences::GetTranslationPreferences(IDispatch** translationPreferences) {
    if (!translationPreferences) return E_POINTER;
    *translationPreferences = nullptr;
    ComPtr<ITranslationEngine3> engine;
    // Starts from a newly requested engine on each call and does not consult preferences_. The
    // engine reference is dropped on return.
    const HRESULT result = CreateInstance(u"PiloJETransEngine.TranslationEngine", CLSCTX_ALL, &engine);
    if (FAILED(result)) return result;
    return engine->GetDefaultPreferences(translationPreferences);
}

HRESULT JEPreferences::GetPreferences(IDispatch** preferences) {
    if (!preferences) return E_POINTER;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The reference is taken under the lock, so ResetPreferences on another thread cannot
        // release the object in between.
        if (preferences_) return preferences_.CopyTo(preferences);
    }
    // Runs without the lock, so a slow engine start does not block ResetPreferences or
    // SetPreferences.
    const HRESULT result = GetTranslationPreferences(preferences);
    if (SUCCEEDED(result)) {
        std::lock_guard<std::mutex> guard(mutex_);
        preferences_ = *preferences;
    }
    return result;
}

HRESULT JEPreferences::ResetPreferences() {
    std::lock_guard<std::mutex> guard(mutex_);
    // The next GetPreferences asks the engine for its defaults again.
    preferences_.Reset();
    return S_OK;
}

HRESULT JEPreferences::SetPreferences(IDispatch* preferences) {
    if (!preferences) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(mutex_);
    preferences_ = preferences;
    return S_OK;
}

HRESULT DictionaryCount(PairKind kind, bool user, LONG* count) {
    if (!count) return E_POINTER;
    try {
        *count = static_cast<LONG>(ReadDictionaryNames(kind, user).names.size());
        return S_OK;
    } catch (HRESULT failure) {
        return failure;
    }
}

HRESULT JEPreferences::get_LanguagePair(BSTR* pair) {
    if (!pair) return E_POINTER;
    *pair = SysAllocString(PairName(PairKind::JapaneseToEnglish));
    // The source text is a literal and not null, so a null result can only mean lack of memory.
    return *pair ? S_OK : E_OUTOFMEMORY;
}

HRESULT GetPairPreferencesClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid == CLSID_JEPreferences) return atl::ClassFactory<JEPreferences>::Create()->QueryInterface(riid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT RegisterPairPreferencesServer(const std::u16string& modulePath) { return ApplyScript(modulePath, true); }
HRESULT UnregisterPairPreferencesServer(const std::u16string& modulePath) { return ApplyScript(modulePath, false); }

}  // namespace mv::transpref
