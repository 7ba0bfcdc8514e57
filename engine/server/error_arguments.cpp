/*
 * Converts message arguments to narrow text and puts them into a message pattern. The argument
 * kind selects which VARIANTs are read and how, giving a list of texts whose order must match the
 * pattern's %s placeholders. Substitution then walks the pattern once, taking the texts in turn.
 */
#include "engine/server/error_arguments.h"

#include <cstdio>

#include "engine/server/hresult_names.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv {

namespace {

bool IsNumber(const VARIANT& v) { return V_VT(&v) == VT_I4 || V_VT(&v) == VT_ERROR; }

std::string HexText(LONG value) {
    char buffer[16];
    // The cast to ULONG comes first so that a negative value is not sign-extended where unsigned
    // long is wider: -2147467259 prints as 0x80004005.
    std::snprintf(buffer, sizeof buffer, "0x%lx", static_cast<unsigned long>(static_cast<ULONG>(value)));
    return buffer;
}

}  // namespace

std::string VariantArgumentText(const VARIANT& argument) {
    if (IsNumber(argument)) return HexText(V_I4(&argument));
    Variant text;
    // A value that cannot become a string yields an empty text, which still takes its place in the
    // list, so later placeholders stay aligned.
    if (FAILED(VariantChangeType(&text, &argument, 0, VT_BSTR)) || V_VT(&text) != VT_BSTR) return {};
    return ToNarrow(BstrView(V_BSTR(&text)), CP_ACP);
}

std::string HResultArgumentText(const VARIANT& argument) {
    if (IsNumber(argument)) return HResultName(V_I4(&argument));
    return VariantArgumentText(argument);
}

// With code 5 and the single text "a", the pattern "%s (%d) %s" gives "a (5) ": a %s without a
// text left vanishes, and surplus texts are ignored. Only the pattern is scanned, so a "%d" inside
// an inserted text stays as it is. Other percent signs are copied literally.
std::string SubstituteMessageArguments(const char* pattern, long code, const std::vector<std::string>& texts) {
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

std::vector<std::string> MessageArgumentTexts(MessageArgument kind, const VARIANT& arg1, const VARIANT& arg2,
                                              const VARIANT& arg3, const VARIANT& arg4, std::u16string_view summary,
                                              const ValidationDetailsTexts& details) {
    std::vector<std::string> texts;
    switch (kind) {
        case MessageArgument::kNone:
            break;
        case MessageArgument::kText:
            texts.push_back(VariantArgumentText(arg1));
            break;
        case MessageArgument::kHResult:
            texts.push_back(HResultArgumentText(arg1));
            break;
        case MessageArgument::kDetails:
            texts.push_back(details.details(arg1));
            break;
        case MessageArgument::kFieldAndMisc:
            texts.push_back(details.field(arg1));
            texts.push_back(details.misc(arg1));
            break;
        // Gives five texts, the summary last, so a pattern of this kind reaches the summary only
        // with its fifth %s.
        case MessageArgument::kDefault:
            for (const VARIANT* arg : {&arg1, &arg2, &arg3, &arg4}) texts.push_back(VariantArgumentText(*arg));
            texts.push_back(ToNarrow(summary, CP_ACP));
            break;
    }
    return texts;
}

}  // namespace mv
