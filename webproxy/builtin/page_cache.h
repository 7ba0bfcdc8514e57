#pragma once
// Pages other programs hand the proxy for translation, held in memory under
// a name made from a new GUID, bounded in total characters; the least
// recently used go first. One lock guards every operation.

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace mv::webproxy {

class PageCache {
public:
    static constexpr std::size_t kCapacity = 524288;  // characters of keys and texts

    // A GUID text (8-4-4-4-12, lower case) or empty when none can be made.
    using KeyMaker = std::function<std::u16string()>;

    explicit PageCache(std::size_t capacity = kCapacity, KeyMaker makeKey = {});

    // The page's name, "TQWebTrans|" + key + "|" + the URL without its
    // scheme; empty (and nothing stored) when no key could be made.
    std::u16string Store(std::u16string pageText, std::u16string charSet, std::u16string url);
    bool Lookup(std::u16string_view key, std::u16string& pageText, std::u16string& charSet, std::u16string& url);

    std::size_t TotalSize() const;
    std::size_t Count() const;

    // The process's cache.
    static PageCache& ThePageCache();

private:
    struct Entry {
        std::u16string pageText;
        std::u16string charSet;
        std::u16string url;
        std::list<std::u16string>::iterator recency;
    };

    void MakeRoom(std::size_t size);
    void Touch(Entry& entry, const std::u16string& key);

    mutable std::mutex lock_;
    std::size_t capacity_;
    KeyMaker makeKey_;
    std::map<std::u16string, Entry, std::less<>> entries_;
    std::list<std::u16string> recency_;  // most recent first
    std::size_t total_ = 0;
};

// The URL without a leading "http://", "https://" or "file://" (any case).
std::u16string WithoutScheme(std::u16string_view url);
// A new GUID as 8-4-4-4-12 lower-case hexadecimal digits; empty when the
// GUID cannot be made.
std::u16string NewPageCacheKey();

}  // namespace mv::webproxy
