#pragma once
// The five pages most recently kept by the request road, by target URL: a
// second request for a kept page shares its running download or reads the
// stored response, so that a page redirected into a translating display is
// fetched once. Its lock is taken before any agent's own lock.

#include <array>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "webproxy/fetch/url_fetcher_agents.h"

namespace mv::webproxy {

class RecentPageTable {
public:
    static constexpr std::size_t kEntries = 5;

    static RecentPageTable& Instance();

    // The download or stored response kept under the request's target URL,
    // else a new download.
    std::shared_ptr<SimpleURLFetcher::URLFetcherProxyAgent_> FindOrStart(const HTTPMessage& request,
                                                                          const std::string& body,
                                                                          const FetchContext& context);
    // Attaches the agent to an entry unless it is attached already or
    // another entry in use has its URL; a full table gives up a random entry.
    void Keep(const std::shared_ptr<SimpleURLFetcher::SimpleURLFetcherProxyAgent>& agent);
    // At the end of the agent's download: a complete response is stored and
    // the agent let go; otherwise its entry is freed.
    void DownloadEnded(const std::shared_ptr<SimpleURLFetcher::SimpleURLFetcherProxyAgent>& agent, bool complete);
    void Detach(const std::shared_ptr<SimpleURLFetcher::SimpleURLFetcherProxyAgent>& agent);

    // Entries in use and those holding a stored response (for tests).
    std::size_t InUse();
    std::size_t Stored();
    void Clear();

private:
    struct Entry {
        std::string url;
        std::shared_ptr<SimpleURLFetcher::SimpleURLFetcherProxyAgent> agent;
        std::shared_ptr<const std::string> stored;
        bool InUse() const { return agent || stored; }
    };

    RecentPageTable() = default;
    void FreeLocked(Entry& entry);

    std::recursive_mutex mutex_;
    std::array<Entry, kEntries> entries_;
    std::minstd_rand random_{20021};
};

}  // namespace mv::webproxy
