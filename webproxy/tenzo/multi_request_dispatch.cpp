#include "webproxy/tenzo/multi_request_dispatch.h"

#include <algorithm>
#include <atomic>

#include "webproxy/fetch/host_list.h"
#include "webproxy/tenzo/engine_through_locator.h"
#include "webproxy/tenzo/tenzo_proxy_pref_files.h"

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

std::atomic<DWORD> lastPageMode{kModeUntranslated};

std::string_view WithoutFrameMarker(std::string_view host) {
    return host.starts_with(kFrameMarker) ? host.substr(kFrameMarker.size()) : host;
}

bool StartsWithCommandOrBuiltIn(std::string_view host) {
    return CommandCodeFromHost(host) != 0 || host.starts_with(kImagePrefix) || host.starts_with(kCommandPagePrefix);
}

}  // namespace

int CommandCodeFromHost(std::string_view rawHost) {
    const std::string_view host = WithoutFrameMarker(rawHost);
    for (const CommandWord& word : kCommandWords)
        if (host.starts_with(word.text)) return word.code;
    return 0;
}

bool ParseEngineSelector(std::string_view rawHost, std::string& configuration) {
    const std::string_view host = WithoutFrameMarker(rawHost);
    const std::size_t bar = host.find('|');
    if (StartsWithCommandOrBuiltIn(host) || bar == std::string_view::npos) {
        configuration = ReadCurrentLanguagePair();
        return false;
    }
    configuration.assign(host.substr(0, bar));
    std::replace(configuration.begin(), configuration.end(), '_', ' ');
    return true;
}

std::string HostWithoutEngineSelector(std::string_view rawHost) {
    const bool framed = rawHost.starts_with(kFrameMarker);
    const std::string_view host = WithoutFrameMarker(rawHost);
    const std::size_t bar = host.find('|');
    if (StartsWithCommandOrBuiltIn(host) || bar == std::string_view::npos) return std::string(rawHost);
    return (framed ? std::string(kFrameMarker) : std::string()) + std::string(host.substr(bar + 1));
}

bool IsTranslatableContentType(std::string_view contentType) {
    const std::string_view type = contentType.substr(0, contentType.find(';'));
    return type == "text/html" || type == "text/plain";
}

bool HostAllowedForTranslation(std::string_view host) {
    std::string excluded;
    HTTPProxyMainPrefFile().ReadString(kProxyExcludeValue, excluded);
    return !HostMatchesList(excluded, host);
}

bool ShouldTranslate(const HTTPMessage& request, const HTTPMessage& response) {
    return IsTranslatableContentType(response.GetHeader("content-type")) &&
           HostAllowedForTranslation(request.TargetHost());
}

DWORD LastPageMode() { return lastPageMode.load(std::memory_order_relaxed); }

void SetLastPageMode(DWORD mode) { lastPageMode.store(mode, std::memory_order_relaxed); }

bool InitialTranslationCommandFor(DWORD initialMode, DWORD lastMode, std::string& command) {
    const auto is = [&](DWORD mode) { return initialMode == mode || (initialMode == kModeLastUsed && lastMode == mode); };
    if (is(kModeTranslated)) {
        command = "TranslatePage|";
    } else if (is(kModeInterlinear)) {
        command = "TranslatePageInterlinear|";
    } else if (is(kModeHeadersAndAnchors)) {
        command = "TranslatePageHAndA|";
    } else {
        return false;
    }
    return true;
}

bool InitialTranslationCommand(std::string& command) {
    DWORD initial = kModeUntranslated;
    HTTPProxyMainPrefFile().ReadDWord(kInitialPageTranslationValue, initial);
    return InitialTranslationCommandFor(initial, LastPageMode(), command);
}

}  // namespace mv::webproxy
