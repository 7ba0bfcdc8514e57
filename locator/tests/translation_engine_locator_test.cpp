/*
 * Tests the engine locator in two ways: as an object made directly in the test, answering from
 * entries the test writes into the line's registry list, and as the registered server library,
 * reached by ProgID and leading to the line's real engine. The line's identity header says where
 * the list is, and the test line header gives the program, library and names to expect, so the
 * same tests serve more than one line. Small helpers turn the returned VARIANT arrays and
 * description objects into vectors of strings, which lets a test compare a whole answer, order
 * included, in one step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include MV_LOCATOR_LINE_IDENTITY
#include MV_LOCATOR_TEST_LINE
#include "interfaces/engine.h"
#include "locator/translation_engine_locator.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/registry_access.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "testsupport/built_programs.h"

namespace mv::locator {
namespace {

using Texts = std::vector<std::u16string>;
// Leaves it to the registration whether the class runs in this process or in a server program.
constexpr DWORD kAnyContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// Unpacks an answer that must be an array of strings. Any other type is reported as a failure and
// gives an empty result, because V_ARRAY may only be read when the type says that an array is
// there.
Texts TextsOf(const VARIANT& value) {
    EXPECT_EQ(VT_ARRAY | VT_BSTR, V_VT(&value));
    Texts texts;
    if (V_VT(&value) != (VT_ARRAY | VT_BSTR)) return texts;
    // These bounds describe an empty array, so the loop does not run if the bounds cannot be
    // fetched. A vector of no elements reports the same 0 and -1.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(V_ARRAY(&value), 1, &lower);
    SafeArrayGetUBound(V_ARRAY(&value), 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        Bstr text;
        // SafeArrayGetElement hands out a copy of the string, which the Bstr owns and frees at the
        // end of each round.
        SafeArrayGetElement(V_ARRAY(&value), &i, text.ReleaseAndGetAddressOf());
        texts.push_back(text.Str());
    }
    return texts;
}

// Takes the getter as a member pointer, so that one helper can check the result and free the
// string for the various text properties.
std::u16string Property(ITranslationEngineSpecification* specification,
                        HRESULT (ITranslationEngineSpecification::*get)(BSTR*)) {
    Bstr text;
    EXPECT_EQ(S_OK, (specification->*get)(text.ReleaseAndGetAddressOf()));
    return text.Str();
}

std::u16string FullName(IDispatch* object) {
    ComPtr<ITranslationEngineSpecification> specification;
    if (!object || FAILED(object->QueryInterface(IidOf<ITranslationEngineSpecification>(),
                                                 specification.ReleaseAndGetVoidAddressOf())))
        return u"<none>";
    return Property(specification.Get(), &ITranslationEngineSpecification::get_FullName);
}

// Reads an array of description objects as their full names, in array order, which is how the
// tests see both the choice of versions and their sorting.
Texts FullNamesOf(const VARIANT& value) {
    EXPECT_EQ(VT_ARRAY | VT_DISPATCH, V_VT(&value));
    Texts names;
    if (V_VT(&value) != (VT_ARRAY | VT_DISPATCH)) return names;
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(V_ARRAY(&value), 1, &lower);
    SafeArrayGetUBound(V_ARRAY(&value), 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        ComPtr<IDispatch> object;
        // The element comes with a reference of its own, which the ComPtr releases after the name
        // has been read.
        SafeArrayGetElement(V_ARRAY(&value), &i, object.ReleaseAndGetAddressOf());
        names.push_back(FullName(object.Get()));
    }
    return names;
}

// Writes one list entry, whose key is the full name below the line's list path. An empty progId
// leaves the TranslationEngine value out altogether instead of writing an empty one. The browser
// ProgID is made from the target, "Browser.Korean" for Korean, so a test can foretell it. The
// function returns void because ASSERT_EQ needs that, and a failed assertion leaves only this
// function, not the calling test.
void Install(const std::u16string& fullName, const std::u16string& target, const std::u16string& progId) {
    const std::u16string key = std::u16string(kLineIdentity.engineListPath) + u"\\" + fullName;
    ASSERT_EQ(ERROR_SUCCESS, com::WriteRegistryString(kLineIdentity.engineListRoot, key, u"SourceLanguage", u"English"));
    com::WriteRegistryString(kLineIdentity.engineListRoot, key, u"TranslationLanguage", target);
    if (!progId.empty()) com::WriteRegistryString(kLineIdentity.engineListRoot, key, u"TranslationEngine", progId);
    com::WriteRegistryString(kLineIdentity.engineListRoot, key, u"DictionaryBrowser", u"Browser." + target);
}

// Gives each test an apartment and a locator made without activation, so nothing has to be
// registered for it. The helpers check the HRESULT and return plain strings.
class TranslationEngineLocatorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }

    // Serves the four questions that take only flags and an answer. The 1 is the flags argument,
    // which the locator ignores.
    Texts Ask(HRESULT (ITranslationEngineLocator::*call)(LONG, VARIANT*)) {
        Variant answer;
        EXPECT_EQ(S_OK, (locator.Get()->*call)(1, &answer));
        return TextsOf(answer);
    }
    Texts NamesForPair(const char16_t* pair) {
        Variant answer;
        EXPECT_EQ(S_OK, locator->EngineNamesForLanguagePair(Bstr(pair).Get(), 1, &answer));
        return TextsOf(answer);
    }
    Texts Versions(const char16_t* name) {
        Variant answer;
        EXPECT_EQ(S_OK, locator->EngineSpecifications(Bstr(name).Get(), &answer));
        return FullNamesOf(answer);
    }
    // Also ties the result to the object: S_OK must come with a description and S_FALSE without
    // one.
    std::u16string ByName(const char16_t* name) {
        ComPtr<IDispatch> specification;
        const HRESULT result = locator->EngineSpecificationByName(Bstr(name).Get(), specification.ReleaseAndGetAddressOf());
        EXPECT_EQ(specification ? S_OK : S_FALSE, result);
        return FullName(specification.Get());
    }

    ComPtr<TranslationEngineLocator> locator = MakeComObject<TranslationEngineLocator>();
};

// Asks one locator before, between and after changes to the registry, so an answer remembered from
// an earlier call would show up as a failure. The first question needs a list that does not exist
// yet and expects an empty array, not an error.
TEST_F(TranslationEngineLocatorTest, AnswersFromTheEngineListAsItIsNow) {
    EXPECT_EQ(Texts{}, Ask(&ITranslationEngineLocator::LanguagePairs));  // no list at all

    Install(u"Alpha E to J 2.2", u"Japanese", u"Alpha.Engine.2");
    Install(u"Alpha E to J 10.0", u"Japanese", u"Alpha.Engine.10");
    Install(u"Beta E to K 1.0", u"Korean", u"Beta.Engine.1");
    // Without a version the name and the full name are the same text, and the entry still counts
    // as an engine.
    Install(u"Gamma E to J", u"Japanese", u"Gamma.Engine");
    Install(u"Delta E to J 1.0", u"Japanese", u"");  // nothing to create: not installed

    // Three entries give English to Japanese, yet it appears once, at the place of its first
    // entry.
    EXPECT_EQ((Texts{u"English to Japanese", u"English to Korean"}), Ask(&ITranslationEngineLocator::LanguagePairs));
    EXPECT_EQ((Texts{u"English"}), Ask(&ITranslationEngineLocator::SourceLanguages));
    EXPECT_EQ((Texts{u"Japanese", u"Korean"}), Ask(&ITranslationEngineLocator::TargetLanguages));
    EXPECT_EQ((Texts{u"Alpha E to J", u"Beta E to K", u"Gamma E to J"}), Ask(&ITranslationEngineLocator::EngineNames));
    EXPECT_EQ((Texts{u"Alpha E to J", u"Gamma E to J"}), NamesForPair(u"English to Japanese"));
    // Language pairs are compared exactly, letter case included.
    EXPECT_EQ(Texts{}, NamesForPair(u"english to japanese"));

    // The versions of one engine, newest first; a full name means its version.
    EXPECT_EQ((Texts{u"Alpha E to J 10.0", u"Alpha E to J 2.2"}), Versions(u"Alpha E to J"));
    EXPECT_EQ((Texts{u"Alpha E to J 2.2"}), Versions(u"Alpha E to J 2.2"));
    // The beginning of a name is not a match; it has to be the whole name or the whole full name.
    EXPECT_EQ(Texts{}, Versions(u"Alpha"));
    EXPECT_EQ(u"Alpha E to J 10.0", ByName(u"Alpha E to J"));
    EXPECT_EQ(u"Alpha E to J 2.2", ByName(u"Alpha E to J 2.2"));
    EXPECT_EQ(u"Gamma E to J", ByName(u"Gamma E to J"));
    EXPECT_EQ(u"<none>", ByName(u"Delta E to J"));
    EXPECT_EQ(u"<none>", ByName(u""));

    Variant answer;
    ASSERT_EQ(S_OK, locator->EngineSpecificationsForLanguagePair(Bstr(u"English to Japanese").Get(), &answer));
    // Engines are grouped by name before versions are sorted: both Alpha versions come first, 10.0
    // ahead of 2.2, and then Gamma. Beta is missing because its pair is English to Korean.
    EXPECT_EQ((Texts{u"Alpha E to J 10.0", u"Alpha E to J 2.2", u"Gamma E to J"}), FullNamesOf(answer));
    // The locator initialises the VARIANT it is given without freeing what it holds, so the
    // earlier array has to be released before the variable is used again.
    answer.Clear();
    ASSERT_EQ(S_OK, locator->LanguagePairsForEngine(Bstr(u"Beta E to K").Get(), &answer));
    EXPECT_EQ((Texts{u"English to Korean"}), TextsOf(answer));

    // Uninstalling shows at the next question.
    ASSERT_EQ(ERROR_SUCCESS, com::DeleteRegistryTree(kLineIdentity.engineListRoot,
                                                     std::u16string(kLineIdentity.engineListPath) + u"\\Beta E to K 1.0"));
    // Beta was the one entry with Korean as its target, so its pair goes with it while the pair
    // shared by Alpha and Gamma stays.
    EXPECT_EQ((Texts{u"English to Japanese"}), Ask(&ITranslationEngineLocator::LanguagePairs));
}

// Follows one entry from the registry through the description's properties. It is asked for by its
// name without the version, and the full name that comes back includes 2.2.
TEST_F(TranslationEngineLocatorTest, ADescriptionTellsItsEntry) {
    Install(u"Alpha E to K 2.2", u"Korean", u"Alpha.Engine.2");
    ComPtr<IDispatch> object;
    ASSERT_EQ(S_OK, locator->EngineSpecificationByName(Bstr(u"Alpha E to K").Get(), object.ReleaseAndGetAddressOf()));
    ComPtr<ITranslationEngineSpecification> specification = object.As<ITranslationEngineSpecification>();
    ASSERT_TRUE(specification);
    using S = ITranslationEngineSpecification;
    EXPECT_EQ(u"Alpha E to K 2.2", Property(specification.Get(), &S::get_FullName));
    EXPECT_EQ(u"Alpha E to K", Property(specification.Get(), &S::get_VersionIndependentFullName));
    EXPECT_EQ(u"2.2", Property(specification.Get(), &S::get_MajorVersionName));
    EXPECT_EQ(u"English to Korean", Property(specification.Get(), &S::get_LanguagePair));
    EXPECT_EQ(u"English", Property(specification.Get(), &S::get_SourceLanguage));
    EXPECT_EQ(u"Korean", Property(specification.Get(), &S::get_TargetLanguage));
    EXPECT_EQ(u"Alpha.Engine.2", Property(specification.Get(), &S::get_TranslationEngineProgID));
    EXPECT_EQ(u"Browser.Korean", Property(specification.Get(), &S::get_DictionaryBrowserProgID));
    // Install writes no preferences editor, and the property answers S_OK with empty text.
    EXPECT_EQ(u"", Property(specification.Get(), &S::get_PreferencesEditorProgID));

    // Its engine's ProgID is not registered: the activation's failure comes back.
    ComPtr<IDispatch> engine;
    EXPECT_EQ(CO_E_CLASSSTRING, specification->GetRemoteTranslationEngine(engine.ReleaseAndGetAddressOf()));
    EXPECT_FALSE(engine);
}

// The server library registered as it is installed, in front of the line's
// real engine registered by its own program.
TEST_F(TranslationEngineLocatorTest, TheRegisteredLocatorFindsTheRealEngine) {
    // Both registrations have to come before the activation below: the library's makes the
    // locator's ProgID known, and the engine program's puts the engine where the locator can find
    // and start it.
    ASSERT_EQ(0, testing::RunBuiltProgram("mvregsvr", {testing::BuiltFile(test_line::kServerLibrary)}));
    ASSERT_EQ(0, testing::RunBuiltProgram(test_line::kEngineProgram, {"/RegServer"}));

    ComPtr<IDispatch> object;
    ASSERT_EQ(S_OK, CreateInstance(test_line::kLocatorProgId, kAnyContext, &object));
    ComPtr<ITranslationEngineLocator> registered = object.As<ITranslationEngineLocator>();
    ASSERT_TRUE(registered);
    Variant names;
    ASSERT_EQ(S_OK, registered->EngineNamesForLanguagePair(Bstr(u"English to Japanese").Get(), 1, &names));
    // An exact match, so no other engine for this pair may be in the list when the test runs.
    ASSERT_EQ((Texts{test_line::kEngineName}), TextsOf(names));

    ComPtr<IDispatch> found;
    ASSERT_EQ(S_OK, registered->EngineSpecificationByName(Bstr(test_line::kEngineName).Get(),
                                                          found.ReleaseAndGetAddressOf()));
    ComPtr<ITranslationEngineSpecification> specification = found.As<ITranslationEngineSpecification>();
    ASSERT_TRUE(specification);
    EXPECT_EQ(test_line::kEngineFullName, FullName(found.Get()));

    // Each engine asked for is a new one, and it is the engine its entry names.
    ComPtr<IDispatch> first, second;
    ASSERT_EQ(S_OK, specification->GetRemoteTranslationEngine(first.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, specification->GetRemoteTranslationEngine(second.ReleaseAndGetAddressOf()));
    ASSERT_TRUE(first && second);
    // Two calls on the same description must not share an engine.
    EXPECT_FALSE(IsSameObject(first.Get(), second.Get()));
    ComPtr<ITranslationEngine3> engine = first.As<ITranslationEngine3>();
    ASSERT_TRUE(engine);
    ComPtr<IDispatch> itself;
    // The engine describes itself here, and its full name has to agree with the list entry that
    // led to it.
    ASSERT_EQ(S_OK, engine->get_TranslationEngineSpecification(itself.ReleaseAndGetAddressOf()));
    EXPECT_EQ(test_line::kEngineFullName, FullName(itself.Get()));

    // Removal takes the ProgIDs and the class away.
    first.Reset();
    second.Reset();
    ASSERT_EQ(0, testing::RunBuiltProgram("mvregsvr", {"/u", testing::BuiltFile(test_line::kServerLibrary)}));
    CLSID clsid{};
    // Checked from both ends: the ProgID no longer leads to a class, and the class's own key is
    // gone.
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(test_line::kLocatorProgId, &clsid));
    EXPECT_FALSE(com::RegistryKeyExists(HKEY_CLASSES_ROOT, u"CLSID\\" + FormatGuidW(CLSID_Locator)));
}

}  // namespace
}  // namespace mv::locator
