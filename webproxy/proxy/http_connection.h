#pragma once
// The work of one browser connection: read the request (bounded by the
// limits), dispatch it by the command prefix of its host text, and answer:
// pages fetched and passed through, redirected into a translating display,
// or an error page. One request per connection; the connection is closed by
// its owner afterwards.
//
// The proxy's own links use the path form on its address,
// "http://127.0.0.1:<port>/English_toJapanese|TranslatePage|host/path"
// (browsers refuse "|" in a host name); such a request is read as the host
// form "English_toJapanese|TranslatePage|host/path", which is accepted too.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/net/connection_server.h"
#include "webproxy/engine/proxy_translation_sink.h"
#include "webproxy/fetch/body_reader.h"
#include "webproxy/http/http_message.h"
#include "webproxy/prefs/proxy_pref_files.h"

namespace mv::webproxy {

// Command codes of the host text's command segment.
inline constexpr int kCommandTranslatePage = 4001;
inline constexpr int kCommandTranslatePageHAndA = 4004;
inline constexpr int kCommandUnTranslated = 4006;
inline constexpr int kCommandTranslatePageInterlinear = 4009;
inline constexpr int kCommandShowOptionsDlg = 5002;

int CommandCodeOf(std::string_view hostText);
// Always sets name and number; true when the host text starts with an engine-pair segment.
bool ParseEnginePairPrefix(std::string_view hostText, std::string& name, int& number);
// The host prefix of a translating initial display ('J', 'B'), or false.
bool InitialPageTranslationPrefix(DWORD initialPageTranslation, std::string& prefix);
bool IsHostTranslatable(const std::string& host);
bool IsTranslatable(const HTTPMessage& request, const HTTPMessage& head);

class HTTPConnectionThread : public StopTranslationNotifier {
public:
    // settings: the limits, time-outs and caps read when the proxy started.
    HTTPConnectionThread(net::Connection& connection, const ServerSettings& settings, int ownPort);

    // Reads, dispatches, answers failures with an error page.
    void HandleRequest();

    void DispatchRequest(HTTPMessage& request, const std::string& body);

    const std::string& EnginePairName() const { return enginePairName_; }
    int EnginePairNumber() const { return enginePairNumber_; }

    // Ends the engine's run of the page (the browser has gone).
    void StopTranslation() override;

private:
    void ReadRequest(HTTPMessage& request, std::string& body);
    void AdoptPathForm(HTTPMessage& request) const;
    void AnswerFailure();

    std::shared_ptr<BodyReader> OpenReader(const HTTPMessage& request, const std::string& body, bool useRecentPages);
    // The browser's own translate command sent to the proxy's translating
    // address; false when the request is not that command.
    bool RedirectBrowserTranslateCommand(const HTTPMessage& request, const std::string& body);
    void SendToolbarPage(const HTTPMessage& request);
    // "http://127.0.0.1:<port>/": the proxy's own links in the path form.
    std::string ProxyBase() const;
    // "127.0.0.1:<port>/", before the command text of the proxy's own links.
    std::u16string ProxyAddress() const;
    void SendPage(BodyReader& reader, const HTTPMessage& request);
    void RedirectToInitialTranslation(BodyReader& reader, const HTTPMessage& request, const HTTPMessage& head,
                                      const std::string& prefix);
    void SendUntranslatedPage(BodyReader& reader, const HTTPMessage& request, const HTTPMessage& head);
    void PassThrough(BodyReader& reader, const HTTPMessage& request, const HTTPMessage& head);
    // The page re-encoded as UTF-8 with the command window script at the
    // start of its body (the multilingual line).
    void PassThroughWithCommandWindow(BodyReader& reader, const HTTPMessage& request, const HTTPMessage& head);
    // The page with the translation of its title, headings, terms and links
    // after their text, as UTF-8.
    void TranslatePageHeadersAndAnchors(BodyReader& reader, const HTTPMessage& request, const HTTPMessage& head);
    // The page translated by the engine, or each passage followed by its
    // translation (interlinear), as UTF-8 with the logged errors after it.
    void TranslatePage(BodyReader& reader, const HTTPMessage& request, const HTTPMessage& head, bool interlinear);
    void Send(const std::string& bytes);
    // A ready engine for one page (helper module or engine locator by line);
    // throws CannotStartEngineException.
    ComPtr<IDispatch> PageEngine() const;

    net::Connection& connection_;
    ServerSettings settings_;
    int ownPort_;
    std::string enginePairName_ = "English to Japanese";
    int enginePairNumber_ = 0;
    // The multilingual line's engine: a language pair or an engine's full
    // name from the request, else the current pair of the preferences.
    std::string engineConfiguration_;
    // The request's address as the browser wrote it, before the path form
    // is read as the host form.
    std::string browserAddress_;
    bool pageIsHTML_ = false;
    bool pageTranslated_ = false;
    // Once anything went to the browser no error page can follow.
    bool answerStarted_ = false;
    // The engine's run of the current page, to stop it with; the stop comes
    // from the page's writer thread.
    std::mutex runLock_;
    ComPtr<IDispatch> backgroundTranslation_;
    bool stopRequested_ = false;
};

}  // namespace mv::webproxy
