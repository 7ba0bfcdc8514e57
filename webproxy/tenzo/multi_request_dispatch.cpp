/*
 * Each decision is a free function that works on its arguments plus two shared sources. Stored
 * settings come from the process-wide snapshot at each call, and the mode of the last page sits in
 * one atomic. SetLastPageMode writes that atomic, and InitialTranslationCommand passes it with the
 * stored mode to InitialTranslationCommandFor, which holds the actual choice and can be run on
 * given values.
 */
#include "webproxy/tenzo/multi_request_dispatch.h"

#include <atomic>

#include "webproxy/fetch/host_list.h"
#include "webproxy/tenzo/command_window.h"
#include "webproxy/tenzo/engine_through_locator.h"
#include "webproxy/tenzo/proxy_server_settings_snapshot.h"
#include "webproxy/tenzo/tenzo_proxy_pref_files.h"

namespace mv::webproxy {
namespace {

// Relaxed order is enough because the value stands alone: no other data is published through it.
std::atomic<DWORD> lastPageMode{kModeUntranslated};

}  // namespace

bool ParseEngineSelector(std::string_view rawHost, std::string& configuration) {
    if (EngineSelectorOf(rawHost, configuration)) return true;
    // The configuration is filled on this path too, so only the return value tells whether the
    // host carried a selector.
    configuration = ReadCurrentLanguagePair();
    return false;
}

std::u16string CommandWindowScriptForRequest(const HTTPMessage& request, std::u16string_view proxyAddress) {
    // Code page 1252 keeps ASCII as it is, so the bytes can be searched.
    if (request.GetHeader("user-agent").find("MSIE") != std::string::npos) return {};
    return CommandWindowScript(request.HostPortPath(), proxyAddress);
}

bool IsTranslatableContentType(std::string_view contentType) {
    // Without a ";" find returns npos and substr keeps the whole value.
    const std::string_view type = contentType.substr(0, contentType.find(';'));
    return type == "text/html" || type == "text/plain";
}

bool HostAllowedForTranslation(std::string_view host) {
    return !HostMatchesList(ProxyServerSettingsSnapshot::Instance().Get().proxyExclude, host);
}

bool ShouldTranslate(const HTTPMessage& request, const HTTPMessage& response) {
    return IsTranslatableContentType(response.GetHeader("content-type")) &&
           HostAllowedForTranslation(request.TargetHost());
}

DWORD LastPageMode() { return lastPageMode.load(std::memory_order_relaxed); }

void SetLastPageMode(DWORD mode) { lastPageMode.store(mode, std::memory_order_relaxed); }

bool InitialTranslationCommandFor(DWORD initialMode, DWORD lastMode, std::string& command) {
    // With initialMode 0x4C415354 and lastMode 0x42, is(kModeInterlinear) holds; with initialMode
    // 0x45, lastMode is ignored.
    const auto is = [&](DWORD mode) { return initialMode == mode || (initialMode == kModeLastUsed && lastMode == mode); };
    if (is(kModeTranslated)) {
        command = "TranslatePage|";
    } else if (is(kModeInterlinear)) {
        command = "TranslatePageInterlinear|";
    } else if (is(kModeHeadersAndAnchors)) {
        command = "TranslatePageHAndA|";
    } else {
        // The command keeps its former content here.
        return false;
    }
    return true;
}

bool InitialTranslationCommand(std::string& command) {
    return InitialTranslationCommandFor(ProxyServerSettingsSnapshot::Instance().Get().initialPageTranslation,
                                        LastPageMode(), command);
}

}  // namespace mv::webproxy
