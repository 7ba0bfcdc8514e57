/*
 * Takes apart the words in front of a raw host by looking at its beginning only, without changing
 * the caller's text. Each public function first looks past one frame marker; the two selector
 * functions then share one test for where the selector ends, so they agree on whether there is
 * one. Matching is by exact case.
 */
#include "webproxy/tenzo/command_host.h"

#include <algorithm>

namespace mv::webproxy {
namespace {

struct CommandWord {
    std::string_view text;
    int code;
};

// Searched in this order; the first that begins the host wins.
constexpr CommandWord kCommandWords[] = {
    {"UnTranslated|", kMultiCommandUnTranslated},
    {"TranslatePage|", kMultiCommandTranslatePage},
    {"TranslatePageInterlinear|", kMultiCommandTranslatePageInterlinear},
    {"TranslatePageHAndA|", kMultiCommandTranslatePageHAndA},
    {"ShowOptionsDlg|", kMultiCommandShowOptionsDlg},
};

std::string_view WithoutFrameMarker(std::string_view host) {
    return host.starts_with(kFrameMarker) ? host.substr(kFrameMarker.size()) : host;
}

// The end of the selector segment (its "|"), or npos when the host has none.
std::size_t SelectorEnd(std::string_view host) {
    // Command words and built-in prefixes carry a "|" of their own, which would otherwise be taken
    // for the end of a selector.
    if (CommandCodeFromHost(host) != 0 || host.starts_with(kImagePrefix) || host.starts_with(kCommandPagePrefix))
        return std::string_view::npos;
    return host.find('|');
}

}  // namespace

int CommandCodeFromHost(std::string_view rawHost) {
    const std::string_view host = WithoutFrameMarker(rawHost);
    // The "|" belongs to each word, so "TranslatePage|" does not match a host that begins with
    // "TranslatePageHAndA|".
    for (const CommandWord& word : kCommandWords)
        if (host.starts_with(word.text)) return word.code;
    return 0;
}

bool EngineSelectorOf(std::string_view rawHost, std::string& pair) {
    const std::string_view host = WithoutFrameMarker(rawHost);
    const std::size_t bar = SelectorEnd(host);
    if (bar == std::string_view::npos) return false;
    pair.assign(host.substr(0, bar));
    std::replace(pair.begin(), pair.end(), '_', ' ');
    return true;
}

std::string HostWithoutEngineSelector(std::string_view rawHost) {
    const std::string_view host = WithoutFrameMarker(rawHost);
    const std::size_t bar = SelectorEnd(host);
    if (bar == std::string_view::npos) return std::string(rawHost);
    // The size difference is the length of the frame marker, 2 or 0:
    // "f|English_to_Japanese|TranslatePage|a.com" gives "f|TranslatePage|a.com".
    return std::string(rawHost.substr(0, rawHost.size() - host.size())) + std::string(host.substr(bar + 1));
}

}  // namespace mv::webproxy
