/*
 * Gives one consumer its own position in a fetched response whose bytes an agent holds. The
 * constructor picks the agent and registers a reader with it, Read and PutBack move the position
 * kept here, and the destructor removes the reader. The page lookup is shared by the whole process
 * and guarded by a mutex.
 */
#include "webproxy/fetch/body_reader.h"

#include <mutex>

#include "webproxy/fetch/recent_pages.h"

namespace mv::webproxy {

namespace {

constexpr std::string_view kPageCacheMarker = "TQWebTrans|";

std::mutex lookupMutex;
PageCacheLookup& InstalledLookup() {
    static PageCacheLookup* lookup = new PageCacheLookup();
    return *lookup;
}

std::optional<std::u16string> LookUpCachedPage(const std::string& key) {
    // Copied under the lock but called outside it, so a slow lookup holds up nobody and may itself
    // install another one.
    PageCacheLookup lookup;
    {
        std::lock_guard lock(lookupMutex);
        lookup = InstalledLookup();
    }
    if (!lookup) return std::nullopt;
    return lookup(key);
}

}  // namespace

void SetPageCacheLookup(PageCacheLookup lookup) {
    std::lock_guard lock(lookupMutex);
    InstalledLookup() = std::move(lookup);
}

// "/TQWebTrans|abc|x" gives "abc". Without a second bar find returns npos and substr takes the
// rest.
std::string PageCacheNameOf(std::string_view uri) {
    const std::size_t at = uri.find(kPageCacheMarker);
    if (at == std::string_view::npos) return {};
    const std::string_view rest = uri.substr(at + kPageCacheMarker.size());
    return std::string(rest.substr(0, rest.find('|')));
}

BodyReader::BodyReader(const HTTPMessage& request, const std::string& body, bool useRecentPages,
                       const FetchContext& context) {
    HTTPMessage copy = request;
    copy.SetVersion("HTTP/1.0");
    // The marker takes precedence over useRecentPages.
    if (request.GetRequestURI().find(kPageCacheMarker) != std::string::npos) {
        const std::optional<std::u16string> page = LookUpCachedPage(PageCacheNameOf(request.GetRequestURI()));
        if (!page) throw SimpleURLFetcher::CLSIDNoLongerInCache();
        agent_ = SimpleURLFetcher::MakePageCacheURLFetcherProxyAgent(*page);
    } else if (useRecentPages) {
        agent_ = RecentPageTable::Instance().FindOrStart(copy, body, context);
    } else {
        agent_ = SimpleURLFetcher::SimpleURLFetcherProxyAgent::Start(copy, body, context);
    }
    reader_ = agent_->AddReader();
}

BodyReader::~BodyReader() { agent_->RemoveReader(reader_); }

std::size_t BodyReader::Read(char* buffer, std::size_t n) {
    const std::size_t count = agent_->ReadAt(reader_, position_, buffer, n);
    position_ += count;
    return count;
}

std::int64_t BodyReader::Remaining() { return agent_->Available(position_); }

// Stops at the start: putting back 15 at position 10 gives 0, where the unsigned subtraction would
// wrap.
void BodyReader::PutBack(std::size_t count) { position_ -= std::min<std::uint64_t>(count, position_); }

void BodyReader::KeepInRecentPages(bool flag) { agent_->KeepInRecentPages(flag); }

void BodyReader::Cancel() { agent_->CancelReader(reader_); }

}  // namespace mv::webproxy
