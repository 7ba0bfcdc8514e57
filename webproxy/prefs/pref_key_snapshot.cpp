/*
 * Supplies the two things a snapshot compares: a number for the request running on this thread,
 * and the last write time of a registry key.
 */
#include "webproxy/prefs/pref_key_snapshot.h"

#include <atomic>

namespace mv::webproxy {
namespace {

thread_local std::uint64_t currentScope = 0;
std::atomic<std::uint64_t> lastScope{0};

}  // namespace

// Counting up before use makes the first scope 1, so 0 stays free for "no scope"; outer_ lets
// nested scopes restore the enclosing one.
RequestSettingsScope::RequestSettingsScope() : outer_(currentScope) { currentScope = ++lastScope; }

RequestSettingsScope::~RequestSettingsScope() { currentScope = outer_; }

std::uint64_t RequestSettingsScope::Current() { return currentScope; }

KeyWriteTime::~KeyWriteTime() {
    if (key_) RegCloseKey(key_);
}

std::int64_t KeyWriteTime::Now() {
    if (!key_ && RegOpenKeyExA(HKEY_CURRENT_USER, subKey_.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) {
        key_ = nullptr;
        return -1;
    }
    FILETIME written{};
    if (RegQueryInfoKeyA(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, &written) != ERROR_SUCCESS) {
        // Deleted or moved away: open it again next time.
        RegCloseKey(key_);
        key_ = nullptr;
        return -1;
    }
    // Widened before the shift, which would otherwise overflow 32 bits: high 1 and low 2 give
    // 4294967298.
    return (static_cast<std::int64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
}

}  // namespace mv::webproxy
