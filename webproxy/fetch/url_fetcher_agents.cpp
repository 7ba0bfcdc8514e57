/*
 * Downloads a URL on a worker thread into a shared buffer from which several readers copy at their
 * own pace. Start queues Fetch, Perform checks the route and runs curl, and curl's callbacks add
 * head lines and body bytes through Append. ReadAt waits on the same condition variable that
 * Append signals, and its position marks decide what TrimLocked may drop and when Append holds the
 * download back. The agent's lock guards this shared state and must be released before any call
 * into the recent-page table, which locks itself first and then the agent.
 */
#include "webproxy/fetch/url_fetcher_agents.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/net/worker_pool.h"
#include "platform/win32/codepage.h"
#include "webproxy/fetch/host_list.h"
#include "webproxy/fetch/recent_pages.h"
#include "webproxy/http/buffered_write_socket.h"
#include "webproxy/http/narrow_text.h"

namespace mv::webproxy::SimpleURLFetcher {

namespace {

// Headers that belong to one hop and never go upstream.
bool IsHopHeader(const std::string& lowerName) {
    // Accept-Encoding is dropped as well, so the server is not invited to compress: the body is
    // passed on undecoded.
    return lowerName == "proxy-connection" || lowerName == "connection" || lowerName == "keep-alive" ||
           lowerName == "accept-encoding";
}

// The first IPv4 address of a dotted address or host name.
std::optional<in_addr> ResolveIPv4(const std::string& host) {
    in_addr address{};
    if (host.empty()) return std::nullopt;
    if (inet_pton(AF_INET, host.c_str(), &address) == 1) return address;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
    // The AF_INET hint makes this cast valid. The address is copied out before the list that holds
    // it is freed.
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return address;
}

// A response head longer than this is no page's: the server gets a 502.
constexpr std::size_t kMaxResponseHead = 256 * 1024;

// The failure a curl result stands for when no usable head arrived.
ConnectFailure FailureOf(CURLcode result) {
    // Results not listed, such as an empty reply from the server, count as a bad response.
    switch (result) {
        case CURLE_COULDNT_CONNECT: return ConnectFailure::kRefused;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return ConnectFailure::kUnknownHost;
        case CURLE_OPERATION_TIMEDOUT: return ConnectFailure::kTimedOut;
        default: return ConnectFailure::kBadResponse;
    }
}

// A Transfer-Encoding line without its "chunked" coding (curl takes the
// chunks apart, so the body handed on has none); empty when nothing is left.
std::string WithoutChunkedCoding(std::string_view line) {
    // The caller has already matched "transfer-encoding:", so a colon is present. A value of
    // "gzip, chunked" comes out as "gzip", and "chunked" alone gives an empty string, which tells
    // the caller to drop the line.
    const std::size_t colon = line.find(':');
    std::string codings;
    std::string_view rest = line.substr(colon + 1);
    while (!rest.empty()) {
        const std::size_t comma = std::min(rest.find(','), rest.size());
        std::string coding = TrimTrailingSpaceNarrow(TrimLeadingSpaceNarrow(rest.substr(0, comma)));
        rest.remove_prefix(std::min(comma + 1, rest.size()));
        if (coding.empty() || LowerAscii(coding) == "chunked") continue;
        codings += (codings.empty() ? "" : ", ") + coding;
    }
    if (codings.empty()) return {};
    return std::string(line.substr(0, colon)) + ": " + codings + "\r\n";
}

// The address is in network byte order; after ntohl the first of the four numbers is the top byte,
// so the whole 127 block counts as loopback, not just one address.
bool IsLoopback(in_addr address) { return (ntohl(address.s_addr) >> 24) == 127; }

std::string Dotted(in_addr address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// The static local lets one thread run curl's global set-up while other fetch threads arriving
// here wait for it.
void InitializeCurlOnce() {
    static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    static_cast<void>(initialized);
}

// Owns the easy handle and both lists for one transfer. Curl keeps pointers to the lists instead
// of copying them, so they must live until the transfer is over and are freed after the handle.
struct CurlHandle {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    curl_slist* resolve = nullptr;
    ~CurlHandle() {
        if (curl) curl_easy_cleanup(curl);
        curl_slist_free_all(headers);
        curl_slist_free_all(resolve);
    }
    void AddHeader(const std::string& line) {
        // A failed append returns null and leaves the old list as it was, so headers is replaced
        // only on success and the list is not lost.
        if (curl_slist* next = curl_slist_append(headers, line.c_str())) headers = next;
    }
};

}  // namespace

// ---------------------------------------------------------------- stored responses

std::size_t StoredResponseAgent::ReadAt(int, std::uint64_t position, char* buffer, std::size_t n) {
    // This check also keeps the subtraction below from wrapping round when position lies past the
    // end.
    if (position >= response_->size()) return 0;
    const std::size_t count = std::min<std::uint64_t>(n, response_->size() - position);
    std::memcpy(buffer, response_->data() + position, count);
    return count;
}

std::int64_t StoredResponseAgent::Available(std::uint64_t position) {
    return static_cast<std::int64_t>(response_->size()) - static_cast<std::int64_t>(position);
}

// The head has no Content-Length, so the page's end is simply the end of the stored string.
std::shared_ptr<URLFetcherProxyAgent_> MakePageCacheURLFetcherProxyAgent(std::u16string_view pageText) {
    auto response = std::make_shared<std::string>("HTTP/1.1 200 OK\r\nContent-type: text/html;charset=utf-8\r\n\r\n");
    *response += ToNarrow(pageText, CP_UTF8);
    return std::make_shared<StoredResponseAgent>(std::move(response));
}

// ---------------------------------------------------------------- downloads

SimpleURLFetcherProxyAgent::SimpleURLFetcherProxyAgent(const HTTPMessage& request, const std::string& body,
                                                       const FetchContext& context)
    : url_(request.TargetURL()), request_(request), body_(body), context_(context) {}

SimpleURLFetcherProxyAgent::~SimpleURLFetcherProxyAgent() = default;

// The request, body and context are copied into the agent, because the download can outlast the
// caller's objects.
std::shared_ptr<SimpleURLFetcherProxyAgent> SimpleURLFetcherProxyAgent::Start(const HTTPMessage& request,
                                                                             const std::string& body,
                                                                             const FetchContext& context) {
    // The constructor is private, which rules out make_shared. The agent must be owned by a
    // shared_ptr before Fetch runs, since Fetch calls shared_from_this.
    std::shared_ptr<SimpleURLFetcherProxyAgent> agent(new SimpleURLFetcherProxyAgent(request, body, context));
    // The thread holds the agent for its whole run.
    net::WorkerPool::Shared().Run([agent] { agent->Fetch(); });
    return agent;
}

void SimpleURLFetcherProxyAgent::Fetch() {
    bool complete = false;
    try {
        // A transfer that curl calls successful still does not count as complete if an exception
        // was stored or nobody wants the page any more.
        complete = Perform();
        std::lock_guard lock(mutex_);
        complete = complete && !exception_ && !Abandoned();
    } catch (...) {
        // Any failure ends the download; readers see what arrived.
    }
    // Called without mutex_, because the table takes its own lock and then this agent's. done_ is
    // set only afterwards, so readers waiting at the end of the data are released once the table
    // has been settled.
    RecentPageTable::Instance().DownloadEnded(shared_from_this(), complete);
    std::lock_guard lock(mutex_);
    FinishLocked();
}

void SimpleURLFetcherProxyAgent::FinishLocked() {
    done_ = true;
    changed_.notify_all();
}

// Waiting readers are woken to find the exception; ReadAt tests it before looking for bytes.
void SimpleURLFetcherProxyAgent::StoreException(std::optional<FailedToConnectException> exception) {
    std::lock_guard lock(mutex_);
    exception_ = std::move(exception);
    changed_.notify_all();
}

bool SimpleURLFetcherProxyAgent::Perform() {
    InitializeCurlOnce();
    CurlHandle handle;
    if (!handle.curl) return false;
    CURL* curl = handle.curl;
    const ServerSettings& settings = context_.settings;
    const std::string host = request_.TargetHost();
    const int port = request_.GetPort();
    if (host.empty() || port <= 0 || port > 65535) {
        StoreException(FailedToConnectException(host, ConnectFailure::kUnknownHost));
        return false;
    }

    // The route, decided and checked before anything connects.
    const bool outer = settings.goThroughOuterProxy && !HostMatchesList(settings.outerProxyExclude, host);
    if (outer) {
        // The outer proxy is looked up here and handed to curl as a numeric address, so the
        // address tested for a loop is the one used.
        const std::optional<in_addr> proxy = ResolveIPv4(settings.outerProxyName);
        const int proxyPort = static_cast<int>(settings.outerProxyPort & 0xFFFF);
        // A loopback address with either of this proxy's own ports would send the request back
        // here, and each pass would start another fetch.
        const bool isThisProxy =
            proxy && IsLoopback(*proxy) &&
            (proxyPort == static_cast<int>(settings.proxyBasedTranslationPort & 0xFFFF) || proxyPort == context_.ownPort);
        if (!proxy || isThisProxy) {
            StoreException(FailedToConnectException(
                settings.outerProxyName, proxy ? ConnectFailure::kTimedOut : ConnectFailure::kUnknownHost));
            return false;
        }
        // A target that is this proxy would come straight back.
        in_addr literal{};
        const bool loopbackTarget = LowerAscii(host) == "localhost" ||
                                    (inet_pton(AF_INET, host.c_str(), &literal) == 1 && IsLoopback(literal));
        if (loopbackTarget && port == context_.ownPort) {
            StoreException(FailedToConnectException(host));
            return false;
        }
        const std::string proxyURL = "http://" + Dotted(*proxy) + ":" + std::to_string(proxyPort);
        curl_easy_setopt(curl, CURLOPT_PROXY, proxyURL.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        // Without a tunnel the outer proxy gets an ordinary request with the full URL, not a
        // CONNECT.
        curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 0L);
    } else {
        const std::optional<in_addr> address = ResolveIPv4(host);
        // The same loop test for a direct fetch. It works on the resolved address, so a host name
        // that leads to loopback is caught too.
        if (!address || (IsLoopback(*address) && port == context_.ownPort)) {
            StoreException(FailedToConnectException(host, address ? ConnectFailure::kTimedOut : ConnectFailure::kUnknownHost));
            return false;
        }
        // The address looked up here is the one connected to.
        handle.resolve = curl_slist_append(nullptr, (host + ":" + std::to_string(port) + ":" + Dotted(*address)).c_str());
        curl_easy_setopt(curl, CURLOPT_RESOLVE, handle.resolve);
        // No proxy from the environment.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    }

    const std::string url =
        "http://" + host + (port != 80 ? ":" + std::to_string(port) : std::string()) + request_.GetPath();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    // Otherwise curl would resolve "/../" and "/./" in the path, and the server would see a
    // different path from the one requested.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    // Chunks are taken apart here: a page is translated, shown or relayed
    // without its chunk-size lines.
    curl_easy_setopt(curl, CURLOPT_HTTP_TRANSFER_DECODING, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    // Transfers run on worker threads, where curl's use of signals for timeouts could disturb the
    // rest of the process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Curl counts whole seconds here, and 0 would switch the stall check off. A setting of 2500 ms
    // becomes 2 seconds, and 400 ms is raised from 0 to 1.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1u, settings.stallTimeoutMs / 1000)));

    // The method and body.
    std::string method = request_.GetMethod();
    MakeUpperNarrow(method);
    const bool sendsBody = !body_.empty() || method == "POST";
    if (method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (sendsBody) {
        // The explicit size lets the body contain zero bytes. Curl does not copy the data, so
        // body_ must stay unchanged during the transfer.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body_.data());
    }
    if (method != "GET" && method != "HEAD" && method != "POST" && !method.empty()) {
        // The upper-case copy is only for comparing; an unusual method goes out in the browser's
        // own spelling.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request_.GetMethod().c_str());
    } else if (method == "GET" && sendsBody) {
        // Setting POSTFIELDS turned the request into a POST, so a GET with a body needs its method
        // name put back.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");
    }

    // The browser's headers in list order, then "Connection: close". Empty
    // entries keep curl from adding headers of its own after them.
    bool hasAccept = false, hasContentType = false;
    for (const auto& [name, value] : request_.Headers()) {
        const std::string lower = LowerAscii(name);
        if (IsHopHeader(lower)) continue;
        // The length is written again below from the body actually held, so passing this one on
        // would send the header twice.
        if (lower == "content-length" && sendsBody) continue;
        hasAccept |= lower == "accept";
        hasContentType |= lower == "content-type";
        handle.AddHeader(CapitalizeHeaderName(name) + ": " + (lower == "host" ? AfterLastBar(value) : value));
    }
    if (sendsBody) handle.AddHeader("Content-Length: " + std::to_string(body_.size()));
    if (!hasAccept) handle.AddHeader("Accept:");
    if (!hasContentType) handle.AddHeader("Content-Type:");
    handle.AddHeader("Expect:");
    handle.AddHeader("Proxy-Connection:");
    handle.AddHeader("Connection: close");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handle.headers);

    // The response, raw: head lines and body bytes in arrival order.
    using Callback = size_t (*)(char*, size_t, size_t, void*);
    // The variable's type turns the lambda into a plain function pointer. curl_easy_setopt takes
    // variable arguments and would not convert the lambda itself.
    const Callback append = [](char* bytes, size_t size, size_t count, void* self) -> size_t {
        return static_cast<SimpleURLFetcherProxyAgent*>(self)->Append(bytes, size * count);
    };
    const Callback appendHeadLine = [](char* bytes, size_t size, size_t count, void* self) -> size_t {
        return static_cast<SimpleURLFetcherProxyAgent*>(self)->AppendHeadLine(bytes, size * count);
    };
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, appendHeadLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    using Progress = int (*)(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    // Append notices an abandoned download only when bytes arrive; curl also calls this while the
    // server is silent, and a nonzero result ends the transfer.
    const Progress progress = [](void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
        auto* agent = static_cast<SimpleURLFetcherProxyAgent*>(self);
        std::lock_guard lock(agent->mutex_);
        return agent->Abandoned() ? 1 : 0;
    };
    // Curl calls the progress function only when NOPROGRESS is off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);

    const CURLcode result = curl_easy_perform(curl);
    // Locked only after the transfer, because the callbacks that run inside it take mutex_
    // themselves.
    std::lock_guard lock(mutex_);
    // An exception from an oversized head is left in place, and an abandoned download is no
    // failure of the server. If the transfer breaks after a whole head, no exception is stored:
    // readers get the bytes that came, then the end, and the false result keeps the page from
    // being stored.
    if (!headComplete_ && !exception_ && !Abandoned()) {
        // No whole head came back (curl takes a head cut short by the
        // server's close for a whole one): the page could not be had.
        exception_ = FailedToConnectException(host, result == CURLE_OK ? ConnectFailure::kBadResponse : FailureOf(result));
    }
    return result == CURLE_OK;
}

std::size_t SimpleURLFetcherProxyAgent::AppendHeadLine(const char* bytes, std::size_t count) {
    std::string_view line(bytes, count);
    {
        std::lock_guard lock(mutex_);
        // Zero bytes so far means this is the status line. In "HTTP/1.1 100 Continue" the
        // character after the first space is "1", so the head is interim and a further one
        // follows.
        if (headBytes_ == 0) interimHead_ = line.size() > 9 && line.compare(0, 5, "HTTP/") == 0 &&
                                            line.substr(line.find(' ') + 1, 1) == "1";
        headBytes_ += count;
        if (headBytes_ > kMaxResponseHead) {
            exception_ = FailedToConnectException(request_.TargetHost(), ConnectFailure::kBadResponse);
            changed_.notify_all();
            return 0;  // ends the download
        }
        if (line == "\r\n" || line == "\n") {
            // The size limit applies to each head separately, and the zero marks the next line as
            // a status line. An interim head leaves headComplete_ false, so a connection that ends
            // after it is still reported as a failure.
            headBytes_ = 0;
            headComplete_ = !interimHead_;
        }
    }
    std::string edited;
    if (line.size() > 18 && LowerAscii(line.substr(0, 18)) == "transfer-encoding:") {
        edited = WithoutChunkedCoding(line);
        // The whole line is reported as taken although nothing is stored; any other count would
        // make curl stop.
        if (edited.empty()) return count;
        line = edited;
    }
    // The edited line is shorter than what curl delivered, so success is judged by its own length
    // but reported with the original count.
    return Append(line.data(), line.size()) == line.size() ? count : 0;
}

std::size_t SimpleURLFetcherProxyAgent::Append(const char* bytes, std::size_t count) {
    std::unique_lock lock(mutex_);
    if (Abandoned()) return 0;
    buffer_.append(bytes, count);
    bool detach = false;
    if (keepWhole_ && buffer_.size() > context_.settings.maxKeptPage) {
        // Too large to keep: it streams from now on.
        keepWhole_ = false;
        // Only noted here: Detach takes the table's lock and then calls SetAttached, which needs
        // mutex_, so it has to wait until the lock is released below.
        detach = attached_;
        TrimLocked();
    }
    changed_.notify_all();
    if (!keepWhole_) {
        // Holding the callback here stops curl from receiving, which slows the server down to the
        // slowest reader. With 1500 bytes received in all and the oldest mark at 1200, 300 bytes
        // count as unread. The inner min gives 0 instead of a wrapped number when a mark lies past
        // the end.
        changed_.wait(lock, [this] {
            if (Abandoned() || readers_.empty()) return true;
            std::uint64_t oldest = UINT64_MAX;
            for (const auto& [reader, mark] : readers_) oldest = std::min(oldest, mark);
            return base_ + buffer_.size() - std::min(oldest, base_ + buffer_.size()) <= context_.settings.streamWindow;
        });
    }
    // Asked again because the wait released the lock, and the last reader may have left meanwhile.
    const bool abandoned = Abandoned();
    lock.unlock();
    if (detach) RecentPageTable::Instance().Detach(shared_from_this());
    return abandoned ? 0 : count;
}

// everHadReader_ protects a new download, which has no reader until the caller of Start registers
// one.
bool SimpleURLFetcherProxyAgent::Abandoned() const { return everHadReader_ && readers_.empty() && !attached_; }

// Expects mutex_ to be held. With no readers, oldest stays at the end of the data and the whole
// buffer goes.
void SimpleURLFetcherProxyAgent::TrimLocked() {
    if (keepWhole_ || buffer_.empty()) return;
    std::uint64_t oldest = base_ + buffer_.size();
    for (const auto& [reader, mark] : readers_) oldest = std::min(oldest, mark);
    if (oldest <= base_) return;
    const std::size_t drop = static_cast<std::size_t>(oldest - base_);
    // Dropped in large steps, so that moving the rest stays cheap.
    if (drop < buffer_.size() && drop < 64 * 1024 && drop * 2 < buffer_.size()) return;
    buffer_.erase(0, drop);
    base_ = oldest;
}

int SimpleURLFetcherProxyAgent::AddReader() {
    std::lock_guard lock(mutex_);
    const int reader = nextReader_++;
    // Starting at base_ protects everything still held until the reader's first ReadAt moves its
    // mark.
    readers_[reader] = base_;
    everHadReader_ = true;
    return reader;
}

void SimpleURLFetcherProxyAgent::RemoveReader(int reader) {
    std::lock_guard lock(mutex_);
    readers_.erase(reader);
    cancelled_.erase(reader);
    TrimLocked();
    // Wakes an Append held back by this reader, so that it measures the window again or finds the
    // download abandoned.
    changed_.notify_all();
}

void SimpleURLFetcherProxyAgent::CancelReader(int reader) {
    std::lock_guard lock(mutex_);
    // The flag stays set until RemoveReader, so later reads by this reader throw as well.
    cancelled_[reader] = true;
    changed_.notify_all();
}

std::size_t SimpleURLFetcherProxyAgent::ReadAt(int reader, std::uint64_t position, char* buffer, std::size_t n) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (cancelled_[reader]) throw ReadCancelled();
        if (exception_) throw FailedToConnectException(*exception_);
        // The mark is the start of this read, not its end: the bytes handed out now stay in the
        // buffer until the reader asks for a later position.
        readers_[reader] = position;
        TrimLocked();
        const std::uint64_t end = base_ + buffer_.size();
        // Bytes already dropped cannot be read again.
        if (position < base_) return 0;
        if (position < end) {
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(n, end - position));
            std::memcpy(buffer, buffer_.data() + (position - base_), count);
            changed_.notify_all();
            return count;
        }
        // Tested after the buffer, so a finished download still hands out its remaining bytes
        // before reporting the end.
        if (done_) return 0;
        // Any change to the agent wakes this wait, so the loop checks every condition afresh.
        changed_.wait(lock);
    }
}

std::int64_t SimpleURLFetcherProxyAgent::Available(std::uint64_t position) {
    std::lock_guard lock(mutex_);
    if (exception_) throw FailedToConnectException(*exception_);
    // With base_ at 1000 and 500 bytes held, position 1200 gives 300 and position 1600 gives -100.
    // The casts come before the subtraction so that the result can be negative.
    return static_cast<std::int64_t>(base_ + buffer_.size()) - static_cast<std::int64_t>(position);
}

void SimpleURLFetcherProxyAgent::KeepInRecentPages(bool keep) {
    if (keep) {
        {
            std::lock_guard lock(mutex_);
            decided_ = true;
            // Already too large, or cut short: it cannot be kept.
            if (!keepWhole_ || exception_) return;
        }
        // The inner block has released mutex_ by now; Keep ends up in SetAttached, which locks it
        // again and would otherwise block for good.
        RecentPageTable::Instance().Keep(shared_from_this());
        return;
    }
    std::lock_guard lock(mutex_);
    decided_ = true;
    // An attached page stays whole even if one request declines it, because the table still offers
    // it to others.
    if (!attached_) {
        keepWhole_ = false;
        TrimLocked();
        changed_.notify_all();
    }
}

void SimpleURLFetcherProxyAgent::SetAttached(bool attached) {
    std::lock_guard lock(mutex_);
    attached_ = attached;
    // Before the decision the bytes are held even without an entry, since the page may still be
    // kept.
    if (!attached && decided_) {
        keepWhole_ = false;
        TrimLocked();
    }
    changed_.notify_all();
}

std::shared_ptr<const std::string> SimpleURLFetcherProxyAgent::CompleteResponse() {
    std::lock_guard lock(mutex_);
    // done_ is still false when the table calls this, so completeness is the caller's to know;
    // this checks only that no byte has been dropped.
    if (base_ != 0 || !keepWhole_) return nullptr;
    // A copy, because readers may still be taking bytes from buffer_.
    return std::make_shared<const std::string>(buffer_);
}

}  // namespace mv::webproxy::SimpleURLFetcher
