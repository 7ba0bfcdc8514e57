#pragma once
// The decisions of the multilingual proxy's request dispatch that need no
// connection: the engine selector and command word in a request's host text,
// whether a fetched page may be translated, which translation a page gets
// that the user did not ask for, and the mode of the page translated last.
//
// A raw host reads "[f|][<selector>|][<command>|]<server>": the optional
// frame marker, an optional engine selector (a language pair with "_" for
// blanks, "English_to_Japanese"), an optional command word and the server.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/types.h"
#include "webproxy/http/http_message.h"

namespace mv::webproxy {

// Command codes, as the add-in line's proxy numbers them too.
inline constexpr int kMultiCommandTranslatePage = 4001;
inline constexpr int kMultiCommandTranslatePageHAndA = 4004;
inline constexpr int kMultiCommandUnTranslated = 4006;
inline constexpr int kMultiCommandTranslatePageInterlinear = 4009;
inline constexpr int kMultiCommandShowOptionsDlg = 5002;

inline constexpr std::string_view kFrameMarker = "f|";
inline constexpr std::string_view kImagePrefix = "prxy|";
inline constexpr std::string_view kCommandPagePrefix = "mvcmd|";

// The code of the command word that begins the host after an optional frame
// marker; 0 without one.
int CommandCodeFromHost(std::string_view rawHost);

// True with the selector's pair (blanks for "_") when the host, after an
// optional frame marker, begins with a segment that is neither a command
// word nor a built-in prefix; otherwise false with the current language pair
// of the preferences.
bool ParseEngineSelector(std::string_view rawHost, std::string& configuration);

// The host without its engine selector segment; a frame marker in front
// stays in front, so that the command after the selector still counts. A
// host without selector comes back as it is.
std::string HostWithoutEngineSelector(std::string_view rawHost);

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
