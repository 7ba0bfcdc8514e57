#pragma once
// Fetch agents: where a BodyReader's bytes come from. A SimpleURLFetcherProxyAgent
// downloads one URL on a thread of its own through libcurl, set to keep the
// proxy's wire (HTTP/1.0, the browser's headers minus the hop headers, Host
// cut to the target host, "Connection: close" last, the body forwarded) and
// to hand back the response raw: status line, header lines and body bytes as
// the server sent them, nothing decoded. Readers copy out of the agent while
// the download runs, and every waiting reader wakes after each piece.
//
// Memory: until the request road decides whether the page is kept, the
// agent holds the whole response up to a cap; a page that is not kept (or
// outgrows the cap) streams: the agent drops what every reader has taken and
// stops receiving while its readers hold a window of unread bytes. An agent
// that no reader and no kept-page entry wants any more ends its download.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "webproxy/fetch/fetch_exceptions.h"
#include "webproxy/http/http_message.h"
#include "webproxy/prefs/proxy_pref_files.h"

namespace mv::webproxy {

// What a fetch needs beyond the request: the settings read for the request
// and the port this proxy listens on (-1 when unknown).
struct FetchContext {
    ServerSettings settings;
    int ownPort = -1;
};

namespace SimpleURLFetcher {

class URLFetcherProxyAgent_ {
public:
    virtual ~URLFetcherProxyAgent_() = default;

    // Readers register so that the bytes they have not taken stay.
    virtual int AddReader() = 0;
    virtual void RemoveReader(int reader) = 0;
    // Makes the reader's waiting or next ReadAt throw ReadCancelled.
    virtual void CancelReader(int reader) = 0;
    // Up to n bytes from position; 0 at the end. Waits for bytes that have
    // not arrived; throws the stored fetch exception.
    virtual std::size_t ReadAt(int reader, std::uint64_t position, char* buffer, std::size_t n) = 0;
    // Bytes held beyond position (negative when position lies beyond them).
    virtual std::int64_t Available(std::uint64_t position) = 0;
    // The road's decision: keep the page (in the recent-page table) or let it stream.
    virtual void KeepInRecentPages(bool keep) = 0;
};

// A complete response held in memory (a page-cache page, or a page kept in
// the recent-page table).
class StoredResponseAgent final : public URLFetcherProxyAgent_ {
public:
    explicit StoredResponseAgent(std::shared_ptr<const std::string> response) : response_(std::move(response)) {}
    int AddReader() override { return 0; }
    void RemoveReader(int) override {}
    void CancelReader(int) override {}
    std::size_t ReadAt(int, std::uint64_t position, char* buffer, std::size_t n) override;
    std::int64_t Available(std::uint64_t position) override;
    void KeepInRecentPages(bool) override {}

private:
    std::shared_ptr<const std::string> response_;
};

// A page-cache page, served as "HTTP/1.1 200 OK" UTF-8 HTML.
std::shared_ptr<URLFetcherProxyAgent_> MakePageCacheURLFetcherProxyAgent(std::u16string_view pageText);

class SimpleURLFetcherProxyAgent final : public URLFetcherProxyAgent_,
                                         public std::enable_shared_from_this<SimpleURLFetcherProxyAgent> {
public:
    // Starts the download; a thread that cannot be made throws std::system_error.
    static std::shared_ptr<SimpleURLFetcherProxyAgent> Start(const HTTPMessage& request, const std::string& body,
                                                             const FetchContext& context);
    ~SimpleURLFetcherProxyAgent() override;

    int AddReader() override;
    void RemoveReader(int reader) override;
    void CancelReader(int reader) override;
    std::size_t ReadAt(int reader, std::uint64_t position, char* buffer, std::size_t n) override;
    std::int64_t Available(std::uint64_t position) override;
    void KeepInRecentPages(bool keep) override;

    // The key of the recent-page table.
    const std::string& URL() const { return url_; }

    // Called by the recent-page table under its lock.
    void SetAttached(bool attached);
    // The whole response when the download has ended with every byte held.
    std::shared_ptr<const std::string> CompleteResponse();

private:
    struct Private;
    SimpleURLFetcherProxyAgent(const HTTPMessage& request, const std::string& body, const FetchContext& context);

    void Fetch();
    // True when the whole response arrived.
    bool Perform();
    std::size_t Append(const char* bytes, std::size_t count);
    // One line of a response head, as curl hands it over.
    std::size_t AppendHeadLine(const char* bytes, std::size_t count);
    bool Abandoned() const;  // under mutex_
    void TrimLocked();
    void StoreException(std::optional<FailedToConnectException> exception);
    void FinishLocked();

    std::string url_;
    HTTPMessage request_;
    std::string body_;
    FetchContext context_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string buffer_;       // bytes from base_ on
    std::uint64_t base_ = 0;   // absolute position of buffer_[0]
    bool done_ = false;
    bool decided_ = false;     // the road said keep or stream
    bool keepWhole_ = true;    // nothing dropped (before the decision, or kept)
    bool attached_ = false;    // held by a recent-page entry
    std::optional<FailedToConnectException> exception_;
    std::size_t headBytes_ = 0;  // of the head being received
    bool headComplete_ = false;  // a final (not 1xx) head has ended
    bool interimHead_ = false;   // the head being received is a 1xx one
    std::map<int, std::uint64_t> readers_;  // reader -> start of its last read
    std::map<int, bool> cancelled_;
    int nextReader_ = 1;
    bool everHadReader_ = false;
};

}  // namespace SimpleURLFetcher
}  // namespace mv::webproxy
