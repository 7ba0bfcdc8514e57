/*
 * Keeps one copy of each scheme table that has been read, behind a single mutex. Store clones the
 * caller's table and Find assigns the clone back, so chains never work on the cached object
 * itself. For files, the last-write time saved by Store is compared on each Find.
 */
#include "engine/pipeline/markup/markup_scheme_cache.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "engine/base/file_exceptions.h"
#include "engine/pipeline/markup/markup_tags.h"

namespace mv {

MarkupSchemeCache& MarkupSchemeCache::Instance() {
    static MarkupSchemeCache cache;
    return cache;
}

std::string MarkupSchemeCache::CacheKey(const std::string& key, bool checkTime) {
    if (!checkTime) {
        std::string upper = key;
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return upper;
    }
    std::error_code error;
    // Different spellings of one path, such as a/../b and b, should share an entry; if the path
    // cannot be resolved, the key is used as given.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(key, error), error);
    return error ? key : canonical.string();
}

bool MarkupSchemeCache::Find(const std::string& key, bool checkTime, MarkupTags& tags) {
    std::string cacheKey = CacheKey(key, checkTime);
    std::lock_guard guard(lock_);
    auto found = entries_.find(cacheKey);
    if (found == entries_.end()) {
        return false;
    }
    // Built-in schemes have time 0 here and in Store, so their entries never go stale.
    std::int64_t time = checkTime ? GetSchemeFileTime(cacheKey) : 0;
    if (time != found->second.time) {
        entries_.erase(found);
        return false;
    }
    tags = *found->second.tags;
    return true;
}

void MarkupSchemeCache::Store(const std::string& key, bool checkTime, const MarkupTags& tags) {
    std::string cacheKey = CacheKey(key, checkTime);
    std::lock_guard guard(lock_);
    // Needed because emplace does not overwrite an existing key.
    entries_.erase(cacheKey);
    std::int64_t time = checkTime ? GetSchemeFileTime(cacheKey) : 0;
    entries_.emplace(cacheKey, Entry{time, tags.Clone()});
}

void MarkupSchemeCache::Clear() {
    std::lock_guard guard(lock_);
    entries_.clear();
}

std::int64_t GetSchemeFileTime(const std::string& path) {
    std::error_code error;
    auto time = std::filesystem::last_write_time(path, error);
    if (error) {
        throw FileNotFoundException(path.c_str());
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

}  // namespace mv
