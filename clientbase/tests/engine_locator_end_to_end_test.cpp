// The client's engine access through the real locator, registered as it is
// installed, to the real engine registered by its program.

#include <gtest/gtest.h>

#include <string>

#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/engine/engine_configurations.h"
#include "clientbase/engine/engine_locator_wrapper.h"
#include "clientbase/engine/translation_engine_object_suite.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/registry_access.h"
#include "testsupport/built_programs.h"

namespace mv::client {
namespace {

constexpr char kEngineFullName[] = "Tenzo Ruriz E to J Translation Engine 1.0";
// The full name without its version. Stored configurations give the version separately, after
// "::".
constexpr char kEngineName[] = "Tenzo Ruriz E to J Translation Engine";
constexpr char kKoreanFullName[] = "Zeta E to K Translation Engine 2.0";

class EngineLocatorEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // The locator is a library and is registered through a helper program, while the engine
        // program registers itself by its own switch. A non-zero exit ends the setup, since the
        // tests depend on both.
        ASSERT_EQ(0, testing::RunBuiltProgram("mvregsvr", {testing::BuiltFile("libTZTranslationEngineLocator.so")}));
        ASSERT_EQ(0, testing::RunBuiltProgram("TenzoEngine", {"/RegServer"}));
        // A second pair, listed after the engine's own.
        const std::u16string korean =
            u"Software\\Merovance\\TenzoMulti\\TranslationEngines\\Zeta E to K Translation Engine 2.0";
        com::WriteRegistryString(HKEY_LOCAL_MACHINE, korean, u"SourceLanguage", u"English");
        com::WriteRegistryString(HKEY_LOCAL_MACHINE, korean, u"TranslationLanguage", u"Korean");
        // Uses a ProgID of the engine program registered above, so the second pair needs no
        // further program.
        com::WriteRegistryString(HKEY_LOCAL_MACHINE, korean, u"TranslationEngine", u"TenzoEngine.TranslationEngine.1");
    }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(EngineLocatorEndToEndTest, ThePairsEnginesFromTheRealLocator) {
    EngineLocatorWrapper locator;
    EXPECT_EQ((std::vector<std::string>{"English to Japanese", "English to Korean"}), locator.LanguagePairsA(1));
    EXPECT_EQ(std::vector<std::string>{kEngineName}, locator.EngineNamesForPairA("English to Japanese", 1));

    // No engine serves this pair, so the default falls back to the first listed pair.
    EXPECT_EQ(kEngineFullName, DefaultEngineForLanguagePair("French to German").FullNameA());
    EXPECT_EQ(kKoreanFullName, DefaultEngineForLanguagePair("English to Korean").FullNameA());
    // No configuration has been stored yet, so the engine comes from the locator.
    EXPECT_EQ(kEngineFullName, ResolveEngineSpecification("English to Japanese").FullNameA());

    MVPrefsFile_TranslationEnginePrefs prefs;
    // The text has the form pair->engine::version, and its version 1.0 is the one installed.
    prefs.WriteString("EngineConfig_0", std::string("English to Japanese->") + kEngineName + "::1.0");
    prefs.WriteString("EngineConfig_1", "English to Korean->Zeta E to K Translation Engine::2.2");
    EXPECT_EQ(kEngineFullName, ResolveEngineSpecification("English to Japanese").FullNameA());
    // Only 2.0 is registered for this pair. A stored version that is not installed gives an empty
    // result instead of another version.
    EXPECT_TRUE(ResolveEngineSpecification("English to Korean").IsEmpty());
    // The marker replaces a fixed version, so the installed 2.0 is accepted.
    prefs.WriteString("EngineConfig_1", "English to Korean->Zeta E to K Translation Engine::**LATEST**");
    EXPECT_EQ(kKoreanFullName, ResolveEngineSpecification("English to Korean").FullNameA());
}

TEST_F(EngineLocatorEndToEndTest, AClientFindsTheEngineByItsPairAndTranslates) {
    const EngineSpecWrapper spec = DefaultEngineForLanguagePair("English to Japanese");
    ASSERT_EQ(kEngineFullName, spec.FullNameA());
    EXPECT_EQ("English to Japanese", spec.LanguagePairA());

    TranslationEngineObjectSuite suite(spec);
    ComPtr<IDispatch> engine = suite.GetEngine();
    // The suite returns a general IDispatch. As leaves the pointer empty if the engine lacks this
    // interface, hence the check before it is used.
    ComPtr<ITranslationEngine3> newest = engine.As<ITranslationEngine3>();
    ASSERT_TRUE(newest);
    Bstr translated;
    ASSERT_EQ(S_OK, newest->Translate(Bstr(u"I have a book.").Get(), translated.ReleaseAndGetAddressOf()));
    // Looks for a single word, so the test does not depend on the wording of the whole
    // translation.
    EXPECT_NE(std::u16string::npos, translated.Str().find(u"本")) << translated.Utf8();
}

}  // namespace
}  // namespace mv::client
