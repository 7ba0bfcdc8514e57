/*
 * Builds complete HTTP/1.0 responses around an HTML page and sends the failure pages to a socket.
 * SendErrorPage reads the process-wide language, ErrorPageResponse picks the status for the kind,
 * ErrorPageHtml assembles the text, and HtmlResponse puts the headers in front.
 * RejectedRequestResponse shares only that last step and leaves the sending to its caller.
 */
#include "webproxy/http/error_pages.h"

#include <atomic>

#include "platform/win32/codepage.h"
#include "webproxy/http/buffered_write_socket.h"

namespace mv::webproxy {

namespace {

std::atomic<int> errorPageLanguage{0};

// Negative and large values also map to 2, so the index stays within the table's three columns.
int LanguageIndex(int language) { return language == 0 ? 0 : language == 1 ? 1 : 2; }

std::string HtmlResponse(std::string_view statusLine, std::string_view page) {
    std::string response(statusLine);
    response += "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
    // The size in bytes, not characters, which is what Content-Length means for UTF-8 text.
    response += std::to_string(page.size());
    response += "\r\nConnection: close\r\n\r\n";
    response += page;
    return response;
}

}  // namespace

int ErrorPageLanguage() { return errorPageLanguage.load(std::memory_order_relaxed); }

// Relaxed order is enough because no other data is published through this number.
void SetErrorPageLanguage(int language) { errorPageLanguage.store(language, std::memory_order_relaxed); }

std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string ErrorPageHtml(ErrorPageKind kind, int language, std::u16string_view engineMessage) {
    const ErrorPageText& text = kErrorPageTexts[static_cast<int>(kind)][LanguageIndex(language)];
    std::string page = text.before;
    // Escaping byte by byte after the conversion is sound, since no byte of a multibyte UTF-8
    // character equals an ASCII one.
    if (kind == ErrorPageKind::kEngineError) page += EscapeHtml(ToNarrow(engineMessage, CP_UTF8));
    page += text.after;
    return page;
}

std::string ErrorPageResponse(ErrorPageKind kind, int language, std::u16string_view engineMessage) {
    const bool gateway = kind == ErrorPageKind::kConnection || kind == ErrorPageKind::kRefused ||
                         kind == ErrorPageKind::kUnknownHost || kind == ErrorPageKind::kBadResponse;
    const char* status = gateway ? "HTTP/1.0 502 Bad Gateway" : "HTTP/1.0 500 Internal Server Error";
    return HtmlResponse(status, ErrorPageHtml(kind, language, engineMessage));
}

std::string RejectedRequestResponse(int status, std::string_view reason) {
    const std::string line = std::to_string(status) + " " + EscapeHtml(reason);
    return HtmlResponse("HTTP/1.0 " + line,
                        "<html><head><title>" + line + "</title></head><body><h2>" + line + "</h2></body></html>\r\n");
}

void SendErrorPage(int socket, ErrorPageKind kind, std::u16string_view engineMessage) {
    BufferedWriteSocketWrapper writer(socket);
    writer.Write(ErrorPageResponse(kind, ErrorPageLanguage(), engineMessage));
    // Flushed here so that a failed send throws; the writer's destructor would swallow it.
    writer.Flush();
}

}  // namespace mv::webproxy
