/*
 * Checks the texts that EngineErrorText builds from an error code, its arguments and a summary, in
 * English, Japanese and Spanish. A fake COM object plays the validation details, and small
 * builders wrap it or an error code in a Variant. The fixture's Text method picks the language and
 * makes the call, so a test compares one returned string. The language is a shared setting, which
 * the fixture puts back to English after each test. The last test calls the three argument helpers
 * directly.
 */
#include "webproxy/engine/engine_error_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "clientbase/appbase/ui_language.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/win32/codepage.h"

namespace mv::webproxy {
namespace {

constexpr int kEnglish = 0;
constexpr int kJapanese = 1;
constexpr int kSpanish = 2;

// A validation report's details object; `fail` makes every read fail.
class FakeDetails final : public atl::DispatchObject<atl::DispatchImpl<IUDValidationErrorDetails>> {
public:
    LONG field = 0;
    std::u16string inflection, misc;
    bool fail = false;

    // A failing read returns before the out parameter is written, so the caller has only the
    // HRESULT to go by.
    HRESULT get_FieldCode(LONG* out) override {
        if (fail) return E_ACCESSDENIED;
        *out = field;
        return S_OK;
    }
    HRESULT put_FieldCode(LONG) override { return E_NOTIMPL; }
    HRESULT get_WhichInflection(BSTR* out) override { return fail ? E_ACCESSDENIED : Give(inflection, out); }
    HRESULT put_WhichInflection(BSTR) override { return E_NOTIMPL; }
    HRESULT get_MiscData(BSTR* out) override { return fail ? E_ACCESSDENIED : Give(misc, out); }
    HRESULT put_MiscData(BSTR) override { return E_NOTIMPL; }
    HRESULT get_WhichEntry(IDispatch**) override { return E_NOTIMPL; }
    HRESULT put_WhichEntry(IDispatch*) override { return E_NOTIMPL; }

private:
    // Allocates by length and not by terminator, so the text arrives whole even with a null
    // character in it. The caller owns the new BSTR.
    static HRESULT Give(const std::u16string& text, BSTR* out) {
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return S_OK;
    }
};

// Packs a filled details object as an IDispatch variant. With fail set, the object still arrives
// as a valid one and only its getters report an error, which is a different case from an argument
// that is no object at all.
Variant Details(LONG field, std::u16string inflection, std::u16string misc, bool fail = false) {
    ComPtr<FakeDetails> details = MakeComObject<FakeDetails>();
    details->field = field;
    details->inflection = std::move(inflection);
    details->misc = std::move(misc);
    details->fail = fail;
    return Variant(static_cast<IDispatch*>(static_cast<IUDValidationErrorDetails*>(details.Get())));
}

// The type tag is set by hand so that the value arrives as VT_ERROR. The table also passes an
// HRESULT as a plain LONG, and both forms must come out by name.
Variant ErrorValue(HRESULT value) {
    Variant v;
    V_VT(&v) = VT_ERROR;
    V_ERROR(&v) = value;
    return v;
}

class EngineErrorTextTest : public ::testing::Test {
protected:
    // Runs after a failed test too, so a Japanese or Spanish row cannot leave its language to the
    // next test.
    ~EngineErrorTextTest() override { client::SetCurrentUILanguage(kEnglish); }

    // The third and fourth arguments are left empty in every call. That is why the fallback text
    // for code 8 with the argument 'a' reads (#8,a,,,): one filled place and three empty ones.
    static std::string Text(int language, LONG code, const Variant& arg1, std::u16string_view summary = u"",
                            const Variant& arg2 = Variant()) {
        client::SetCurrentUILanguage(language);
        const Variant empty;
        return EngineErrorText(code, arg1, arg2, empty, empty, summary);
    }
};

TEST_F(EngineErrorTextTest, RowsInTheThreeLanguages) {
    struct Case {
        const char* what;
        int language;
        LONG code;
        // A function and not a value, so that each argument, details objects included, is made
        // only when its row runs.
        std::function<Variant()> arg1;
        std::u16string summary;
        std::string expected;
    };
    // Codes 8, 36 and 200 have no text of their own and show the fallback, with the code, four
    // arguments and the summary in brackets; there LONG 255 is written as 0xff. Language 9 is none
    // of the three and gets the Spanish text. For code 105 the details become field name,
    // inflection and data in that order, while code 101 takes the same kind of details and shows
    // none of them.
    const Case cases[] = {
        {"text argument", kEnglish, 1, [] { return Variant(u"sys.dic"); }, u"",
         "Cannot find the dictionary 'sys.dic'"},
        {"integer as hex", kEnglish, 2, [] { return Variant(LONG{5}); }, u"", "Cannot open the dictionary '0x5'"},
        {"HRESULT by name", kEnglish, 13, [] { return Variant(LONG{E_OUTOFMEMORY}); }, u"",
         "Unknown error message (HRESULT = E_OUTOFMEMORY)."},
        {"HRESULT as an error value", kSpanish, 13, [] { return ErrorValue(E_NOTIMPL); }, u"",
         "Mensaje desconocido de error (HRESULT = E_NOTIMPL)."},
        {"no row: code 8", kEnglish, 8, [] { return Variant(u"a"); }, u"sum",
         "Unknown error message (#8,a,,,)- [sum]"},
        {"no row: code 36", kJapanese, 36, [] { return Variant(LONG{255}); }, u"要約",
         "原因不明のエラーです (#36,0xff,,,)- [要約]"},
        {"no row: code 200", kSpanish, 200, [] { return Variant(); }, u"",
         "Mensaje de error desconocido (#200,,,,)- []"},
        {"cancel in Japanese", kJapanese, 7, [] { return Variant(); }, u"", "翻訳は中断されました。"},
        {"cancel in Spanish", kSpanish, 7, [] { return Variant(); }, u"", "Traducción cancelada (por usuario)."},
        {"any other language is Spanish", 9, 9999, [] { return Variant(); }, u"",
         "Error de máquina de traducción desconocido."},
        {"dictionary formats read alike", kJapanese, 5, [] { return Variant(u"d"); }, u"",
         "辞書 'd' のフォーマットは認識できません。"},
        {"dictionary formats read alike", kJapanese, 6, [] { return Variant(u"d"); }, u"",
         "辞書 'd' のフォーマットは認識できません。"},
        {"the proxy's own text", kJapanese, 15, [] { return Variant(); }, u"", "メモリ不足です。"},
        {"the proxy's own text", kJapanese, 104, [] { return Details(9, u"", u"x"); }, u"",
         "翻訳エンジンが受け付けられる（８個）以上の意味素性が登録されています。"},
        {"field and data", kJapanese, 129, [] { return Details(10, u"", u"る"); }, u"",
         "Translationの語尾が 'る' になっていません。"},
        {"details appended", kEnglish, 105, [] { return Details(1, u"past", u"!"); }, u"",
         "Invalid characters in field. Gross POS. Inflection = 'past'. !"},
        {"details dropped by the format", kEnglish, 101, [] { return Details(1, u"past", u"!"); }, u"",
         "This adjective type requires a preposition"},
        {"details that cannot be read", kEnglish, 128, [] { return Details(1, u"", u"x", true); }, u"",
         "Missing required field. "},
        {"details that are not an object", kEnglish, 128, [] { return Variant(u"x"); }, u"",
         "Missing required field. "},
        {"format text in an argument stays text", kEnglish, 2, [] { return Variant(u"%s%d%n"); }, u"",
         "Cannot open the dictionary '%s%d%n'"},
    };
    for (const Case& c : cases) {
        // All rows share one expectation, and some share a description, so the trace gives the
        // code as well to tell which row failed.
        SCOPED_TRACE(std::string(c.what) + " / " + std::to_string(c.code));
        EXPECT_EQ(c.expected, Text(c.language, c.code, c.arg1(), c.summary));
    }
}

TEST_F(EngineErrorTextTest, EveryRowInEveryLanguageIsItsOwnValidText) {
    // The codes with a text of their own: 1 to 34 without 8, 14, 24 and 25, then 101 to 129, 151
    // to 154, and 9999. A new row in the table needs its code here and a new count below.
    const LONG codes[] = {1,   2,   3,   4,   5,   6,   7,   9,   10,  11,  12,  13,  15,  16,  17,  18,
                          19,  20,  21,  22,  23,  26,  27,  28,  29,  30,  31,  32,  33,  34,  101, 102,
                          103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118,
                          119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 151, 152, 153, 154, 9999};
    ASSERT_EQ(64u, std::size(codes));
    for (int language : {kEnglish, kJapanese, kSpanish}) {
        // Code 8 has no row, so its text shows how the fallback begins in this language. In
        // English the part before "#8" is "Unknown error message (".
        const std::string unknown = Text(language, 8, Variant());
        const std::string prefix = unknown.substr(0, unknown.find("#8"));
        for (LONG code : codes) {
            const std::string text = Text(language, code, Variant());
            EXPECT_FALSE(text.empty()) << code;
            // The "#" has to be part of the search: the English text of code 13 also begins with
            // "Unknown error message (", but goes on with "HRESULT" and is a proper row.
            EXPECT_EQ(std::string::npos, text.find(prefix + "#")) << language << " " << code << " " << text;
            // Bytes that do not form valid characters would not survive the way to UTF-16 and back
            // unchanged.
            EXPECT_EQ(text, ToNarrow(ToWide(text, CP_ACP), CP_ACP)) << "not valid UTF-8: " << code;
        }
    }
}

TEST_F(EngineErrorTextTest, LongArgumentsComeBackWhole) {
    // Each of these characters takes three bytes in UTF-8, so the text grows to 30,000 bytes. A
    // buffer of fixed size on the way would cut it, so it is sent once as an argument and once as
    // the summary.
    const std::u16string longText(10000, u'訳');
    const std::string expected = "Cannot find the dictionary '" + ToNarrow(longText, CP_ACP) + "'";
    EXPECT_EQ(expected, Text(kEnglish, 1, Variant(std::u16string_view(longText))));
    const std::string unknown = Text(kJapanese, 8, Variant(), longText);
    EXPECT_EQ("原因不明のエラーです (#8,,,,)- [" + ToNarrow(longText, CP_ACP) + "]", unknown);
}

TEST_F(EngineErrorTextTest, InflectionNamesOf256CharactersOrMoreAreLeftOut) {
    // The two sides of the limit: a name of 255 characters is shown, and with 256 the whole
    // inflection part goes while the field name stays.
    EXPECT_EQ("Verb subtype. Inflection = '" + std::string(255, 'a') + "'. ",
              ValidationDetailsArgumentText(Details(2, std::u16string(255, u'a'), u"")));
    EXPECT_EQ("Verb subtype. ", ValidationDetailsArgumentText(Details(2, std::u16string(256, u'a'), u"")));
    // A field code without a name and an argument that is not an object both give an empty text
    // and no error.
    EXPECT_EQ("", ValidationFieldArgumentText(Details(99, u"", u"")));
    EXPECT_EQ("", ValidationMiscDataArgumentText(Variant(LONG{1})));
}

}  // namespace
}  // namespace mv::webproxy
