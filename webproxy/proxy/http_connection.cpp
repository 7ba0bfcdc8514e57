#include "webproxy/proxy/http_connection.h"

#include <malloc.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>

#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/win32/codepage.h"
#include "platform/net/socket_io.h"
#include "webproxy/engine/engine_error_text.h"
#include "webproxy/engine/engine_inline_translator.h"
#if MV_WEBPROXY_MULTILINGUAL
#include "webproxy/tenzo/engine_through_locator.h"
#include "webproxy/tenzo/multi_request_dispatch.h"
#include "webproxy/tenzo/outer_proxy_route.h"
#include "webproxy/tenzo/tenzo_proxy_pref_files.h"
#else
#include "webproxy/engine/html_translation_engine.h"
#endif
#include "webproxy/builtin/builtin_answers.h"
#include "webproxy/builtin/side_bar.h"
#include "webproxy/builtin/toolbar_page.h"
#include "webproxy/engine/page_run.h"
#include "webproxy/fetch/host_list.h"
#include "webproxy/http/buffered_write_socket.h"
#include "webproxy/http/error_pages.h"
#include "webproxy/http/length_first_writer.h"
#include "webproxy/http/narrow_text.h"
#include "webproxy/page/html_inserter_chain.h"
#include "webproxy/page/socket_terminal_consumer.h"
#include "webproxy/prefs/pref_key_snapshot.h"
#include "webproxy/proxy/send_through_chain.h"
#include "webproxy/proxy/translated_page.h"

namespace mv::webproxy {

namespace {

struct Command {
    std::string_view text;
    int code;
};

constexpr std::array<Command, 5> kCommands = {{
    {"UnTranslated|", kCommandUnTranslated},
    {"TranslatePage|", kCommandTranslatePage},
    {"TranslatePageInterlinear|", kCommandTranslatePageInterlinear},
    {"TranslatePageHAndA|", kCommandTranslatePageHAndA},
    {"ShowOptionsDlg|", kCommandShowOptionsDlg},
}};

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return LowerAscii(text.substr(0, prefix.size())) == LowerAscii(prefix);
}

std::string_view WithoutFrameMarker(std::string_view hostText) {
    return StartsWithIgnoringCase(hostText, "f|") ? hostText.substr(2) : hostText;
}

constexpr std::size_t kPassThroughPiece = 32768;
constexpr int kOutputCodePage = 65001;

// A translated page's text reaches the browser in small batches while the
// engine works; an untranslated one leaves in pieces as large as a plain
// relay's, since nothing holds it up.
std::unique_ptr<AbstractBufferedWriteSocketWrapper> PageChainWriter(int socket,
                                                                    std::size_t threshold = page::SocketTerminalConsumer::kFlushThreshold) {
    auto writer = std::make_unique<BufferedWriteSocketWrapper>(socket);
    writer->SetFlushThreshold(threshold);
    return writer;
}

// The connection thread's part in COM while a page is translated.
class ApartmentOfThisThread {
public:
    ApartmentOfThisThread() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ApartmentOfThisThread() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ApartmentOfThisThread(const ApartmentOfThisThread&) = delete;
    ApartmentOfThisThread& operator=(const ApartmentOfThisThread&) = delete;

private:
    HRESULT result_;
};

// The address as the browser wrote it, its escapes kept: the absolute URI,
// or the Host header and the path of a request sent to the proxy directly.
std::string BrowserAddressOf(const HTTPMessage& request) {
    const std::string& uri = request.GetRequestURI();
    if (StartsWithIgnoringCase(uri, "http://")) return uri;
    const std::string host = request.GetHeader("host");
    return host.empty() ? request.FullURL() : "http://" + host + "/" + uri;
}

ErrorPageKind ConnectionErrorPageKind(SimpleURLFetcher::ConnectFailure failure) {
    using SimpleURLFetcher::ConnectFailure;
    switch (failure) {
        case ConnectFailure::kRefused: return ErrorPageKind::kRefused;
        case ConnectFailure::kUnknownHost: return ErrorPageKind::kUnknownHost;
        case ConnectFailure::kBadResponse: return ErrorPageKind::kBadResponse;
        case ConnectFailure::kTimedOut: break;
    }
    return ErrorPageKind::kConnection;
}

// A browser still sending an oversized head would get a reset instead of
// the refusal if the socket closed with its bytes unread: the answer is
// followed by the end of output, and what still comes is read and thrown
// away for a while.
void LingerAfterRefusal(int socket) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kLinger = std::chrono::seconds(5);
    ::shutdown(socket, SHUT_WR);
    net::SetIoTimeouts(socket, 1000);
    const auto until = Clock::now() + kLinger;
    char buffer[65536];
    while (Clock::now() < until) {
        try {
            if (net::ReceiveSome(socket, buffer, sizeof buffer) == 0) return;
        } catch (const net::SocketError& e) {
            if (e.Error() != EAGAIN) return;
        }
    }
}

}  // namespace

int CommandCodeOf(std::string_view hostText) {
    const std::string_view text = WithoutFrameMarker(hostText);
    for (const Command& command : kCommands) {
        if (StartsWithIgnoringCase(text, command.text)) return command.code;
    }
    return 0;
}

bool ParseEnginePairPrefix(std::string_view hostText, std::string& name, int& number) {
    name = "English to Japanese";
    number = 0;
    const std::string_view text = WithoutFrameMarker(hostText);
    if (CommandCodeOf(text) != 0) return false;
    const std::size_t bar = text.find('|');
    if (bar == std::string_view::npos) return false;
    std::string pair(text.substr(0, bar));
    const std::size_t hyphen = pair.find('-');
    if (hyphen != std::string::npos) {
        const long long value = LeadingNumber(std::string_view(pair).substr(hyphen + 1));
        number = value < INT32_MIN || value > INT32_MAX ? 0 : static_cast<int>(value);
        pair.resize(hyphen);
    }
    if (pair == "english_tojapanese" || pair == "English_toJapanese") {
        name = "English to Japanese";
    } else {
        std::replace(pair.begin(), pair.end(), '_', ' ');
        name = pair;
    }
    return true;
}

bool InitialPageTranslationPrefix(DWORD initialPageTranslation, std::string& prefix) {
    if (initialPageTranslation == kDisplayJapanese) {
        prefix = "English_toJapanese|TranslatePage|";
        return true;
    }
    if (initialPageTranslation == kDisplayInterlinear) {
        prefix = "English_toJapanese|TranslatePageInterlinear|";
        return true;
    }
    return false;
}

bool IsHostTranslatable(const std::string& host) { return !HostMatchesList(ReadProxyExcludeDomains(), host); }

bool IsTranslatable(const HTTPMessage& request, const HTTPMessage& head) {
    const std::string contentType = head.GetHeader("Content-Type");
    const std::string type = contentType.substr(0, contentType.find(';'));
    if (type != "text/html" && type != "text/plain") return false;
    return IsHostTranslatable(request.TargetHost());
}

HTTPConnectionThread::HTTPConnectionThread(net::Connection& connection, const ServerSettings& settings, int ownPort)
    : connection_(connection), settings_(settings), ownPort_(ownPort) {}

void HTTPConnectionThread::HandleRequest() {
    // Each setting is asked of the registry once per request.
    const RequestSettingsScope settingsScope;
    try {
        HTTPMessage request;
        std::string body;
        ReadRequest(request, body);
        if (request.FirstLine().empty()) return;  // the browser sent nothing
        browserAddress_ = BrowserAddressOf(request);
        AdoptPathForm(request);
        DispatchRequest(request, body);
    } catch (...) {
        AnswerFailure();
    }
    // A translated page's text and tokens were freed piece by piece in this
    // thread's arena; give the pages back rather than keep them for ever.
    if (pageTranslated_) ::malloc_trim(0);
}

void HTTPConnectionThread::AnswerFailure() {
    if (answerStarted_ || connection_.StopRequested()) return;
    std::string response;
    bool rejected = false;
    try {
        throw;
    } catch (const RequestRejected& e) {
        response = RejectedRequestResponse(e.Status(), e.what());
        rejected = true;
    } catch (const SimpleURLFetcher::ConnectException& e) {
        response = ErrorPageResponse(ConnectionErrorPageKind(e.Failure()), ErrorPageLanguage());
    } catch (const SimpleURLFetcher::CLSIDNoLongerInCache&) {
        response = ErrorPageResponse(ErrorPageKind::kPageGone, ErrorPageLanguage());
    } catch (const CannotStartEngineException&) {
        response = ErrorPageResponse(ErrorPageKind::kEngineStart, ErrorPageLanguage());
    } catch (const ReadCancelled&) {
        return;
    } catch (...) {
        response = ErrorPageResponse(ErrorPageKind::kOther, ErrorPageLanguage());
    }
    try {
        Send(response);
        if (rejected) LingerAfterRefusal(connection_.Socket());
    } catch (...) {
        // The browser went away; nothing more to do.
    }
}

void HTTPConnectionThread::ReadRequest(HTTPMessage& request, std::string& body) {
    RequestLimits limits;
    limits.maxRequestLine = settings_.maxRequestLine;
    limits.maxHeaderLine = settings_.maxHeaderLine;
    limits.maxHeaders = settings_.maxHeaders;
    limits.maxBody = settings_.maxRequestBody;
    const int socket = connection_.Socket();
    request.ReadFromSocket(socket, body, limits);
    std::string method = request.GetMethod();
    MakeUpperNarrow(method);
    if (method != "POST") return;
    const std::string lengthText = request.GetHeader("Content-Length");
    const long long length = lengthText.empty() ? -1 : LeadingNumber(lengthText);
    if (length > static_cast<long long>(limits.maxBody)) throw RequestRejected(413, "Request Entity Too Large");
    char buffer[8192];
    // Without a length (or with a negative one) the body ends when the browser closes.
    while (length < 0 || body.size() < static_cast<unsigned long long>(length)) {
        std::size_t received = 0;
        try {
            received = net::ReceiveSome(socket, buffer, sizeof buffer);
        } catch (const net::SocketError&) {
            break;
        }
        if (received == 0) break;
        body.append(buffer, received);
        if (body.size() > limits.maxBody) throw RequestRejected(413, "Request Entity Too Large");
    }
    // Bytes beyond the announced length belong to no request.
    if (length >= 0 && body.size() > static_cast<unsigned long long>(length)) body.resize(length);
}

void HTTPConnectionThread::AdoptPathForm(HTTPMessage& request) const {
    const std::string host = LowerAscii(request.GetHost());
    if ((host != "127.0.0.1" && host != "localhost") || request.GetPort() != ownPort_) return;
    const std::string& path = request.GetPath();
    const std::size_t segmentEnd = std::min(path.find('/', 1), path.size());
    if (path.size() < 2 || path.substr(1, segmentEnd - 1).find('|') == std::string::npos) return;
    // "/English_toJapanese|prxy|kOptions.gif" has no path of its own: "/".
    request.SetRequestURI(path.substr(1) + (segmentEnd == path.size() ? "/" : ""));
    const std::string target = request.TargetHost();
    request.SetHeader("host", target + (request.GetPort() != 80 ? ":" + std::to_string(request.GetPort()) : ""));
}

std::shared_ptr<BodyReader> HTTPConnectionThread::OpenReader(const HTTPMessage& request, const std::string& body,
                                                             bool useRecentPages) {
    FetchContext context;
    context.settings = settings_;
#if MV_WEBPROXY_MULTILINGUAL
    ReadOuterProxyRoute(context.settings);
#else
    context.settings.ReadRoute();
#endif
    context.ownPort = ownPort_;
    auto reader = std::make_shared<BodyReader>(request, body, useRecentPages, context);
    // A stop wakes a reader waiting for a stalled server.
    connection_.SetStopHook([reader] { reader->Cancel(); });
    return reader;
}

void HTTPConnectionThread::DispatchRequest(HTTPMessage& request, const std::string& body) {
    // "ShowOptionsDlg|" segments are taken off one after another; the panel
    // opens once at most, and only for the token of the toolbar's link.
    bool panelOpened = false;
    int code = 0;
    for (;;) {
#if !MV_WEBPROXY_MULTILINGUAL
        if (ReadNetscape6UseProxy() && RedirectBrowserTranslateCommand(request, body)) return;
#endif
#if MV_WEBPROXY_MULTILINGUAL
        // Behind a frame marker the selector goes and the marker stays, so
        // the command after it still counts.
        if (ParseEngineSelector(request.GetHost(), engineConfiguration_)) {
            request.ReplaceHost(HostWithoutEngineSelector(request.GetHost()));
        }
#else
        if (ParseEnginePairPrefix(request.GetHost(), enginePairName_, enginePairNumber_)) {
            request.RemoveCommandPrefix();
        }
#endif
        code = CommandCodeOf(request.GetHost());
        if (code != kCommandShowOptionsDlg) break;
        request.RemoveCommandPrefix();
        const std::string token = OptionsToken() + "|";
        if (request.GetHost().compare(0, token.size(), token) == 0) {
            request.RemoveCommandPrefix();
            if (!panelOpened) OpenOptionsControlPanel();
            panelOpened = true;
        }
    }
    switch (code) {
        case kCommandTranslatePage:
        case kCommandTranslatePageInterlinear:
        case kCommandTranslatePageHAndA: {
            const std::shared_ptr<BodyReader> reader = OpenReader(request, body, true);
            HTTPMessage head;
            head.ReadFromBody(*reader);
#if MV_WEBPROXY_MULTILINGUAL
            if (ShouldTranslate(request, head)) {
#else
            if (IsTranslatable(request, head)) {
#endif
                reader->KeepInRecentPages(false);
                if (code == kCommandTranslatePageHAndA) {
                    TranslatePageHeadersAndAnchors(*reader, request, head);
                } else {
                    TranslatePage(*reader, request, head, code == kCommandTranslatePageInterlinear);
                }
                return;
            }
            reader->KeepInRecentPages(false);
            PassThrough(*reader, request, head);
            return;
        }
        case kCommandUnTranslated: {
            const std::shared_ptr<BodyReader> reader = OpenReader(request, body, false);
            HTTPMessage head;
            head.ReadFromBody(*reader);
            SendUntranslatedPage(*reader, request, head);
            return;
        }
        default:
            break;
    }
    const std::string& host = request.GetHost();
    if (host.compare(0, 5, "prxy|") == 0) {
        Send(ResourceImageResponse(request.TargetHost()));
        return;
    }
    if (host.compare(0, 6, "mvcmd|") == 0) {
        SendToolbarPage(request);
        return;
    }
    if (host == "localhost" || host == "127.0.0.1") {
        const std::string& path = request.GetPath();
        if (path.compare(0, 15, "/AddSideBar.htm") == 0) {
            Send(StartPageResponse());
            return;
        }
        if (path.compare(0, 8, "/SideBar") == 0) {
            Send(SideBarPageResponse(path));
            return;
        }
    }
    const std::shared_ptr<BodyReader> reader = OpenReader(request, body, false);
    SendPage(*reader, request);
}

bool HTTPConnectionThread::RedirectBrowserTranslateCommand(const HTTPMessage& request, const std::string&) {
    const std::optional<std::string> location =
        BrowserTranslateCommandLocation(request, TranslationServiceHost(), ProxyBase());
    if (!location) return false;
    BufferedWriteSocketWrapper writer(connection_.Socket());
    writer.Write("HTTP/1.0 302 Moved Temporarily\r\n");
    writer.WriteHeader("location", *location);
    writer.Write("\r\n\r\n");
    answerStarted_ = true;
    writer.Flush();
    return true;
}

void HTTPConnectionThread::SendToolbarPage(const HTTPMessage& request) {
    const bool netscape6 = request.GetHeader("user-agent").find("Netscape6") != std::string::npos;
    ToolbarAddresses addresses{ProxyBase(), MakerHost(), OptionsToken()};
    const std::string page = BuildToolbarPage(netscape6, request.TargetHostPortPath(), request.CommandPrefix(),
                                              ErrorPageLanguage(), addresses);
    BufferedWriteSocketWrapper writer(connection_.Socket());
    writer.Write("HTTP/1.0 200 OK\r\n");
    writer.WriteHeader("content-length", std::to_string(page.size()));
    writer.WriteHeader("content-type", "text/html");
    writer.Write("\r\n");
    writer.Write(page);
    answerStarted_ = true;
    writer.Flush();
}

std::string HTTPConnectionThread::ProxyBase() const { return "http://127.0.0.1:" + std::to_string(ownPort_) + "/"; }

std::u16string HTTPConnectionThread::ProxyAddress() const {
    return u"127.0.0.1:" + ToWide(std::to_string(ownPort_), CP_UTF8) + u"/";
}

void HTTPConnectionThread::SendPage(BodyReader& reader, const HTTPMessage& request) {
    HTTPMessage head;
    head.ReadFromBody(reader);
    pageIsHTML_ = head.GetHeader("Content-Type") == "text/html";
    std::string prefix;
#if MV_WEBPROXY_MULTILINGUAL
    // The stored mode, or (with "LAST") the mode of the page translated last.
    if (pageIsHTML_ && InitialTranslationCommand(prefix)) {
#else
    if (pageIsHTML_ && InitialPageTranslationPrefix(ReadInitialPageTranslation(), prefix)) {
#endif
        RedirectToInitialTranslation(reader, request, head, prefix);
    } else {
        SendUntranslatedPage(reader, request, head);
    }
}

void HTTPConnectionThread::RedirectToInitialTranslation(BodyReader& reader, const HTTPMessage& request,
                                                        const HTTPMessage& head, const std::string& prefix) {
    reader.KeepInRecentPages(head.GetRequestURI() == "200");
    BufferedWriteSocketWrapper writer(connection_.Socket());
    writer.Write("HTTP/1.0 302 Moved Temporarily\r\n");
    const std::string port = request.GetPort() != 80 ? ":" + std::to_string(request.GetPort()) : std::string();
    writer.WriteHeader("location", "http://127.0.0.1:" + std::to_string(ownPort_) + "/" + prefix + request.GetHost() +
                                       port + request.GetPath());
    writer.Write("\r\n\r\n");
    answerStarted_ = true;
    writer.Flush();
}

void HTTPConnectionThread::SendUntranslatedPage(BodyReader& reader, const HTTPMessage& request,
                                                const HTTPMessage& head) {
#if MV_WEBPROXY_MULTILINGUAL
    if (head.GetHeader("Content-Type") == "text/html") SetLastPageMode(kModeUntranslated);
#endif
    reader.KeepInRecentPages(head.GetRequestURI() == "200" && pageIsHTML_);
#if MV_WEBPROXY_MULTILINGUAL
    // Other browsers get the command window on every page they could have translated.
    if (ShouldTranslate(request, head) && request.GetHeader("user-agent").find("MSIE") == std::string::npos) {
        PassThroughWithCommandWindow(reader, request, head);
        return;
    }
#endif
    PassThrough(reader, request, head);
}

#if MV_WEBPROXY_MULTILINGUAL
void HTTPConnectionThread::PassThroughWithCommandWindow(BodyReader& reader, const HTTPMessage& request,
                                                        const HTTPMessage& head) {
    StartOfBodyTexts texts = StartOfBodyTextsFor(request, ProxyAddress(), browserAddress_);
    texts.frameMarker.clear();  // an untranslated page has no command to carry into its frames
    BodyReaderSource body(reader);
    // The bytes held for a length are those a plain relay would hold anyway.
    auto writer = std::make_unique<LengthFirstWriter>(connection_.Socket(),
                                                      MakeTranslatedResponseHead(head, kOutputCodePage), kPassThroughPiece);
    answerStarted_ = true;
    SendThroughChain<page::HTMLPassThroughChain>(body, head.GetHeader("Content-Type"), head.GetHeader("Content-Length"),
                                                 std::move(writer), kOutputCodePage, texts);
}
#endif

void HTTPConnectionThread::PassThrough(BodyReader& reader, const HTTPMessage&, const HTTPMessage& head) {
    {
        BufferedWriteSocketWrapper writer(connection_.Socket());
        writer.Write(head.FirstLine());
        writer.Write("\r\n");
        head.WriteHeaders(writer);
        writer.Write("\r\n");
        answerStarted_ = true;
        writer.Flush();
    }
    const std::string lengthText = head.GetHeader("Content-Length");
    const long long length = lengthText.empty() ? -1 : LeadingNumber(lengthText);
    if (length == 0) return;
    std::string piece(kPassThroughPiece, '\0');
    unsigned long long total = 0;
    for (;;) {
        const std::size_t count = reader.Read(piece.data(), piece.size());
        if (count == 0) break;
        net::SendAll(connection_.Socket(), piece.data(), count);
        total += count;
        if (length > 0 && total >= static_cast<unsigned long long>(length)) break;
    }
}

void HTTPConnectionThread::TranslatePageHeadersAndAnchors(BodyReader& reader, const HTTPMessage& request,
                                                          const HTTPMessage& head) {
    ApartmentOfThisThread apartment;
    pageTranslated_ = true;
    ComPtr<IDispatch> engine = PageEngine();
    SetCurrentPageTranslationMode('H');
#if MV_WEBPROXY_MULTILINGUAL
    SetLastPageMode(kModeHeadersAndAnchors);
#endif
    const int socket = connection_.Socket();
    {
        BufferedWriteSocketWrapper writer(socket);
        writer.Write(MakeTranslatedResponseHead(head, kOutputCodePage));
        answerStarted_ = true;
    }
    EngineInlineTranslator translator(engine.Get());
    BodyReaderSource body(reader);
    SendThroughChain<page::HTMLHandAChain>(body, head.GetHeader("Content-Type"), head.GetHeader("Content-Length"),
                                           PageChainWriter(socket), kOutputCodePage,
                                           StartOfBodyTextsFor(request, ProxyAddress(), browserAddress_), &translator);
    // The rest of the page went out untranslated: the reader is told why.
    if (translator.EngineGone()) net::SendAll(socket, EngineStoppedHeadingsNote());
    // The connection's owner closes the socket.
}

void HTTPConnectionThread::TranslatePage(BodyReader& reader, const HTTPMessage& request, const HTTPMessage& head,
                                         bool interlinear) {
    ApartmentOfThisThread apartment;
    pageTranslated_ = true;
    ComPtr<IDispatch> engine = PageEngine();
    SetCurrentPageTranslationMode(interlinear ? 'B' : 'J');
#if MV_WEBPROXY_MULTILINGUAL
    SetLastPageMode(interlinear ? kModeInterlinear : kModeTranslated);
#endif
    const int socket = connection_.Socket();
    {
        BufferedWriteSocketWrapper writer(socket);
        writer.Write(MakeTranslatedResponseHead(head, kOutputCodePage));
        answerStarted_ = true;
    }
    BodyReaderSource body(reader);
    PageRunOptions options;
    options.interlinear = interlinear;
    const std::u16string proxyAddress = ProxyAddress();
    options.setUpChain = [&](PageChain& chain) { SetUpPageChain(chain, request, proxyAddress, browserAddress_); };
    options.engineSilenceMilliseconds = settings_.engineSilenceTimeoutMs;
    options.started = [this](IDispatch* run) {
        bool stop = false;
        {
            std::lock_guard<std::mutex> hold(runLock_);
            backgroundTranslation_ = run;
            stop = stopRequested_;
        }
        if (stop) StopTranslation();
    };
    TranslatePageToSocket(engine.Get(), body, head.GetHeader("Content-Type"), socket, this, options);
    // The connection's owner closes the socket.
}

ComPtr<IDispatch> HTTPConnectionThread::PageEngine() const {
#if MV_WEBPROXY_MULTILINGUAL
    return CreateEngineThroughLocator(engineConfiguration_);
#else
    ComPtr<ITranslationEngine3> engine = CreateHTMLTranslationEngine(enginePairName_, enginePairNumber_);
    return ComPtr<IDispatch>(engine.Get());
#endif
}

void HTTPConnectionThread::StopTranslation() {
    ComPtr<IDispatch> background;
    {
        std::lock_guard<std::mutex> hold(runLock_);
        stopRequested_ = true;
        background = backgroundTranslation_;
    }
    if (!background) return;  // the run stops as soon as the engine hands it out
    if (ComPtr<IBackgroundTranslation2> run = background.As<IBackgroundTranslation2>()) {
        run->Terminate();
    } else if (ComPtr<IBackgroundTranslation> older = background.As<IBackgroundTranslation>()) {
        older->Terminate();
    }
}

void HTTPConnectionThread::Send(const std::string& bytes) {
    answerStarted_ = true;
    net::SendAll(connection_.Socket(), bytes);
}

}  // namespace mv::webproxy
