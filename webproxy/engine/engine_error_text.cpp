/*
 * Turns an engine error code with its four arguments into one line of text, and supplies the HTML
 * notes for pages whose engine stopped. The code selects a table row, the row's argument kind
 * decides which texts are drawn from the arguments, and these are put into the row's form for the
 * current language. For validation errors the three Validation functions are passed along as
 * callbacks that read the details object. The language is asked for on each call, so a change
 * takes effect with the next text.
 */
#include "webproxy/engine/engine_error_text.h"

#include <algorithm>
#include <vector>

#include "clientbase/appbase/ui_language.h"
#include "engine/server/error_arguments.h"
#include "interfaces/engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/win32/codepage.h"
#include "webproxy/engine/engine_error_texts_data.h"

namespace mv::webproxy {

namespace {

using engine_error_texts::MessageRow;

// The result indexes the three language forms of each message row and both note arrays below, so
// their order must stay English, Japanese, Spanish.
int Column() {
    const int language = client::CurrentUILanguage();
    return language == client::kUILanguageEnglish ? 0 : language == client::kUILanguageJapanese ? 1 : 2;
}

// The texts hold no character that needs escaping in HTML.
constexpr const char* kEngineStoppedNotes[] = {
    "The translation engine stopped while translating this page. The rest of the page is not shown; "
    "reload the page to translate it again.",
    "このページの翻訳中に翻訳エンジンが停止しました。ページの残りは表示されていません。"
    "もう一度翻訳するには、ページを再読み込みしてください。",
    "La Máquina de traducción se detuvo mientras traducía esta página. El resto de la página no se muestra; "
    "vuelva a cargar la página para traducirla de nuevo.",
};

constexpr const char* kHeadingsLeftNotes[] = {
    "The translation engine stopped while translating this page. Headings and links after that point are not "
    "translated; reload the page to translate them again.",
    "このページの翻訳中に翻訳エンジンが停止しました。それ以降の見出しとリンクは翻訳されていません。"
    "もう一度翻訳するには、ページを再読み込みしてください。",
    "La Máquina de traducción se detuvo mientras traducía esta página. Los títulos y enlaces a partir de ese punto "
    "no están traducidos; vuelva a cargar la página para traducirlos de nuevo.",
};

// The binary search needs the table in ascending code order; a row out of place could be missed.
// For a code without a row it stops at the next larger code or at the end, so the end is tested
// before the row is read and its code compared.
const MessageRow* RowFor(LONG code) {
    const MessageRow* begin = engine_error_texts::kMessages;
    const MessageRow* end = begin + engine_error_texts::kMessageCount;
    const MessageRow* row =
        std::lower_bound(begin, end, code, [](const MessageRow& r, LONG c) { return r.code < c; });
    return (row != end && row->code == code) ? row : nullptr;
}

std::string Ansi(std::u16string_view text) { return ToNarrow(text, CP_ACP); }

// A field code that is not in the table gives an empty name, and the rest of the details text is
// still written.
std::string FieldName(LONG code) {
    for (int i = 0; i < engine_error_texts::kFieldCount; ++i) {
        if (engine_error_texts::kFields[i].code == code) return engine_error_texts::kFields[i].name;
    }
    return {};
}

// The details object an argument holds, or null.
ComPtr<IUDValidationErrorDetails> DetailsOf(const VARIANT& argument) {
    ComPtr<IDispatch> dispatch;
    // Only these two exact variant types are looked at, so by-reference variants and plain values
    // count as having no details. A null VT_UNKNOWN is skipped because QueryInterface cannot be
    // called through it, and a failed query leaves dispatch null for the test below.
    if (V_VT(&argument) == VT_DISPATCH) {
        dispatch = V_DISPATCH(&argument);
    } else if (V_VT(&argument) == VT_UNKNOWN && V_UNKNOWN(&argument)) {
        V_UNKNOWN(&argument)->QueryInterface(IID_IDispatch, dispatch.ReleaseAndGetVoidAddressOf());
    }
    if (!dispatch) return nullptr;
    return dispatch.As<IUDValidationErrorDetails>();
}

struct Details {
    LONG field = 0;
    Bstr inflection;
    Bstr misc;
};

// False when the argument has no details or a read fails: its text is empty.
bool ReadDetails(const VARIANT& argument, Details& out) {
    ComPtr<IUDValidationErrorDetails> details = DetailsOf(argument);
    if (!details) return false;
    // Reading stops at the first failure and may leave the earlier fields filled, so callers use
    // the result only when this returns true.
    return SUCCEEDED(details->get_FieldCode(&out.field)) &&
           SUCCEEDED(details->get_WhichInflection(out.inflection.ReleaseAndGetAddressOf())) &&
           SUCCEEDED(details->get_MiscData(out.misc.ReleaseAndGetAddressOf()));
}

}  // namespace

// Joins field name, inflection and miscellaneous data without separators of its own. An inflection
// "ed" adds "Inflection = 'ed'. ".
std::string ValidationDetailsArgumentText(const VARIANT& argument) {
    Details details;
    if (!ReadDetails(argument, details)) return {};
    std::string text = FieldName(details.field);
    const std::u16string_view inflection = details.inflection.View();
    // An inflection of 256 or more characters is left out whole, not shortened.
    if (!inflection.empty() && inflection.size() < 256) text += "Inflection = '" + Ansi(inflection) + "'. ";
    return text + Ansi(details.misc.View());
}

std::string ValidationFieldArgumentText(const VARIANT& argument) {
    Details details;
    return ReadDetails(argument, details) ? FieldName(details.field) : std::string();
}

std::string ValidationMiscDataArgumentText(const VARIANT& argument) {
    Details details;
    return ReadDetails(argument, details) ? Ansi(details.misc.View()) : std::string();
}

std::string EngineErrorText(LONG code, const VARIANT& arg1, const VARIANT& arg2, const VARIANT& arg3,
                            const VARIANT& arg4, std::u16string_view summary) {
    try {
        const MessageRow* row = RowFor(code);
        const MessageRow& chosen = row ? *row : engine_error_texts::kDefaultMessage;
        static constexpr ValidationDetailsTexts kDetails = {ValidationDetailsArgumentText, ValidationFieldArgumentText,
                                                            ValidationMiscDataArgumentText};
        // The default row takes the same path as a found one, since its own argument kind says
        // which texts it needs.
        const std::vector<std::string> texts =
            MessageArgumentTexts(chosen.argument, arg1, arg2, arg3, arg4, summary, kDetails);
        // The caller's code is passed on, not the row's, so the text for an unknown code can name
        // the code that was really logged.
        return SubstituteMessageArguments(chosen.text[Column()], code, texts);
    } catch (...) {
        // Out of memory while formatting: the error is still worth a line.
        return {};
    }
}

// The literals go out as they stand, without the ANSI conversion that error texts get, so the note
// must be added to a page in the same encoding as the literals. The rule and paragraph set it
// apart from whatever the page ended with.
std::string EngineStoppedNote() {
    return std::string("\n<hr><p><strong>") + kEngineStoppedNotes[Column()] + "</strong></p>\n";
}

std::string EngineStoppedHeadingsNote() {
    return std::string("\n<hr><p><strong>") + kHeadingsLeftNotes[Column()] + "</strong></p>\n";
}

}  // namespace mv::webproxy
