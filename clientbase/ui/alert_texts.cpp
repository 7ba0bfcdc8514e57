/*
 * Fills message templates in two separate ways. The caret and first-occurrence replacements search
 * for a plain substring and build a new string, while the two printf-like functions share one walk
 * over the template that asks a callback for the argument's text. A template is never handed to
 * snprintf as its format, so a surplus placeholder is copied instead of reading an argument that
 * is not there. Nothing is kept between calls.
 */
#include "clientbase/ui/alert_texts.h"

#include <array>
#include <cstdio>

namespace mv::client {

namespace {

std::string ReplaceAll(std::string_view text, std::string_view placeholder, std::string_view argument) {
    std::string out;
    std::size_t from = 0;
    // The placeholder must not be empty: it would match at the same place again and again, and the
    // loop would not end.
    for (std::size_t at = text.find(placeholder); at != std::string_view::npos; at = text.find(placeholder, from)) {
        out.append(text.substr(from, at - from)).append(argument);
        // The search goes on behind the placeholder in the source text, so an inserted argument is
        // not scanned in the same pass: "^0-^0" with "^0x" gives "^0x-^0x".
        from = at + placeholder.size();
    }
    out.append(text.substr(from));
    return out;
}

// Formats the first placeholder with `fill(conversion)`; "%%" becomes "%".
template <class Fill>
std::string FormatFirst(std::string_view format, Fill fill) {
    std::string out;
    bool filled = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A '%' at the very end has no conversion and is copied; the test also keeps format[i + 1]
        // in range.
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        const char conversion = format[i + 1];
        if (conversion == '%') {
            out += '%';
            ++i;
        } else if (!filled && (conversion == 's' || conversion == 'd' || conversion == 'x')) {
            out += fill(conversion);
            filled = true;
            ++i;
        } else {
            // Only the '%' is copied, and the next character takes its own turn. "%s of %d" with
            // the text "3" gives "3 of %d", and "%5d" stays whole because widths are not
            // understood.
            out += format[i];
        }
    }
    return out;
}

}  // namespace

std::string ExpandCaretPlaceholders(std::string_view text, std::string_view a0, std::string_view a1,
                                    std::string_view a2, std::string_view a3) {
    std::string out = ReplaceAll(text, "^0", a0);
    out = ReplaceAll(out, "^1", a1);
    out = ReplaceAll(out, "^2", a2);
    return ReplaceAll(out, "^3", a3);
}

std::string ReplaceFirst(std::string_view text, std::string_view placeholder, std::string_view argument) {
    const std::size_t at = text.find(placeholder);
    if (at == std::string_view::npos) return std::string(text);
    std::string out(text.substr(0, at));
    out.append(argument).append(text.substr(at + placeholder.size()));
    return out;
}

std::string AppletFullTitle(const std::string& name) {
    static constexpr std::array<std::string_view, 5> kApplets = {
        "User Dictionary Editor", "Dictionary Browser", "Fuzzy Match Editor", "TMA Browser",
        "Alternate Sentence Chooser"};
    for (std::string_view applet : kApplets) {
        if (name == applet) return "Merovance " + name;
    }
    return name;
}

std::string FormatWithText(std::string_view format, std::string_view text) {
    // The conversion letter is ignored, so "%d" and "%x" take the text too.
    return FormatFirst(format, [&](char) { return std::string(text); });
}

std::string FormatWithNumber(std::string_view format, long long number) {
    return FormatFirst(format, [&](char conversion) {
        char buffer[32];
        if (conversion == 'x') {
            // The mask keeps the low 32 bits, so -1 prints as ffffffff and not as sixteen digits.
            std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(number) & 0xFFFFFFFFull);
        } else {
            std::snprintf(buffer, sizeof buffer, "%lld", number);
        }
        return std::string(buffer);
    });
}

}  // namespace mv::client
