/*
 * Checks the texts for translation errors in three languages. Text sets the user-interface
 * language and calls TranslationErrorText, where the row for a code decides how the arguments
 * appear; a code without a row gets a general text with the raw arguments. Validation codes take a
 * details object as their first argument, and the helpers for its parts are also tested directly.
 * Those helpers read the current language too, so SetCurrentUILanguage has to come before them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/ui/client_error_texts.h"
#include "engine/userdict/com/ud_entry_validation.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/win32/codepage.h"

namespace mv::client {
namespace {

constexpr int kEnglish = 0;
constexpr int kJapanese = 1;
// Other numbers give Spanish as well, as the rows for 7 and -1 show.
constexpr int kSpanish = 2;

// The engine's own details object, as it comes with a validation report.
Variant Details(LONG field, const std::u16string& inflection, const std::u16string& misc) {
    ComPtr<MySimpleUDValidationErrorDetails> details = MakeComObject<MySimpleUDValidationErrorDetails>();
    details->put_FieldCode(field);
    details->put_WhichInflection(Bstr(std::u16string_view(inflection)).Get());
    details->put_MiscData(Bstr(std::u16string_view(misc)).Get());
    // The local pointer lets go on return, so the reference in the Variant is what keeps the
    // object alive.
    return Variant(static_cast<IDispatch*>(static_cast<IUDValidationErrorDetails*>(details.Get())));
}

Variant AsUnknown(const Variant& dispatch) {
    Variant v;
    V_VT(&v) = VT_UNKNOWN;
    V_UNKNOWN(&v) = V_DISPATCH(&dispatch);
    // The line above copies only the pointer. The new Variant releases it when cleared, so it
    // needs a reference of its own beside the one in the source.
    V_UNKNOWN(&v)->AddRef();
    return v;
}

// Sets the type by hand, because an HRESULT is an ordinary LONG and would otherwise look like a
// number. The table covers both forms, VT_ERROR and VT_I4.
Variant ErrorValue(HRESULT value) {
    Variant v;
    V_VT(&v) = VT_ERROR;
    V_ERROR(&v) = value;
    return v;
}

// Details whose properties cannot be read.
class BrokenDetails final : public atl::DispatchObject<atl::DispatchImpl<IUDValidationErrorDetails>> {
public:
    // The readers fail with another code than the unimplemented methods, so a test can tell that
    // the error came from reading a property.
    HRESULT get_FieldCode(LONG*) override { return E_ACCESSDENIED; }
    HRESULT put_FieldCode(LONG) override { return E_NOTIMPL; }
    HRESULT get_WhichInflection(BSTR*) override { return E_ACCESSDENIED; }
    HRESULT put_WhichInflection(BSTR) override { return E_NOTIMPL; }
    HRESULT get_MiscData(BSTR*) override { return E_ACCESSDENIED; }
    HRESULT put_MiscData(BSTR) override { return E_NOTIMPL; }
    HRESULT get_WhichEntry(IDispatch**) override { return E_NOTIMPL; }
    HRESULT put_WhichEntry(IDispatch*) override { return E_NOTIMPL; }
};

class ClientErrorTextsTest : public ::testing::Test {
protected:
    // The language is state outside the fixture, so it is put back to English for the tests that
    // follow.
    ~ClientErrorTextsTest() override { SetCurrentUILanguage(kEnglish); }

    // Sets the language before asking for the text; the third and fourth arguments are left empty.
    std::string Text(int language, LONG code, const Variant& arg1, std::u16string_view summary = u"",
                     const Variant& arg2 = Variant()) {
        SetCurrentUILanguage(language);
        const Variant empty;
        return TranslationErrorText(code, arg1, arg2, empty, empty, summary);
    }
};

TEST_F(ClientErrorTextsTest, RowsInTheThreeLanguages) {
    struct Case {
        const char* what;
        int language;
        LONG code;
        // A function instead of a value, so that an argument, which may be a COM object, is made
        // when its row is checked.
        std::function<Variant()> arg1;
        std::string expected;
    };
    // Code 105 adds the field name, the inflection and the misc data in that order: field 1,
    // "past" and "!" give "CG general. ", "Flexión = 'past'. " and "!" in Spanish. An empty
    // inflection adds nothing, so field 10 with "#" ends in "Translation#".
    const Case cases[] = {
        {"text argument", kEnglish, 1, [] { return Variant(u"x.sdej"); }, "Cannot find the dictionary 'x.sdej'"},
        {"text argument", kJapanese, 1, [] { return Variant(u"x.sdej"); }, "辞書 'x.sdej' が見つかりません。"},
        {"text argument", kSpanish, 1, [] { return Variant(u"x.sdej"); },
         "No se puede encontrar el diccionario 'x.sdej'"},
        {"number as hex", kJapanese, 23, [] { return Variant(LONG{255}); }, "翻訳エンジンの内部エラーです - [0xff]."},
        {"any other language is Spanish", 7, 7, [] { return Variant(); }, "Traducción cancelada (por usuario)."},
        {"negative language is Spanish", -1, 152, [] { return Variant(); }, "Entrada ya existe en el diccionario."},
        {"known HRESULT", kSpanish, 13, [] { return ErrorValue(E_NOTIMPL); },
         "Mensaje desconocido de error (HRESULT = E_NOTIMPL)."},
        {"HRESULT as VT_I4", kJapanese, 13, [] { return Variant(LONG{E_FAIL}); },
         "原因不明のエラーです (HRESULT = E_FAIL)."},
        {"row 36 in Japanese has no placeholder", kJapanese, 36, [] { return Variant(u"rights"); },
         "翻訳エンジンの内部エラーです。ユーザ権限がない可能性があります。"},
        {"row 36 in English repeats row 23", kEnglish, 36, [] { return Variant(u"rights"); },
         "Internal Translation Engine error - [rights]."},
        {"details appended", kSpanish, 105, [] { return Details(1, u"past", u"!"); },
         "Caracteres no válidos en el campo. CG general. Flexión = 'past'. !"},
        {"details appended", kJapanese, 105, [] { return Details(1, u"past", u"!"); },
         "フィールドに無効な文字があります。品詞活用形 = 'past'. !"},
        {"details through IUnknown", kEnglish, 105, [] { return AsUnknown(Details(10, u"", u"#")); },
         "Invalid characters in field. Translation#"},
        {"details dropped by the format", kJapanese, 101, [] { return Details(1, u"past", u"!"); },
         "この形容詞タイプには前置詞が必要です。"},
        {"field then misc data", kJapanese, 129, [] { return Details(10, u"", u"る"); },
         "訳語の語尾が 'る' になっていません。"},
        {"field then misc data", kSpanish, 129, [] { return Details(12, u"", u"de"); },
         "El final de Posposición debe ser 'de'"},
        {"unknown field code", kEnglish, 128, [] { return Details(99, u"", u"x"); }, "Missing required field. x"},
        {"details that are not an object", kEnglish, 128, [] { return Variant(u"text"); },
         "Missing required field. "},
        {"format text in an argument stays text", kEnglish, 2, [] { return Variant(u"%s%d"); },
         "Cannot open the dictionary '%s%d'"},
    };
    for (const Case& c : cases) {
        // Several rows share a description, so the language is added to tell them apart when one
        // fails.
        SCOPED_TRACE(std::string(c.what) + " / " + std::to_string(c.language));
        EXPECT_EQ(c.expected, Text(c.language, c.code, c.arg1()));
    }
}

TEST_F(ClientErrorTextsTest, CodesWithoutARowShowTheCodeAndTheRawArguments) {
    EXPECT_EQ("Unknown error message (#8,,,,)- []", Text(kEnglish, 8, Variant()));
    // After the code come four argument places: the number 5 as 0x5, the text b as it is, and two
    // empty ones that leave just their commas. The summary stands in the square brackets.
    EXPECT_EQ("原因不明のエラーです (#35,0x5,b,,)- [sum]", Text(kJapanese, 35, Variant(LONG{5}), u"sum", Variant(u"b")));
    EXPECT_EQ("Mensaje de error desconocido (#-4,,,,)- []", Text(kSpanish, -4, Variant()));
}

TEST_F(ClientErrorTextsTest, EveryEngineCodeHasARowInEveryLanguage) {
    const LONG codes[] = {1,   2,   3,   4,   5,   6,   7,   9,   10,  11,  12,  13,  15,  16,  17,  18,  19,
                          20,  21,  22,  23,  26,  27,  28,  29,  30,  31,  32,  33,  34,  36,  101, 102, 103,
                          104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120,
                          121, 122, 123, 124, 125, 126, 127, 128, 129, 151, 152, 153, 154, 9999};
    for (int language : {kEnglish, kJapanese, kSpanish}) {
        // Code 8 has no row, so its text shows how the general message begins in this language.
        // Cut before "#8", the English prefix is "Unknown error message (".
        const std::string unknown = Text(language, 8, Variant());
        const std::string prefix = unknown.substr(0, unknown.find("#8"));
        for (LONG code : codes) {
            const std::string text = Text(language, code, Variant());
            EXPECT_FALSE(text.empty()) << code;
            // The "#" is needed in the search: the Japanese row 13 starts with the same words as
            // the general message but goes on with "HRESULT".
            EXPECT_NE(0u, text.find(prefix + "#")) << language << " " << code << " " << text;
        }
    }
}

TEST_F(ClientErrorTextsTest, InflectionNamesUpTo255CharactersAreShown) {
    const std::u16string shown(255, u'a');
    const std::u16string dropped(256, u'a');
    SetCurrentUILanguage(kEnglish);
    EXPECT_EQ("Inflection = '" + std::string(255, 'a') + "'. ", InflectionDetailText(shown));
    // One character over the limit drops the whole inflection instead of shortening it.
    EXPECT_EQ("", InflectionDetailText(dropped));
    EXPECT_EQ("", InflectionDetailText(u""));
    // A dropped inflection does not affect the rest: the field name is still shown.
    EXPECT_EQ("Verb subtype. ", ValidationDetailsText(Details(2, dropped, u"")));
    SetCurrentUILanguage(kJapanese);
    EXPECT_EQ("活用形 = '過去'. ", InflectionDetailText(u"過去"));
    EXPECT_EQ("動詞文型", ValidationFieldName(2));
    // Fields 0 and 14 have no name, which gives an empty text and not an error.
    EXPECT_EQ("", ValidationFieldName(0));
    EXPECT_EQ("", ValidationFieldName(14));
    // A value that is not a details object likewise gives empty texts from the three helpers.
    EXPECT_EQ("", ValidationDetailsText(Variant(LONG{1})));
    EXPECT_EQ("", ValidationFieldText(Variant(u"x")));
    EXPECT_EQ("", ValidationMiscDataText(Variant()));
}

TEST_F(ClientErrorTextsTest, LongTextsAreCutWithoutSplittingACharacter) {
    // 700 three-byte characters: 2100 bytes of argument.
    const std::u16string longText(700, u'訳');
    const std::string row = Text(kEnglish, 1, Variant(std::u16string_view(longText)));
    EXPECT_LE(row.size(), 1023u);
    EXPECT_GT(row.size(), 1020u);
    EXPECT_EQ(0u, row.find("Cannot find the dictionary '訳訳"));
    // The opening words take 28 bytes and each character 3. Of 1023 bytes 995 remain, enough for
    // 331 characters or 993 bytes, so the row has 1021 bytes.
    EXPECT_EQ(0, (row.size() - std::string("Cannot find the dictionary '").size()) % 3);

    const std::u16string longer(2000, u'訳');
    // The summary alone is 6000 bytes. The general message has a larger limit than a row, 4095
    // bytes, and a cut at a whole character may fall up to two bytes short of it.
    const std::string unknown = Text(kJapanese, 8, Variant(), longer);
    EXPECT_LE(unknown.size(), 4095u);
    EXPECT_GT(unknown.size(), 4092u);
    // A character cut in the middle would not come back the same from the conversion to wide text
    // and back.
    EXPECT_EQ(unknown, ToNarrow(ToWide(unknown, CP_ACP), CP_ACP));  // whole characters only
}

TEST_F(ClientErrorTextsTest, AFailingDetailsReadIsRaised) {
    ComPtr<BrokenDetails> broken = MakeComObject<BrokenDetails>();
    const Variant arg(static_cast<IDispatch*>(static_cast<IUDValidationErrorDetails*>(broken.Get())));
    try {
        // The error from the property reader is passed on as a thrown HRESULT, in contrast to
        // arguments that are no details object, which only leave the details empty.
        Text(kEnglish, 105, arg);
        ADD_FAILURE() << "no exception";
    } catch (HRESULT result) {
        EXPECT_EQ(E_ACCESSDENIED, result);
    }
}

}  // namespace
}  // namespace mv::client
