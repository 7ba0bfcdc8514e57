/*
 * Keeps page texts in a map keyed by GUID text, with a recency list whose nodes the map entries
 * point to. Store makes a key, frees space, files the page and returns a longer name built around
 * that key; a later Lookup takes the bare key, copies the three texts out and moves the entry to
 * the front. total_ has to stay the sum of the entries' sizes, so insertion, replacement and
 * eviction adjust it under the lock.
 */
#include "webproxy/builtin/page_cache.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/com/guid.h"

namespace mv::webproxy {
namespace {

constexpr std::u16string_view kMarker = u"TQWebTrans|";

// Folds only the ASCII capitals of text, so prefix has to be given in lower case.
bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t a = text[i];
        if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
        if (a != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::u16string WithoutScheme(std::u16string_view url) {
    for (const std::u16string_view scheme : {u"http://", u"https://", u"file://"}) {
        if (StartsWithIgnoringCase(url, scheme)) return std::u16string(url.substr(scheme.size()));
    }
    return std::u16string(url);
}

std::u16string NewPageCacheKey() {
    GUID guid{};
    if (FAILED(CoCreateGuid(&guid))) return {};
    const GUID zero{};
    if (std::memcmp(&guid, &zero, sizeof guid) == 0) return {};
    char text[40];
    std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return std::u16string(text, text + std::strlen(text));
}

PageCache::PageCache(std::size_t capacity, KeyMaker makeKey)
    : capacity_(capacity), makeKey_(makeKey ? std::move(makeKey) : KeyMaker(&NewPageCacheKey)) {}

PageCache& PageCache::ThePageCache() {
    // Allocated once and not deleted, so it stays usable while other static objects are being
    // destroyed.
    static PageCache* cache = new PageCache();
    return *cache;
}

std::u16string PageCache::Store(std::u16string pageText, std::u16string charSet, std::u16string url) {
    const std::u16string key = makeKey_();
    // Without a key every such page would share the empty one.
    if (key.empty()) return {};
    // The name and the size are worked out before url is moved from below.
    std::u16string name = std::u16string(kMarker) + key + u"|" + WithoutScheme(url);
    const std::size_t size = key.size() + pageText.size() + charSet.size() + url.size();
    std::lock_guard hold(lock_);
    MakeRoom(size);
    auto [it, inserted] = entries_.try_emplace(key);
    Entry& entry = it->second;
    // A repeated key replaces its entry: the old size and list node go first, or total_ would
    // count both pages and a stale node would remain.
    if (!inserted) {
        total_ -= key.size() + entry.pageText.size() + entry.charSet.size() + entry.url.size();
        recency_.erase(entry.recency);
    }
    entry.pageText = std::move(pageText);
    entry.charSet = std::move(charSet);
    entry.url = std::move(url);
    recency_.push_front(key);
    entry.recency = recency_.begin();
    total_ += size;
    return name;
}

bool PageCache::Lookup(std::u16string_view key, std::u16string& pageText, std::u16string& charSet,
                       std::u16string& url) {
    std::lock_guard hold(lock_);
    const auto it = entries_.find(key);
    if (it == entries_.end()) return false;
    pageText = it->second.pageText;
    charSet = it->second.charSet;
    url = it->second.url;
    Touch(it->second, it->first);
    return true;
}

std::size_t PageCache::TotalSize() const {
    std::lock_guard hold(lock_);
    return total_;
}

std::size_t PageCache::Count() const {
    std::lock_guard hold(lock_);
    return entries_.size();
}

// Runs with lock_ already held, as the mutex is not recursive. A page larger than capacity_
// empties the cache and is still stored afterwards, so total_ can exceed the limit.
void PageCache::MakeRoom(std::size_t size) {
    while (size + total_ > capacity_ && !recency_.empty()) {
        const auto it = entries_.find(recency_.back());
        recency_.pop_back();
        if (it == entries_.end()) continue;
        total_ -= it->first.size() + it->second.pageText.size() + it->second.charSet.size() + it->second.url.size();
        entries_.erase(it);
    }
}

// Also needs lock_ held. key must not refer to the list node erased here; Lookup passes the map's
// own key.
void PageCache::Touch(Entry& entry, const std::u16string& key) {
    recency_.erase(entry.recency);
    recency_.push_front(key);
    entry.recency = recency_.begin();
}

}  // namespace mv::webproxy
