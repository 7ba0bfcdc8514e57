#pragma once
// The proxy's answer when the work on a connection fails: one HTML page per
// kind of failure in English, Japanese or Spanish (texts in
// data/error_pages.txt), sent as UTF-8 with status 502 when the server could
// not be reached or did not answer in HTTP, and 500 otherwise.
// Requests refused by the limits get a short page with their own status.

#include <string>
#include <string_view>

namespace mv::webproxy {

// kConnection is the server that did not answer in time.
enum class ErrorPageKind {
    kConnection = 0,
    kEngineStart,
    kPageGone,
    kEngineError,
    kOther,
    kRefused,
    kUnknownHost,
    kBadResponse
};

inline constexpr int kErrorPageKinds = 8;
inline constexpr int kErrorPageLanguages = 3;

// A page is `before`, the escaped engine message and `after` (empty but
// for the engine-error page).
struct ErrorPageText {
    const char* before;
    const char* after;
};
extern const ErrorPageText kErrorPageTexts[kErrorPageKinds][kErrorPageLanguages];

// The process-wide language of the pages: 0 English, 1 Japanese, anything
// else Spanish. 0 unless a program sets it.
int ErrorPageLanguage();
void SetErrorPageLanguage(int language);

// "&", "<", ">", '"' and "'" as character references.
std::string EscapeHtml(std::string_view text);

// The page of the kind in the language, the message (engine-error page only) escaped.
std::string ErrorPageHtml(ErrorPageKind kind, int language, std::u16string_view engineMessage = {});
// The whole response: status line, headers and page.
std::string ErrorPageResponse(ErrorPageKind kind, int language, std::u16string_view engineMessage = {});
// The response to a refused request ("HTTP/1.0 414 Request-URI Too Long" …).
std::string RejectedRequestResponse(int status, std::string_view reason);

// Sends the page in the current language; throws mv::net::SocketError.
void SendErrorPage(int socket, ErrorPageKind kind, std::u16string_view engineMessage = {});

}  // namespace mv::webproxy
