/*
 * Keeps pages under their URL in a small fixed table, so that later requests can join a download
 * or read its finished bytes. Keep gives an entry an agent; DownloadEnded then replaces the agent
 * with the stored response or frees the entry. The table lock is held while agents are called, so
 * an agent must release its own lock before calling in here.
 */
#include "webproxy/fetch/recent_pages.h"

namespace mv::webproxy {

using SimpleURLFetcher::SimpleURLFetcherProxyAgent;
using SimpleURLFetcher::StoredResponseAgent;
using SimpleURLFetcher::URLFetcherProxyAgent_;

RecentPageTable& RecentPageTable::Instance() {
    // Never destroyed: fetch threads may still finish during process exit.
    static RecentPageTable* table = new RecentPageTable();
    return *table;
}

// A download started here enters the table only through Keep, so two early requests for one URL
// can each start their own.
std::shared_ptr<URLFetcherProxyAgent_> RecentPageTable::FindOrStart(const HTTPMessage& request,
                                                                    const std::string& body,
                                                                    const FetchContext& context) {
    const std::string url = request.TargetURL();
    std::lock_guard lock(mutex_);
    for (Entry& entry : entries_) {
        if (!entry.InUse() || entry.url != url) continue;
        if (entry.agent) return entry.agent;
        return std::make_shared<StoredResponseAgent>(entry.stored);
    }
    return SimpleURLFetcherProxyAgent::Start(request, body, context);
}

void RecentPageTable::Keep(const std::shared_ptr<SimpleURLFetcherProxyAgent>& agent) {
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_) {
        if (entry.agent == agent) return;
        if (entry.InUse() && entry.url == agent->URL()) return;
    }
    Entry* taken = nullptr;
    for (Entry& entry : entries_) {
        if (!entry.InUse()) {
            taken = &entry;
            break;
        }
    }
    if (!taken) taken = &entries_[random_() % kEntries];
    // For a free slot this changes nothing; for a page pushed out it tells the old agent that it
    // is no longer attached.
    FreeLocked(*taken);
    taken->url = agent->URL();
    taken->agent = agent;
    agent->SetAttached(true);
}

void RecentPageTable::DownloadEnded(const std::shared_ptr<SimpleURLFetcherProxyAgent>& agent, bool complete) {
    std::lock_guard lock(mutex_);
    for (Entry& entry : entries_) {
        if (entry.agent != agent) continue;
        std::shared_ptr<const std::string> whole = complete ? agent->CompleteResponse() : nullptr;
        if (!whole) {
            FreeLocked(entry);
            return;
        }
        // The bytes were copied by CompleteResponse above. SetAttached(false) can make the agent
        // start dropping its own, so it must come after that copy.
        entry.agent.reset();
        entry.stored = std::move(whole);
        agent->SetAttached(false);
        return;
    }
}

void RecentPageTable::Detach(const std::shared_ptr<SimpleURLFetcherProxyAgent>& agent) {
    std::lock_guard lock(mutex_);
    for (Entry& entry : entries_) {
        if (entry.agent == agent) FreeLocked(entry);
    }
}

// Expects mutex_ to be held. An agent let go here counts as abandoned once its readers have gone
// too, and its download then ends.
void RecentPageTable::FreeLocked(Entry& entry) {
    if (entry.agent) entry.agent->SetAttached(false);
    entry.agent.reset();
    entry.stored.reset();
    entry.url.clear();
}

std::size_t RecentPageTable::InUse() {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const Entry& entry : entries_) count += entry.InUse() ? 1 : 0;
    return count;
}

std::size_t RecentPageTable::Stored() {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const Entry& entry : entries_) count += entry.stored ? 1 : 0;
    return count;
}

void RecentPageTable::Clear() {
    std::lock_guard lock(mutex_);
    for (Entry& entry : entries_) FreeLocked(entry);
}

}  // namespace mv::webproxy
