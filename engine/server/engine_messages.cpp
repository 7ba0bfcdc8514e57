/*
 * Turns an error code and up to four VARIANT arguments into the message text for the client. The
 * code picks a table row, the row's argument kind decides which texts are drawn from the
 * arguments, and those texts fill the placeholders of the row's pattern. Validation details are
 * read through COM properties, and a failing read leaves as a thrown HRESULT. An argument without
 * a details object yields an empty details text instead.
 */
#include "engine/server/engine_messages.h"

#include <algorithm>
#include <vector>

#include "engine/server/engine_tables_data.h"
#include "interfaces/engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/win32/codepage.h"

namespace mv {

namespace {

using engine_tables::MessageRow;

// Binary search, so kMessages must stay in ascending code order. lower_bound stops at the first
// row not below the code, which may be a higher code or the end of the table; both cases fall back
// to the default row.
const MessageRow& MessageFor(LONG code) {
    const MessageRow* begin = engine_tables::kMessages;
    const MessageRow* end = begin + engine_tables::kMessageCount;
    const MessageRow* row =
        std::lower_bound(begin, end, code, [](const MessageRow& r, LONG c) { return r.code < c; });
    return (row != end && row->code == code) ? *row : engine_tables::kDefaultMessage;
}

std::string Ansi(std::u16string_view text) { return ToNarrow(text, CP_ACP); }

// The details object an argument holds, or null.
ComPtr<IUDValidationErrorDetails> DetailsOf(const VARIANT& argument) {
    ComPtr<IDispatch> dispatch;
    if (V_VT(&argument) == VT_DISPATCH) {
        dispatch = V_DISPATCH(&argument);
    } else if (V_VT(&argument) == VT_UNKNOWN && V_UNKNOWN(&argument)) {
        // A failed query leaves dispatch empty, which the test below turns into a null result, the
        // same as for an argument of another type.
        V_UNKNOWN(&argument)->QueryInterface(IID_IDispatch, dispatch.ReleaseAndGetVoidAddressOf());
    }
    if (!dispatch) return nullptr;
    return dispatch.As<IUDValidationErrorDetails>();
}

void Check(HRESULT result) {
    if (FAILED(result)) throw result;
}

}  // namespace

std::string FieldCodeText(LONG fieldCode) {
    for (int i = 0; i < engine_tables::kFieldCodeCount; ++i) {
        if (engine_tables::kFieldCodes[i].code == fieldCode) return engine_tables::kFieldCodes[i].text;
    }
    return {};
}

std::string InflectionText(std::u16string_view inflection) {
    // A name of 255 characters is the longest that still appears; a longer one is dropped whole
    // rather than cut.
    if (inflection.empty() || inflection.size() >= 256) return {};
    return "Inflection = '" + Ansi(inflection) + "'. ";
}

std::string FormatUDValidationErrorDetails(const VARIANT& argument) {
    ComPtr<IUDValidationErrorDetails> details = DetailsOf(argument);
    if (!details) return {};
    LONG field = 0;
    Check(details->get_FieldCode(&field));
    Bstr inflection;
    Check(details->get_WhichInflection(inflection.ReleaseAndGetAddressOf()));
    Bstr misc;
    Check(details->get_MiscData(misc.ReleaseAndGetAddressOf()));
    return FieldCodeText(field) + InflectionText(inflection.View()) + Ansi(misc.View());
}

std::string UDValidationFieldText(const VARIANT& argument) {
    ComPtr<IUDValidationErrorDetails> details = DetailsOf(argument);
    if (!details) return {};
    LONG field = 0;
    Check(details->get_FieldCode(&field));
    return FieldCodeText(field);
}

std::string UDValidationMiscDataText(const VARIANT& argument) {
    ComPtr<IUDValidationErrorDetails> details = DetailsOf(argument);
    if (!details) return {};
    Bstr misc;
    Check(details->get_MiscData(misc.ReleaseAndGetAddressOf()));
    return Ansi(misc.View());
}

std::string FormatEngineMessage(LONG code, const VARIANT& arg1, const VARIANT& arg2, const VARIANT& arg3,
                                const VARIANT& arg4, std::u16string_view summary) {
    const MessageRow& row = MessageFor(code);
    // The argument code reaches the details readers only through these pointers, so it needs no
    // knowledge of the COM interface behind them.
    static constexpr ValidationDetailsTexts kDetails = {FormatUDValidationErrorDetails, UDValidationFieldText,
                                                        UDValidationMiscDataText};
    const std::vector<std::string> texts =
        MessageArgumentTexts(row.argument, arg1, arg2, arg3, arg4, summary, kDetails);
    return SubstituteMessageArguments(row.text, code, texts);
}

}  // namespace mv
