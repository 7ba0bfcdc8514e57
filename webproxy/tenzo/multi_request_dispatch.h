#pragma once
// The decisions of the multilingual proxy's request dispatch that need no
// connection: the engine configuration of a request, whether a fetched page
// may be translated, which translation a page gets that the user did not ask
// for, the mode of the page translated last, and the command window script
// a page gets.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/types.h"
#include "webproxy/tenzo/command_host.h"
#include "webproxy/http/http_message.h"

namespace mv::webproxy {

// True with the selector's pair when the host carries an engine selector
// (command_host.h); otherwise false with the current language pair of the
// preferences.
bool ParseEngineSelector(std::string_view rawHost, std::string& configuration);

// The command window script for the request: empty when its "user-agent"
// names Internet Explorer ("MSIE"), else that of its raw address.
std::u16string CommandWindowScriptForRequest(const HTTPMessage& request, std::u16string_view proxyAddress);

// "text/html" or "text/plain" exactly (case and blanks count), up to the
// first ";".
bool IsTranslatableContentType(std::string_view contentType);
// Outside "DodOzuzidevovProxyExclude".
bool HostAllowedForTranslation(std::string_view host);
// The response's type is translatable and the request's real host allowed.
bool ShouldTranslate(const HTTPMessage& request, const HTTPMessage& response);

// The mode of the page translated last: 0x45 at start, set by the handlers.
DWORD LastPageMode();
void SetLastPageMode(DWORD mode);

// The command word to put before a page that the user did not ask to
// translate, by "InitialPageTranslation" (0x4C415354: the mode used last);
// false when the page stays untranslated.
bool InitialTranslationCommand(std::string& command);
// The same for a given initial mode and last mode.
bool InitialTranslationCommandFor(DWORD initialMode, DWORD lastMode, std::string& command);

}  // namespace mv::webproxy
