#pragma once
// What the proxy answers from itself: its resource images and pages, the
// options program, and the redirect of the browser's own translate command.

#include <optional>
#include <string>
#include <string_view>

#include "webproxy/http/http_message.h"

namespace mv::webproxy {

// The bytes of the program's resource of that name (any case); empty when
// there is none.
std::string ResourceBytes(std::string_view name);

// "HTTP/1.0 200 OK" with the resource as image/gif; for an empty name the
// "BAD PRIVATE URL" answer, without a status line.
std::string ResourceImageResponse(std::string_view targetHost);
// "HTTP/1.0 200 OK" with the resource's text up to its first NUL as text/html.
std::string ResourcePageResponse(std::string_view name);

// The token the toolbar page puts into its Options link; made once per process.
const std::string& OptionsToken();
// Starts the program named by the "OptionsProgram" setting, without a
// shell; nothing when the setting is empty or the program cannot start.
void OpenOptionsControlPanel();

// "English_toJapanese|TranslatePage|" for 'J', "…TranslatePageInterlinear|"
// for 'B' (the default); false for anything else.
bool CommandTranslationPrefix(std::string& prefix);

// Where the browser's translate command (the translation service's host,
// "/cgi-bin/translate.cgi?" and RazeTargetURI) is sent instead: the page
// through the proxy's own address, or the plain page; nothing when the
// request is no such command or its page cannot be used.
std::optional<std::string> BrowserTranslateCommandLocation(const HTTPMessage& request, std::string_view serviceHost,
                                                           std::string_view proxyBase);

// Settings of the built-in answers (Server Preferences).
std::string MakerHost();
std::string TranslationServiceHost();

}  // namespace mv::webproxy
