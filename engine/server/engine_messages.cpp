#include "engine/server/engine_messages.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/server/engine_tables_data.h"
#include "engine/server/hresult_names.h"
#include "interfaces/engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/win32/codepage.h"

namespace mv {

namespace {

using engine_tables::MessageArgument;
using engine_tables::MessageRow;

const MessageRow& MessageFor(LONG code) {
    const MessageRow* begin = engine_tables::kMessages;
    const MessageRow* end = begin + engine_tables::kMessageCount;
    const MessageRow* row =
        std::lower_bound(begin, end, code, [](const MessageRow& r, LONG c) { return r.code < c; });
    return (row != end && row->code == code) ? *row : engine_tables::kDefaultMessage;
}

// Puts the texts in for "%s" (and the code for "%d") in order.
std::string Substitute(const char* pattern, LONG code, const std::vector<std::string>& texts) {
    std::string out;
    std::size_t next = 0;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (next < texts.size()) out += texts[next++];
            ++p;
        } else if (p[0] == '%' && p[1] == 'd') {
            out += std::to_string(code);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

bool IsNumber(const VARIANT& v) { return V_VT(&v) == VT_I4 || V_VT(&v) == VT_ERROR; }

std::string HexText(LONG value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%lx", static_cast<unsigned long>(static_cast<ULONG>(value)));
    return buffer;
}

std::string Ansi(std::u16string_view text) { return ToNarrow(text, CP_ACP); }

// The details object an argument holds, or null.
ComPtr<IUDValidationErrorDetails> DetailsOf(const VARIANT& argument) {
    ComPtr<IDispatch> dispatch;
    if (V_VT(&argument) == VT_DISPATCH) {
        dispatch = V_DISPATCH(&argument);
    } else if (V_VT(&argument) == VT_UNKNOWN && V_UNKNOWN(&argument)) {
        V_UNKNOWN(&argument)->QueryInterface(IID_IDispatch, dispatch.ReleaseAndGetVoidAddressOf());
    }
    if (!dispatch) return nullptr;
    return dispatch.As<IUDValidationErrorDetails>();
}

void Check(HRESULT result) {
    if (FAILED(result)) throw result;
}

}  // namespace

std::string VariantArgumentText(const VARIANT& argument) {
    if (IsNumber(argument)) return HexText(V_I4(&argument));
    Variant text;
    if (FAILED(VariantChangeType(&text, &argument, 0, VT_BSTR)) || V_VT(&text) != VT_BSTR) return {};
    return Ansi(BstrView(V_BSTR(&text)));
}

std::string HResultArgumentText(const VARIANT& argument) {
    if (IsNumber(argument)) return HResultName(V_I4(&argument));
    return VariantArgumentText(argument);
}

std::string FieldCodeText(LONG fieldCode) {
    for (int i = 0; i < engine_tables::kFieldCodeCount; ++i) {
        if (engine_tables::kFieldCodes[i].code == fieldCode) return engine_tables::kFieldCodes[i].text;
    }
    return {};
}

std::string InflectionText(std::u16string_view inflection) {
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
    std::vector<std::string> texts;
    switch (row.argument) {
        case MessageArgument::kNone:
            break;
        case MessageArgument::kText:
            texts.push_back(VariantArgumentText(arg1));
            break;
        case MessageArgument::kHResult:
            texts.push_back(HResultArgumentText(arg1));
            break;
        case MessageArgument::kDetails:
        case MessageArgument::kDetailsDropped:
            texts.push_back(FormatUDValidationErrorDetails(arg1));
            break;
        case MessageArgument::kFieldAndMisc:
            texts.push_back(UDValidationFieldText(arg1));
            texts.push_back(UDValidationMiscDataText(arg1));
            break;
        case MessageArgument::kDefault:
            for (const VARIANT* arg : {&arg1, &arg2, &arg3, &arg4}) texts.push_back(VariantArgumentText(*arg));
            texts.push_back(Ansi(summary));
            break;
    }
    return Substitute(row.text, code, texts);
}

}  // namespace mv
