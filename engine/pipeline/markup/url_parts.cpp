/*
 * Takes URLs apart into scheme, host, port and path, writes them back, and converts attribute text
 * to and from character references. SplitURL fills a URLParts, CleanURL shortens the host in it,
 * and ToString joins the parts again. The two attribute functions are independent of the URL ones.
 * Nothing here keeps state between calls.
 */
#include "engine/pipeline/markup/url_parts.h"

#include "engine/pipeline/markup/html_ref_substituter.h"

namespace mv {
namespace {

// The search resumes behind the inserted text, so a replacement containing the pattern cannot
// loop. The pattern must not be empty, as it would match forever.
void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
    for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

URLParts SplitURL(std::u16string_view url) {
    std::u16string text(url);
    ReplaceAll(text, u"%7C", u"|");
    ReplaceAll(text, u"%7c", u"|");
    URLParts parts;
    std::u16string rest = text;
    const std::size_t separator = text.find(u"://");
    const std::size_t query = text.find(u'?');
    if (separator != std::u16string::npos && (query == std::u16string::npos || query > separator)) {
        parts.scheme = text.substr(0, separator);
        rest = text.substr(separator + 3);
    }
    const std::size_t slash = rest.find(u'/');
    if (slash == std::u16string::npos) {
        parts.path = rest;
    } else {
        parts.host = rest.substr(0, slash);
        parts.path = rest.substr(slash);
    }
    const std::size_t colon = parts.host.find(u':');
    if (colon != std::u16string::npos) {
        // A bare "host:" counts as a given port but keeps the default, so it is written back as
        // "host:80".
        parts.portGiven = true;
        const std::u16string port = parts.host.substr(colon + 1);
        parts.host.resize(colon);
        if (!port.empty()) {
            std::int64_t value = 0;
            for (char16_t unit : port) {
                if (unit < u'0' || unit > u'9') break;
                value = value * 10 + (unit - u'0');
                // Stopping at the first value above the 32-bit maximum keeps the 64-bit sum from
                // overflowing; the result is then capped.
                if (value > 0x7FFFFFFF) break;
            }
            parts.port = static_cast<std::int32_t>(value > 0x7FFFFFFF ? 0x7FFFFFFF : value);
        }
    }
    return parts;
}

std::u16string URLParts::ToString() const {
    std::u16string text;
    if (!scheme.empty()) text += scheme + u"://";
    text += host;
    // Without this flag, a URL that named no port would gain ":80".
    if (portGiven) {
        text += u':';
        const std::string digits = std::to_string(port);
        text.append(digits.begin(), digits.end());
    }
    text += path;
    return text;
}

std::u16string HostAfterLastBar(std::u16string_view text) {
    const std::size_t bar = text.rfind(u'|');
    return std::u16string(bar == std::u16string_view::npos ? text : text.substr(bar + 1));
}

std::u16string CleanURL(std::u16string_view url) {
    URLParts parts = SplitURL(url);
    parts.host = HostAfterLastBar(parts.host);
    return parts.ToString();
}

std::u16string EscapeHTMLAttribute(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t unit : text) {
        switch (unit) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        case u'\'': out += u"&#39;"; break;
        default: out += unit; break;
        }
    }
    return out;
}

// Decoded output is not scanned again, so "&amp;lt;" gives "&lt;" and not "<".
std::u16string UnescapeHTMLAttribute(std::u16string_view text) {
    static constexpr struct {
        std::u16string_view name;
        char16_t unit;
    } kNamed[] = {{u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
    std::u16string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != u'&') {
            out += text[at++];
            continue;
        }
        bool replaced = false;
        for (const auto& named : kNamed) {
            if (text.substr(at, named.name.size()) == named.name) {
                out += named.unit;
                at += named.name.size();
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        const std::size_t semicolon = text.find(u';', at);
        char16_t code = 0;
        // Requires at least one character between "&#" and ";" and a code other than 0. Otherwise
        // just the "&" is copied and scanning goes on behind it.
        if (semicolon != std::u16string_view::npos && at + 1 < text.size() && text[at + 1] == u'#' &&
            semicolon > at + 2 && ParseNumericReference(text.substr(at, semicolon - at + 1), &code) && code != 0) {
            out += code;
            at = semicolon + 1;
            continue;
        }
        out += text[at++];
    }
    return out;
}

}  // namespace mv
