#pragma once
// The words in front of a request's host text. A raw host reads
// "[f|][<selector>|][<command>|]<server>": the optional frame marker, an
// optional engine selector (a language pair with "_" for blanks, as in
// "English_to_Japanese"), an optional command word and the server.

#include <string>
#include <string_view>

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
// optional frame marker, begins with a segment ended by "|" that is neither
// a command word nor a built-in prefix; `pair` is left alone otherwise.
bool EngineSelectorOf(std::string_view rawHost, std::string& pair);

// The host without its engine selector segment; a frame marker in front
// stays in front, so that the command after the selector still counts. A
// host without selector comes back as it is.
std::string HostWithoutEngineSelector(std::string_view rawHost);

}  // namespace mv::webproxy
