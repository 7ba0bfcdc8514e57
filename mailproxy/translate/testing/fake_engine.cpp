/*
 * Supplies COM objects that act as a translation engine and its preferences component but answer
 * from one process-wide state, which a test sets and reads. Activation by ProgID reaches a class
 * factory, which makes the engine or the component; the component hands out a preferences object,
 * and the engine keeps the one it is given. A translation notes its text and the "HTML" value then
 * in force, unless recording is off, and takes its answer from the test's function or a default
 * prefix. The class objects come from an installation object in the test's process or from a
 * registered library.
 */
#include "mailproxy/translate/testing/fake_engine.h"

#include <mutex>
#include <string>

#include "interfaces/ejprefs_dispatch.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/win32/registry.h"

namespace mv::mail::testing {
namespace {

// The registration functions below spell both ids again as strings. They must agree, since
// activation goes from the ProgID to that string and from there to the class object.
constexpr GUID kFakeEngineClsid = MakeGuid("5D0E7A41-9C2B-4F83-A1E6-3B7C9D2E4F01");
constexpr GUID kFakeComponentClsid = MakeGuid("5D0E7A42-9C2B-4F83-A1E6-3B7C9D2E4F01");

class FakePreferences final : public atl::DispatchObject<atl::DispatchImpl<ITranslationPreferences>> {
public:
    HRESULT GetPreference(BSTR name, BSTR* value) override {
        // Only "HTML" can be read back; the setter below accepts any other name with S_OK and
        // drops its value.
        if (BstrView(name) != u"HTML") return E_INVALIDARG;
        *value = Bstr(html_).Detach();
        return S_OK;
    }
    HRESULT SetPreference(BSTR name, BSTR value) override {
        if (BstrView(name) == u"HTML") html_ = BstrView(value);
        return S_OK;
    }
    HRESULT ClearPreference(BSTR) override { return S_OK; }
    HRESULT ClearAllPreferences() override { return S_OK; }
    HRESULT GetIthPreferenceTag(INT, BSTR*) override { return E_NOTIMPL; }
    HRESULT IncrementChangeCount() override { return S_OK; }
    HRESULT GetChangeCount(INT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT Clone(IUnknown**) override { return E_NOTIMPL; }
    HRESULT MergeInPreferences(IUnknown*) override { return E_NOTIMPL; }
    HRESULT Validate(IUnknown*) override { return S_OK; }
    HRESULT ValidateDictionary(BSTR, IUnknown*) override { return S_OK; }

    std::u16string html_;
};

class FakeTranslationEngine final : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngine3>> {
public:
    FakeTranslationEngine() {
        ++FakeEngine().enginesMade;
        ++FakeEngine().enginesAlive;
    }
    ~FakeTranslationEngine() { --FakeEngine().enginesAlive; }

    HRESULT get_TranslationEngineSpecification(IDispatch**) override { return E_NOTIMPL; }
    HRESULT ShallowClone(IDispatch**) override { return E_NOTIMPL; }
    HRESULT get_Preferences(IDispatch** preferences) override {
        *preferences = preferences_.Get();
        if (*preferences) (*preferences)->AddRef();
        return S_OK;
    }
    // The object itself is kept, not its values, so a preference changed on it later shows at the
    // next translation.
    HRESULT put_Preferences(IDispatch* preferences) override {
        preferences_ = ComPtr<IDispatch>(preferences);
        return S_OK;
    }
    HRESULT get_ErrorInterface(IDispatch**) override { return E_NOTIMPL; }
    HRESULT put_ErrorInterface(IDispatch*) override { return S_OK; }
    HRESULT GetDefaultPreferences(IDispatch**) override { return E_NOTIMPL; }
    HRESULT Translate(BSTR source, BSTR* translation) override { return TranslateOneSentence(source, translation); }
    HRESULT TranslateOneSentence(BSTR source, BSTR* translation) override {
        FakeEngineState& state = FakeEngine();
        const std::u16string text(BstrView(source));
        if (state.record) {
            // The mail's paragraphs come on several threads at once.
            static std::mutex recording;
            // One lock for both lists keeps them in step: sources[i] and htmlAtCall[i] belong to
            // the same call.
            std::lock_guard guard(recording);
            state.sources.push_back(text);
            std::u16string html;
            if (preferences_) {
                ComPtr<ITranslationPreferences> settable;
                // The cast holds only while the preferences given to the engine are an object that
                // FakeComponent made.
                if (SUCCEEDED(preferences_.As(&settable))) html = static_cast<FakePreferences*>(settable.Get())->html_;
            }
            state.htmlAtCall.push_back(html);
        }
        std::u16string out;
        // Runs outside the recording lock, so a test's function may be called on several threads
        // at once. Without one, "abc" gives "訳abc". A failing result leaves the caller's
        // translation untouched, though the text is already recorded.
        const HRESULT result = state.translate ? state.translate(text, out) : S_OK;
        if (!state.translate) out = u"訳" + text;
        if (FAILED(result)) return result;
        *translation = Bstr(out).Detach();
        return S_OK;
    }
    HRESULT StartTranslation(IDispatch*, IDispatch*, IDispatch*, IDispatch*, IDispatch**) override {
        return E_NOTIMPL;
    }

private:
    ComPtr<IDispatch> preferences_;
};

class FakeComponent final : public atl::DispatchObject<atl::DispatchImpl<IEJPreferences>> {
public:
    // A failure set by the test leaves the constructor before the count, so componentsMade has
    // only the components that came to be.
    FakeComponent() {
        if (FAILED(FakeEngine().createPreferencesComponent)) throw FakeEngine().createPreferencesComponent;
        ++FakeEngine().componentsMade;
    }
    // The preferences object is made at the first successful call and handed out again later, so
    // an "HTML" value set before an engine is replaced is still there for the next one. Each
    // caller gets a reference of its own.
    HRESULT GetPreferences(IDispatch** preferences) override {
        if (FAILED(FakeEngine().getPreferences)) return FakeEngine().getPreferences;
        if (!preferences_) preferences_ = ComPtr<IDispatch>(static_cast<IDispatch*>(new FakePreferences()));
        *preferences = preferences_.Get();
        (*preferences)->AddRef();
        return S_OK;
    }

private:
    ComPtr<IDispatch> preferences_;
};

void SetDefault(const std::string& path, const char* name, const std::string& value) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                    &key, nullptr);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

void RegisterProgId(const char* progId, const char* clsid) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CLASSES_ROOT, (std::string(progId) + "\\CLSID").c_str(), 0, nullptr,
                    REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid),
                   static_cast<DWORD>(std::string(clsid).size() + 1));
    RegCloseKey(key);
}

}  // namespace

// One state per process: a program that loads the library has its own, which the test that started
// it does not see.
FakeEngineState& FakeEngine() {
    static FakeEngineState state;
    return state;
}

HRESULT GetFakeEngineClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The pointer that Create returns ends with the statement; the reference QueryInterface adds
    // keeps the factory alive for the caller.
    if (clsid == kFakeEngineClsid) return atl::ClassFactory<FakeTranslationEngine>::Create()->QueryInterface(riid, object);
    if (clsid == kFakeComponentClsid) return atl::ClassFactory<FakeComponent>::Create()->QueryInterface(riid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

void RegisterFakeEngineLibrary(const std::string& libraryPath) {
    RegisterProgId("PiloEngine.TranslationEngine", "{5D0E7A41-9C2B-4F83-A1E6-3B7C9D2E4F01}");
    RegisterProgId("PiloEJTransPref.EJPreferences", "{5D0E7A42-9C2B-4F83-A1E6-3B7C9D2E4F01}");
    for (const char* clsid : {"{5D0E7A41-9C2B-4F83-A1E6-3B7C9D2E4F01}", "{5D0E7A42-9C2B-4F83-A1E6-3B7C9D2E4F01}"}) {
        const std::string key = std::string("CLSID\\") + clsid + "\\InprocServer32";
        SetDefault(key, nullptr, libraryPath);
        // "Both" lets the objects be made directly in the caller's apartment, whether single- or
        // multi-threaded.
        SetDefault(key, "ThreadingModel", "Both");
    }
}

FakeEngineInstallation::FakeEngineInstallation() {
    FakeEngine() = FakeEngineState{};
    RegisterProgId("PiloEngine.TranslationEngine", "{5D0E7A41-9C2B-4F83-A1E6-3B7C9D2E4F01}");
    RegisterProgId("PiloEJTransPref.EJPreferences", "{5D0E7A42-9C2B-4F83-A1E6-3B7C9D2E4F01}");
    // REGCLS_MULTIPLEUSE keeps the class object available after the first activation, which
    // replacing an engine needs.
    CoRegisterClassObject(kFakeEngineClsid, atl::ClassFactory<FakeTranslationEngine>::Create().Get(),
                          CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &engineCookie_);
    CoRegisterClassObject(kFakeComponentClsid, atl::ClassFactory<FakeComponent>::Create().Get(),
                          CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &componentCookie_);
}

FakeEngineInstallation::~FakeEngineInstallation() {
    // Only the class objects go; the ProgID entries and the recorded state stay.
    CoRevokeClassObject(engineCookie_);
    CoRevokeClassObject(componentCookie_);
}

}  // namespace mv::mail::testing
