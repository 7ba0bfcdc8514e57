/*
 * Checks how VARIANT arrays become vectors and how the helper treats good and failed calls. The
 * helper gets its engine through SetEngine, so no ProgID is looked up and no real engine is
 * needed. Each helper test starts COM and keeps its COM objects in an inner block, so that they
 * are released before CoUninitialize.
 */
#include "examples/exmclient/exm_engine_helper.h"

#include <gtest/gtest.h>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/editor/tests/editor_doubles.h"
#include "examples/exmclient/variant_lists.h"
#include "platform/com/apartment.h"

namespace mv::examples {
namespace {

using testing::FakeEngine;

TEST(VariantLists, ArraysOfLongsAndTheirFailures) {
    Variant longs;
    testing::LongsToVariant({4, -1}, &longs);
    EXPECT_EQ(VariantToLongs(longs), (std::vector<LONG>{4, -1}));

    Variant texts;
    testing::TextsToVariant({"a", "b"}, &texts);
    EXPECT_EQ(VariantToWideStrings(texts), (std::vector<std::u16string>{u"a", u"b"}));
    // Turns a thrown HRESULT into a value to compare; S_OK means that nothing was thrown.
    // Exceptions of another type pass through and fail the test.
    const auto thrown = [](auto&& call) {
        try {
            call();
        } catch (HRESULT result) {
            return result;
        }
        return S_OK;
    };
    // Variants give their long member; strings are no numbers.
    EXPECT_EQ(VariantToLongs(texts), (std::vector<LONG>{0, 0}));
    // An array of plain BSTRs instead of VARIANTs. Its two elements are never set and stay null,
    // yet each must still give an empty string rather than be left out.
    Variant strings;
    V_VT(&strings) = VT_ARRAY | VT_BSTR;
    V_ARRAY(&strings) = SafeArrayCreateVector(VT_BSTR, 0, 2);
    EXPECT_EQ(thrown([&] { VariantToLongs(strings); }), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantToWideStrings(strings), (std::vector<std::u16string>{u"", u""}));
    // A single number lacks the array flag, so it is refused before any element is looked at.
    EXPECT_EQ(thrown([&] { VariantToLongs(Variant(LONG{3})); }), E_INVALIDARG);
    EXPECT_EQ(thrown([&] { VariantToWideStrings(longs); }), DISP_E_BADVARTYPE);
}

TEST(VariantLists, CodePage932FormOrTheAnsiOne) {
    // This character has a form in code page 932, the two bytes 82 A0, so the ANSI code page is
    // not consulted.
    EXPECT_EQ(WideToCodePage932(u"あ"), "\x82\xA0");
    // Hangul has no form in code page 932, so the ANSI code page decides. The expected value is a
    // narrow literal, so the test needs that code page to give the literal's own bytes.
    EXPECT_EQ(WideToCodePage932(u"한"), "한");
}

TEST(ExmEngineHelper, ListsAreEmptiedBeforeEachCall) {
    CoInitialize(nullptr);
    {
        auto engine = MakeComObject<FakeEngine>();
        // X has type 0 and holds the subcategories x1 and x2; Y has type 1 and holds none.
        engine->categories["T1"] = {{"X", 0, {{"x1", 0}, {"x2", 1}}}, {"Y", 1, {}}};
        CEWExmEngineHelper helper;
        helper.SetEngine(ComPtr<IEWExmEngine>(engine.Get()));
        // The old contents differ in length, one name against three types, so leftovers would
        // show. Without the clearing, the names would come back as stale, T1, T2.
        std::vector<std::string> names{"stale"};
        std::vector<LONG> types{9, 9, 9};
        ASSERT_EQ(helper.GetAllTabs(names, types), 0);
        EXPECT_EQ(names, (std::vector<std::string>{"T1", "T2"}));
        EXPECT_EQ(types.size(), names.size());
        ASSERT_EQ(helper.GetAllCategories("T1", "", names, types), 0);
        EXPECT_EQ(names, (std::vector<std::string>{"X", "Y"}));
        EXPECT_EQ(types, (std::vector<LONG>{0, 1}));
        // With a category named, the same call lists its subcategories; with an empty one, as
        // above, it lists the tab's categories. Reusing the vectors shows that X and Y are gone.
        ASSERT_EQ(helper.GetAllCategories("T1", "X", names, types), 0);
        EXPECT_EQ(names, (std::vector<std::string>{"x1", "x2"}));
        EXPECT_EQ(types, (std::vector<LONG>{0, 1}));
    }
    CoUninitialize();
}

TEST(ExmEngineHelper, AFailedCallShowsTheBoxWithTheOperation) {
    CoInitialize(nullptr);
    {
        applet::testing::RecordingReporter reporter;
        // Its methods return E_FAIL and write no output, so the message can come only from the
        // failed HRESULT.
        class Failing final : public atl::DispatchObject<atl::DispatchImpl<IEWExmEngine>> {
        public:
            HRESULT GetErrorMessage(LONG, LONG, BSTR*) override { return E_FAIL; }
            HRESULT InitializeEngine(LONG, LONG*) override { return E_FAIL; }
            HRESULT TerminateEngine(LONG*) override { return E_FAIL; }
            HRESULT GetAllTabs(VARIANT*, VARIANT*, LONG*) override { return E_FAIL; }
            HRESULT GetAllCategories(BSTR, BSTR, VARIANT*, VARIANT*, LONG*) override { return E_FAIL; }
            HRESULT GetAllExmData(BSTR, BSTR, BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*, LONG*) override { return E_FAIL; }
            HRESULT GetExmData(BSTR, BSTR*, BSTR*, BSTR*, BSTR*, BSTR*, LONG*, LONG*) override { return E_FAIL; }
            HRESULT GetExmTree(BSTR, VARIANT*, VARIANT*, VARIANT*, LONG*) override { return E_FAIL; }
            HRESULT CreateExmData(BSTR*, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, LONG*) override { return E_FAIL; }
            HRESULT UpdateExmData(BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR*, LONG*) override { return E_FAIL; }
            HRESULT RemoveExmData(BSTR, LONG*) override { return E_FAIL; }
            HRESULT StartSearch(IDispatch*, LONG, BSTR, BSTR, LONG*) override { return E_FAIL; }
            HRESULT StopSearch(LONG*) override { return E_FAIL; }
            HRESULT CreateCategory(BSTR, BSTR, BSTR, LONG*) override { return E_FAIL; }
            HRESULT RemoveCategory(BSTR, BSTR, BSTR, LONG*) override { return E_FAIL; }
        };
        CEWExmEngineHelper helper;
        // The temporary from MakeComObject is gone after this statement, so from here on the
        // helper's pointer keeps the engine alive.
        helper.SetEngine(ComPtr<IEWExmEngine>(MakeComObject<Failing>().Get()));
        EXPECT_EQ(helper.CreateCategory("T", "C", ""), kExmClientFailure);
        // Exactly one box per failed call; asserted because the next line reads the first message.
        ASSERT_EQ(reporter.messages.size(), 1u);
        const std::string& text = reporter.messages[0].text;
        EXPECT_NE(text.find("CEWExmEngineHelper::CreateCategory()\n"), std::string::npos) << text;
        EXPECT_EQ(reporter.messages[0].caption, "テンゾ英和！ルリズ翻訳");
    }
    CoUninitialize();
}

}  // namespace
}  // namespace mv::examples
