/*
 * Replaces the translation engine and its preference component inside the test's own process. A
 * registration stores one script, points two ProgIDs at local class ids and registers factories
 * for them; the objects the client then creates take their answers from the script and record the
 * calls in it. A translation runs to its end inside StartTranslation, on the caller's thread. The
 * script slot is shared by the whole process, so only one registration can be in force at a time,
 * and the scripted calls need it to exist. A fixture supplies Qt and COM around each test.
 */
#include "touch/tests/touch_test_engines.h"

#include <cstdlib>
#include <cstring>

#include <QApplication>

#include "platform/atl/server/class_factory.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"
#include "touch/jetrans/je_preferences.h"
#include "touch/jetrans/je_translation_engine.h"

namespace mv::touch::testing {
namespace {

// {5A1C3E2B-7D4F-4A6B-9C8D-0E1F2A3B4C5D} and {5A1C3E2B-7D4F-4A6B-9C8D-0E1F2A3B4C5E}
constexpr CLSID kEngineClass = {0x5A1C3E2B, 0x7D4F, 0x4A6B, {0x9C, 0x8D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D}};
constexpr CLSID kComponentClass = {0x5A1C3E2B, 0x7D4F, 0x4A6B, {0x9C, 0x8D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x5E}};

// The class factories create objects without arguments, so the script reaches them through this
// slot. It is null before a registration and after its end.
std::shared_ptr<EngineScript>& CurrentScript() {
    static std::shared_ptr<EngineScript> script;
    return script;
}

// Joins the pieces until a call fails or gives an empty one: "ab", "c", "" gives "abc". The object
// must support ITranslationSource.
std::u16string ReadAll(IDispatch* object) {
    ComPtr<ITranslationSource> source;
    object->QueryInterface(IidOf<ITranslationSource>(), source.ReleaseAndGetVoidAddressOf());
    std::u16string text;
    for (;;) {
        Bstr piece;
        if (FAILED(source->ReadCharacters(piece.ReleaseAndGetAddressOf())) || piece.Empty()) return text;
        text.append(piece.View());
    }
}

// The run handed back by StartTranslation. The work is already over by then, so it reports 100 and
// not running, and Terminate has nothing to stop.
class NoRun final : public atl::DispatchObject<atl::DispatchImpl<IBackgroundTranslation>> {
public:
    HRESULT Terminate() override { return S_OK; }
    // Assignment binds tighter than the comma, so the value is stored first and S_OK is what gets
    // returned; the other one-line getters rely on the same rule.
    HRESULT get_Progress(int* p) override { return *p = 100, S_OK; }
    HRESULT get_Running(LONG* r) override { return *r = 0, S_OK; }
    HRESULT Start(IUnknown*, IUnknown*, IUnknown*, IUnknown*) override { return E_NOTIMPL; }
    HRESULT GetErrorInterface(IUnknown** e) override { return *e = nullptr, S_OK; }
    HRESULT SetErrorInterface(IUnknown*) override { return S_OK; }
};

// One object carries all three interfaces, so a client can query from translation to sentence-end
// search. Only StartTranslation and FindNextEndsTimed follow the script.
class ScriptedEngine final
    : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngine3>, atl::DispatchImpl<IAlternateWord>,
                                 atl::DispatchImpl<ISentenceEndFinder3>> {
public:
    // The engine keeps its own share of the script, so one that outlives the registration still
    // lowers the counter it raised.
    ScriptedEngine() : script_(CurrentScript()) {
        if (script_) ++script_->liveEngines;
    }
    ~ScriptedEngine() override {
        if (script_) --script_->liveEngines;
    }
    HRESULT get_TranslationEngineSpecification(IDispatch**) override { return E_NOTIMPL; }
    HRESULT ShallowClone(IDispatch**) override { return E_NOTIMPL; }
    HRESULT get_Preferences(IDispatch** p) override { return preferences_.CopyTo(p); }
    HRESULT put_Preferences(IDispatch* p) override { return preferences_ = p, S_OK; }
    HRESULT get_ErrorInterface(IDispatch** e) override { return *e = nullptr, S_OK; }
    HRESULT put_ErrorInterface(IDispatch*) override { return S_OK; }
    HRESULT GetDefaultPreferences(IDispatch**) override { return E_NOTIMPL; }
    HRESULT Translate(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT TranslateOneSentence(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT StartTranslation(IDispatch* source, IDispatch* sinkObject, IDispatch* progressObject, IDispatch*,
                             IDispatch** run) override {
        // Read from the slot, not from script_, so this call needs a registration in force.
        EngineScript& script = *CurrentScript();
        ++script.starts;
        // The source is drained before any output is written, and the text is kept for the test to
        // check.
        script.lastText = ReadAll(source);
        ComPtr<IFancyTranslationSink> sink;
        sinkObject->QueryInterface(IidOf<IFancyTranslationSink>(), sink.ReleaseAndGetVoidAddressOf());
        for (const auto& [consumed, output] : script.sentences) {
            // Arrays without elements: a scripted sentence has a consumed length and a text but no
            // word entries. Arrays and text stay owned here and are freed after each round.
            WordEntryArrays arrays(0, 0, 0);
            Bstr text(std::u16string_view{output});
            sink->WriteSentence(arrays.v[0], arrays.v[1], arrays.v[2], arrays.v[3], arrays.v[4], arrays.v[5],
                                arrays.v[6], arrays.v[7], arrays.v[8], arrays.v[9], consumed, text.Get());
        }
        ComPtr<ISimpleTranslationProgress> progress;
        progressObject->QueryInterface(IidOf<ISimpleTranslationProgress>(), progress.ReleaseAndGetVoidAddressOf());
        // The client hears of completion while StartTranslation is still on the stack and before
        // it has received the run object, so its handler must not count on having one.
        progress->Done(1);
        *run = static_cast<atl::DispatchImpl<IBackgroundTranslation>*>(MakeComObject<NoRun>().Detach());
        return S_OK;
    }
    HRESULT GenerateAlternateWords(BSTR, UINT, BSTR, UINT, UINT, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                   VARIANT*) override {
        return E_NOTIMPL;
    }
    HRESULT GenerateChosenInflection(BSTR, UINT, BSTR, UINT, UINT, int, LONG, BSTR*, UINT*, UINT*, UINT*,
                                     UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT EnableAlternate(BSTR, UINT, BSTR, UINT, UINT, int, UINT) override { return E_NOTIMPL; }
    HRESULT FindNextEnd(IDispatch*, UINT, IDispatch*, UINT*) override { return E_NOTIMPL; }
    HRESULT FindNextEndsTimed(IDispatch* source, UINT, IDispatch*, UINT, VARIANT* ends) override {
        EngineScript& script = *CurrentScript();
        ++script.endSearches;
        script.lastText = ReadAll(source);
        // Runs after the call is recorded and before the answer is built, so a test can act in the
        // middle of a search; a change it makes to ends is still returned.
        if (script.duringEnds) script.duringEnds();
        // The answer is the same for any text and any requested limits.
        return jetrans::MakeNumberArray(script.ends, ends);
    }

private:
    std::shared_ptr<EngineScript> script_;
    ComPtr<IDispatch> preferences_;
};

class ScriptedComponent final : public atl::DispatchObject<atl::DispatchImpl<IPiloTransPrefDictionaries>> {
public:
    // Created on the first request and then kept, so callers share one object until
    // ResetPreferences drops it and the next request makes another. Detach and Attach pass on the
    // single reference without raising the count.
    HRESULT GetPreferences(IDispatch** p) override {
        if (!preferences_)
            preferences_.Attach(static_cast<atl::DispatchImpl<ITranslationPreferences2>*>(
                MakeComObject<jetrans::JEPreferencesObject>().Detach()));
        return preferences_.CopyTo(p);
    }
    HRESULT Reload() override { return S_OK; }
    HRESULT SetTechnicalDictionaries(VARIANT, VARIANT) override { return E_NOTIMPL; }
    HRESULT SetUserDictionaries(VARIANT, VARIANT) override { return E_NOTIMPL; }
    HRESULT AddUserDictionary(BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT RemoveUserDictionary(BSTR) override { return E_NOTIMPL; }
    HRESULT GetTechnicalDictionaries(VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT GetUserDictionaries(VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_LanguagePair(BSTR* pair) override { return *pair = nullptr, S_OK; }
    HRESULT get_TechnicalDictionaryCount(LONG* count) override { return *count = 0, S_OK; }
    HRESULT get_UserDictionaryCount(LONG* count) override { return *count = 0, S_OK; }
    HRESULT ResetPreferences() override { return preferences_.Reset(), S_OK; }
    // Counts the call and ignores the argument; what GetPreferences returns stays as it was.
    HRESULT SetPreferences(IDispatch*) override {
        ++CurrentScript()->preferencesHandedIn;
        return S_OK;
    }

private:
    ComPtr<IDispatch> preferences_;
};

void WriteProgId(const char* progId, REFCLSID clsid) {
    // A GUID in braces has 38 characters and needs 39 with its terminator, so 40 is enough.
    OLECHAR wide[40] = {};
    StringFromGUID2(clsid, wide, 40);
    const std::string text = ToNarrow(std::u16string_view(wide), CP_UTF8);
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CLASSES_ROOT, (std::string(progId) + "\\CLSID").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    // The size of a REG_SZ value includes the terminating NUL, hence 38 + 1 = 39 bytes.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}

}  // namespace

ScriptedEngineRegistration::ScriptedEngineRegistration(std::shared_ptr<EngineScript> script,
                                                       const char* engineProgId, const char* preferencesProgId) {
    // Set before the factories are registered, so that an engine created through them finds its
    // script.
    CurrentScript() = std::move(script);
    WriteProgId(engineProgId, kEngineClass);
    WriteProgId(preferencesProgId, kComponentClass);
    DWORD cookie = 0;
    // Registered for this process only, so creating the class here needs no library on disk. COM
    // must already be initialized on the thread; multiple use lets one factory serve repeated
    // creations.
    CoRegisterClassObject(kEngineClass, atl::ClassFactory<ScriptedEngine>::Create().Get(), CLSCTX_INPROC_SERVER,
                          REGCLS_MULTIPLEUSE, &cookie);
    cookies_.push_back(cookie);
    CoRegisterClassObject(kComponentClass, atl::ClassFactory<ScriptedComponent>::Create().Get(),
                          CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    cookies_.push_back(cookie);
}

ScriptedEngineRegistration::~ScriptedEngineRegistration() {
    // Revoking comes first, so no new engine can be created once the slot is empty.
    for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
    CurrentScript().reset();
}

TouchQtTest::TouchQtTest() = default;
// Defined here because the header only forward-declares QApplication and delete needs the full
// type.
TouchQtTest::~TouchQtTest() { delete app_; }

void TouchQtTest::SetUp() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv for its whole life, so they must be static
    // and not locals of SetUp.
    static int argc = 1;
    static char name[] = "mv_touch_frame_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
}

void TouchQtTest::TearDown() {
    CoUninitialize();
    delete app_;
    // Keeps the destructor from deleting the application a second time.
    app_ = nullptr;
}

// Zero-filled arrays: (2, 3, 4) gives v[0] two elements, v[1] three, and v[2] to v[9] four each.
WordEntryArrays::WordEntryArrays(ULONG shared, ULONG sharedOther, ULONG words) {
    jetrans::MakeNumberArray(std::vector<unsigned>(shared), &v[0]);
    jetrans::MakeNumberArray(std::vector<unsigned>(sharedOther), &v[1]);
    for (int i = 2; i < 10; ++i) jetrans::MakeNumberArray(std::vector<unsigned>(words), &v[i]);
}

WordEntryArrays::~WordEntryArrays() {
    for (VARIANT& value : v) VariantClear(&value);
}

}  // namespace mv::touch::testing
