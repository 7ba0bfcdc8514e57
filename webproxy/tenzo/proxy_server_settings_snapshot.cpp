#include "webproxy/tenzo/proxy_server_settings_snapshot.h"

namespace mv::webproxy {
namespace {

constexpr const char* kServerKey = "Software\\Merovance\\TenzoMulti\\Dod Ozuzidevov\\Proxy Server Preferences";

}  // namespace

ProxyServerSettingsSnapshot::~ProxyServerSettingsSnapshot() {
    if (key_) RegCloseKey(key_);
}

ProxyServerSettingsSnapshot& ProxyServerSettingsSnapshot::Instance() {
    // Never destroyed: at exit the registry may already be gone.
    static auto* snapshot = new ProxyServerSettingsSnapshot;
    return *snapshot;
}

std::int64_t ProxyServerSettingsSnapshot::LastWriteTime() {
    if (!key_ && RegOpenKeyExA(HKEY_CURRENT_USER, kServerKey, 0, KEY_READ, &key_) != ERROR_SUCCESS) {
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
    return (static_cast<std::int64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
}

MultiProxyServerSettings ProxyServerSettingsSnapshot::Get() {
    std::lock_guard lock(mutex_);
    // The time is taken before the values: a write in between only costs one more read.
    const std::int64_t written = LastWriteTime();
    if (written < 0 || written != readAt_) {
        settings_ = MultiProxyServerSettings::Read();
        readAt_ = written;
    }
    return settings_;
}

}  // namespace mv::webproxy
