#pragma once
// "Proxy Server Preferences" kept in memory: read again only when the key's
// last write time moved (one query instead of a key open and two queries per
// value), so a change still applies to the next request, from any process.

#include <cstdint>
#include <mutex>

#include "webproxy/tenzo/tenzo_proxy_pref_files.h"

namespace mv::webproxy {

class ProxyServerSettingsSnapshot {
public:
    ProxyServerSettingsSnapshot() = default;
    ~ProxyServerSettingsSnapshot();
    ProxyServerSettingsSnapshot(const ProxyServerSettingsSnapshot&) = delete;
    ProxyServerSettingsSnapshot& operator=(const ProxyServerSettingsSnapshot&) = delete;

    // The settings as stored now. Safe from several threads.
    MultiProxyServerSettings Get();

    // The one of this process.
    static ProxyServerSettingsSnapshot& Instance();

private:
    // The key's last write time; -1 when the key cannot be queried.
    std::int64_t LastWriteTime();

    std::mutex mutex_;
    HKEY key_ = nullptr;
    std::int64_t readAt_ = -1;
    MultiProxyServerSettings settings_;
};

}  // namespace mv::webproxy
