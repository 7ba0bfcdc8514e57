#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "clientbase/engine/translation_engine_object_suite.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"

extern char** environ;

namespace mv::client {
namespace {

constexpr DWORD kAnyContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

void RegisterEngine() {
    const char* dir = std::getenv("MV_BINARY_DIR");
    const std::string program = std::string(dir ? dir : MV_BINARY_DIR) + "/bin/TenzoEngine";
    std::string argument = "/RegServer";
    char* argv[] = {const_cast<char*>(program.c_str()), argument.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(0, posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ));
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A description whose engines are real engines of the build (or none).
class CountingSpecification final
    : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngineSpecification>> {
public:
    int enginesMade = 0;
    bool givesEngine = true;

    HRESULT get_FullName(BSTR* out) override { return Put(u"Counting 1.0", out); }
    HRESULT get_VersionIndependentFullName(BSTR* out) override { return Put(u"Counting", out); }
    HRESULT get_FamilyName(BSTR* out) override { return Put(u"", out); }
    HRESULT get_MajorVersionName(BSTR* out) override { return Put(u"1.0", out); }
    HRESULT get_DetailedVersionInfo(BSTR* out) override { return Put(u"", out); }
    HRESULT get_LanguagePair(BSTR* out) override { return Put(u"English to Japanese", out); }
    HRESULT get_SourceLanguage(BSTR* out) override { return Put(u"English", out); }
    HRESULT get_TargetLanguage(BSTR* out) override { return Put(u"Japanese", out); }
    HRESULT get_TranslationEngineProgID(BSTR* out) override { return Put(u"", out); }
    HRESULT get_PreferencesEditorProgID(BSTR* out) override { return Put(u"", out); }
    HRESULT get_DictionaryBrowserProgID(BSTR* out) override { return Put(u"", out); }
    HRESULT get_UserDictionaryEditorProgID(BSTR* out) override { return Put(u"", out); }
    HRESULT get_TMAEditorProgID(BSTR* out) override { return Put(u"", out); }
    HRESULT get_FuzzyMatchEditorProgID(BSTR* out) override { return Put(u"", out); }
    HRESULT GetRemoteTranslationEngine(IDispatch** engine) override {
        *engine = nullptr;
        if (!givesEngine) return S_OK;
        ++enginesMade;
        ComPtr<IDispatch> made;
        const HRESULT result = CreateInstance(u"TenzoEngine.TranslationEngine.1", kAnyContext, &made);
        *engine = made.Detach();
        return result;
    }

private:
    static HRESULT Put(const std::u16string& text, BSTR* out) {
        *out = Bstr(std::u16string_view(text)).Detach();
        return S_OK;
    }
};

// An engine of the oldest interface only, keeping what it is given.
class OldestEngine final : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngine>> {
public:
    ComPtr<IUnknown> kept;
    int setCalls = 0;

    HRESULT GetPreferences(IUnknown** preferences) override {
        *preferences = ComPtr<IUnknown>(kept).Detach();
        return S_OK;
    }
    HRESULT SetPreferences(IUnknown* preferences) override {
        ++setCalls;
        kept = preferences;
        return S_OK;
    }
    HRESULT GetDefaultPreferences(IUnknown** preferences) override;
    HRESULT Translate(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT Translate1(BSTR, IUnknown*, BSTR*) override { return E_NOTIMPL; }
    HRESULT StartTranslation(IUnknown*, IUnknown*, IUnknown*, IUnknown*, IDispatch**) override { return E_NOTIMPL; }

    ComPtr<IDispatch> defaults;
};

HRESULT OldestEngine::GetDefaultPreferences(IUnknown** preferences) {
    *preferences = ComPtr<IUnknown>(defaults.Get()).Detach();
    return S_OK;
}

class TranslationEngineObjectSuiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        RegisterEngine();
    }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(TranslationEngineObjectSuiteTest, OneEngineIsMadeAndGetsItsOwnPreferencesBack) {
    ComPtr<CountingSpecification> description = MakeComObject<CountingSpecification>();
    TranslationEngineObjectSuite suite(
        EngineSpecWrapper(static_cast<ITranslationEngineSpecification*>(description.Get())));
    EXPECT_FALSE(suite.HasEngine());
    ComPtr<IDispatch> preferences = suite.GetPreferences();  // makes the engine
    ASSERT_TRUE(preferences);
    EXPECT_EQ(1, description->enginesMade);
    ComPtr<IDispatch> engine = suite.GetEngine();
    EXPECT_EQ(engine.Get(), suite.GetEngine().Get());
    EXPECT_EQ(1, description->enginesMade);
    ComPtr<IDispatch> held;
    ASSERT_EQ(S_OK, engine.As<ITranslationEngine3>()->get_Preferences(held.ReleaseAndGetAddressOf()));
    EXPECT_TRUE(IsSameObject(held.Get(), preferences.Get()));

    suite.ReleaseEngine();
    suite.GetEngine();
    EXPECT_EQ(2, description->enginesMade);
}

TEST_F(TranslationEngineObjectSuiteTest, FailuresLeaveTheSpecificationOnly) {
    ComPtr<CountingSpecification> description = MakeComObject<CountingSpecification>();
    description->givesEngine = false;
    TranslationEngineObjectSuite suite(
        EngineSpecWrapper(static_cast<ITranslationEngineSpecification*>(description.Get())));
    try {
        suite.GetEngine();
        ADD_FAILURE() << "no exception";
    } catch (const TranslationEngineCreationError_CannotBeStarted& error) {
        EXPECT_EQ(-1, error.code);
    }
    EXPECT_FALSE(suite.HasEngine());
    EXPECT_FALSE(suite.Specification().IsEmpty());

    TranslationEngineObjectSuite empty;
    EXPECT_THROW(empty.GetEngine(), HRESULT);

    // An engine that gives no preferences at all.
    ComPtr<OldestEngine> oldest = MakeComObject<OldestEngine>();
    TranslationEngineObjectSuite bare(static_cast<ITranslationEngine*>(oldest.Get()), nullptr, nullptr);
    EXPECT_THROW(bare.GetEngine(), TranslationPreferencesCreationError_CannotBeStarted);
    EXPECT_FALSE(bare.HasEngine());
}

TEST_F(TranslationEngineObjectSuiteTest, SuppliedObjectsAndTheEnginesOwnDescription) {
    ComPtr<IDispatch> real;
    ASSERT_EQ(S_OK, CreateInstance(u"TenzoEngine.TranslationEngine.1", kAnyContext, &real));
    TranslationEngineObjectSuite fromEngine(real.Get(), nullptr, nullptr);
    EXPECT_EQ("Tenzo Ruriz E to J Translation Engine 1.0", fromEngine.Specification().FullNameA());
    EXPECT_EQ(real.Get(), fromEngine.GetEngine().Get());

    // The oldest interface: no description, preferences through SetPreferences.
    ComPtr<OldestEngine> oldest = MakeComObject<OldestEngine>();
    ComPtr<IDispatch> defaults;
    ASSERT_EQ(S_OK, real.As<ITranslationEngine3>()->GetDefaultPreferences(defaults.ReleaseAndGetAddressOf()));
    oldest->defaults = defaults;
    TranslationEngineObjectSuite suite(static_cast<ITranslationEngine*>(oldest.Get()), nullptr, nullptr);
    EXPECT_TRUE(suite.Specification().IsEmpty());
    ComPtr<IDispatch> preferences = suite.GetPreferences();
    EXPECT_TRUE(IsSameObject(preferences.Get(), defaults.Get()));
    EXPECT_EQ(1, oldest->setCalls);
    EXPECT_TRUE(IsSameObject(oldest->kept.Get(), defaults.Get()));
}

}  // namespace
}  // namespace mv::client
