/*
 * Builds the client's text for an engine error code. The code selects a table row, or the default
 * row; the row's argument kind steers how the arguments become texts, and these are put into the
 * row's form for the current language before the result is cut to length. The functions for
 * validation details can be called alone, and three of them are also passed along as callbacks for
 * arguments that carry such an object.
 */
#include "clientbase/ui/client_error_texts.h"

#include <algorithm>
#include <vector>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/ui/client_error_texts_data.h"
#include "engine/server/error_arguments.h"
#include "interfaces/engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/win32/codepage.h"

namespace mv::client {

namespace {

using client_error_texts::MessageRow;

constexpr std::size_t kRowLimit = 1023;
constexpr std::size_t kDefaultRowLimit = 4095;

// 0 English, 1 Japanese, any other value Spanish.
int Column() {
    // Read anew on each call, so a change of language takes effect with the next text without any
    // reset here.
    const int language = CurrentUILanguage();
    return language == kUILanguageEnglish ? 0 : language == kUILanguageJapanese ? 1 : 2;
}

const MessageRow* RowFor(LONG code) {
    const MessageRow* begin = client_error_texts::kMessages;
    const MessageRow* end = begin + client_error_texts::kMessageCount;
    const MessageRow* row =
        std::lower_bound(begin, end, code, [](const MessageRow& r, LONG c) { return r.code < c; });
    return (row != end && row->code == code) ? row : nullptr;
}

std::string Ansi(std::u16string_view text) { return ToNarrow(text, CP_ACP); }

// At most `limit` bytes, cut before a character that would not fit whole.
void CutAt(std::string& text, std::size_t limit) {
    if (text.size() <= limit) return;
    // text[end] is the first byte to be dropped. While it has the form 10xxxxxx, a UTF-8
    // continuation byte, the cut moves back to the lead byte: with limit 1023 and a three-byte
    // character at 1022 to 1024, end becomes 1022 and the whole character goes.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

// The details object an argument holds, or null: an object is asked for the
// details interface directly, a plain IUnknown for IDispatch first.
ComPtr<IUDValidationErrorDetails> DetailsOf(const VARIANT& argument) {
    ComPtr<IDispatch> dispatch;
    if (V_VT(&argument) == VT_DISPATCH) {
        dispatch = V_DISPATCH(&argument);
    } else if (V_VT(&argument) == VT_UNKNOWN && V_UNKNOWN(&argument)) {
        // The result is not looked at: a failed QueryInterface sets the pointer to null, which the
        // test below catches along with arguments of other types.
        V_UNKNOWN(&argument)->QueryInterface(IID_IDispatch, dispatch.ReleaseAndGetVoidAddressOf());
    }
    if (!dispatch) return nullptr;
    return dispatch.As<IUDValidationErrorDetails>();
}

void Check(HRESULT result) {
    // The exception is the bare HRESULT, so a handler must catch that type; one for std::exception
    // will not see it.
    if (FAILED(result)) throw result;
}

}  // namespace

std::string ValidationFieldName(LONG fieldCode) {
    // Searched row by row, since this table, unlike the message table, is not declared as sorted.
    // The first match wins.
    for (int i = 0; i < client_error_texts::kFieldCount; ++i) {
        if (client_error_texts::kFields[i].code == fieldCode) return client_error_texts::kFields[i].name[Column()];
    }
    return {};
}

std::string InflectionDetailText(std::u16string_view inflection) {
    // The size counts UTF-16 units, so 255 is the longest accepted and a surrogate pair counts as
    // two.
    if (inflection.empty() || inflection.size() >= 256) return {};
    return SubstituteMessageArguments(client_error_texts::kInflectionText[Column()], 0, {Ansi(inflection)});
}

// Joins the three parts without a separator, so any spacing must come from the texts themselves.
// The first property that fails to read throws, and the parts built so far are lost.
std::string ValidationDetailsText(const VARIANT& argument) {
    ComPtr<IUDValidationErrorDetails> details = DetailsOf(argument);
    if (!details) return {};
    LONG field = 0;
    Check(details->get_FieldCode(&field));
    std::string text = ValidationFieldName(field);
    Bstr inflection;
    Check(details->get_WhichInflection(inflection.ReleaseAndGetAddressOf()));
    text += InflectionDetailText(inflection.View());
    Bstr misc;
    Check(details->get_MiscData(misc.ReleaseAndGetAddressOf()));
    return text + Ansi(misc.View());
}

std::string ValidationFieldText(const VARIANT& argument) {
    ComPtr<IUDValidationErrorDetails> details = DetailsOf(argument);
    if (!details) return {};
    LONG field = 0;
    Check(details->get_FieldCode(&field));
    return ValidationFieldName(field);
}

std::string ValidationMiscDataText(const VARIANT& argument) {
    ComPtr<IUDValidationErrorDetails> details = DetailsOf(argument);
    if (!details) return {};
    Bstr misc;
    Check(details->get_MiscData(misc.ReleaseAndGetAddressOf()));
    return Ansi(misc.View());
}

std::string TranslationErrorText(LONG code, const VARIANT& arg1, const VARIANT& arg2, const VARIANT& arg3,
                                 const VARIANT& arg4, std::u16string_view summary) {
    const MessageRow* row = RowFor(code);
    const MessageRow& chosen = row ? *row : client_error_texts::kDefaultMessage;
    // The order must match the members of ValidationDetailsTexts. All three functions have the
    // same signature, so a swap would compile and show the wrong part.
    static constexpr ValidationDetailsTexts kDetails = {ValidationDetailsText, ValidationFieldText,
                                                        ValidationMiscDataText};
    const std::vector<std::string> texts =
        MessageArgumentTexts(chosen.argument, arg1, arg2, arg3, arg4, summary, kDetails);
    std::string text = SubstituteMessageArguments(chosen.text[Column()], code, texts);
    // Cut after the substitution, so that long arguments count towards the limit as well.
    CutAt(text, row ? kRowLimit : kDefaultRowLimit);
    return text;
}

}  // namespace mv::client
