#pragma once
// One reader of a fetched response: from a page-cache page, from the
// recent-page table, or from a new download. Bytes come out in order, the
// head first; the head reader gives back what followed the head.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "webproxy/fetch/url_fetcher_agents.h"
#include "webproxy/http/http_message.h"

namespace mv::webproxy {

// The page cache as the request road sees it: the page text stored under a
// key, if any. Until a cache is installed nothing is cached.
using PageCacheLookup = std::function<std::optional<std::u16string>(const std::string& key)>;
void SetPageCacheLookup(PageCacheLookup lookup);
// The key in a request URI holding "TQWebTrans|": the text after it up to
// the next "|" or the end.
std::string PageCacheNameOf(std::string_view uri);

class BodyReader final : public HeadSource {
public:
    // Throws SimpleURLFetcher::CLSIDNoLongerInCache for a page-cache name the
    // cache does not hold, std::system_error when no fetch thread can be made.
    BodyReader(const HTTPMessage& request, const std::string& body, bool useRecentPages,
               const FetchContext& context);
    ~BodyReader();
    BodyReader(const BodyReader&) = delete;
    BodyReader& operator=(const BodyReader&) = delete;

    // Up to n bytes; 0 at the end. Throws the fetch exceptions, and
    // ReadCancelled after Cancel.
    std::size_t Read(char* buffer, std::size_t n);
    std::int64_t Remaining();
    void PutBack(std::size_t count);
    // The road's decision on keeping the page (a 200 page that may be asked
    // for again) or letting it stream.
    void KeepInRecentPages(bool flag);
    // From any thread: a waiting or later Read throws ReadCancelled.
    void Cancel();

    std::size_t ReadHeadBytes(char* buffer, std::size_t count) override { return Read(buffer, count); }
    void PutBackHeadBytes(std::size_t count) override { PutBack(count); }

private:
    std::shared_ptr<SimpleURLFetcher::URLFetcherProxyAgent_> agent_;
    int reader_ = 0;
    std::uint64_t position_ = 0;
};

}  // namespace mv::webproxy
