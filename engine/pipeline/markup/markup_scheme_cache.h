#pragma once
// The schemes this process has read, so that every chain after the first
// copies its table instead of reading the scheme again. A file scheme is
// read again when its last-write time has changed; a built-in one is read
// once per process.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace mv {

class MarkupTags;

class MarkupSchemeCache {
public:
    static MarkupSchemeCache& Instance();

    MarkupSchemeCache() = default;
    MarkupSchemeCache(const MarkupSchemeCache&) = delete;
    MarkupSchemeCache& operator=(const MarkupSchemeCache&) = delete;

    // Keys: a built-in scheme's name (any case) when checkTime is false, a
    // file's path when it is true. True, filling `tags` from the cached
    // copy, when the entry is current; a stale entry is dropped. A cached
    // file that has gone throws FileNotFoundException.
    bool Find(const std::string& key, bool checkTime, MarkupTags& tags);
    // Keeps a copy of `tags`, replacing any entry of the key. Throws
    // FileNotFoundException for a file that does not exist.
    void Store(const std::string& key, bool checkTime, const MarkupTags& tags);
    void Clear();

private:
    struct Entry {
        std::int64_t time;
        std::unique_ptr<MarkupTags> tags;
    };

    // Built-in names ignore case; files are keyed by their canonical path.
    static std::string CacheKey(const std::string& key, bool checkTime);

    std::mutex lock_;
    std::map<std::string, Entry> entries_;
};

// A file's last-write time in nanoseconds; FileNotFoundException when the
// file's attributes cannot be read.
std::int64_t GetSchemeFileTime(const std::string& path);

}  // namespace mv
