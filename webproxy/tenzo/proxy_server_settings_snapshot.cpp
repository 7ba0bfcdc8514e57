#include "webproxy/tenzo/proxy_server_settings_snapshot.h"

namespace mv::webproxy {

ProxyServerSettingsSnapshot::ProxyServerSettingsSnapshot()
    : snapshot_(kProxyServerPrefsKey, &MultiProxyServerSettings::Read) {}

ProxyServerSettingsSnapshot& ProxyServerSettingsSnapshot::Instance() {
    // Never destroyed: at exit the registry may already be gone.
    static auto* snapshot = new ProxyServerSettingsSnapshot;
    return *snapshot;
}

}  // namespace mv::webproxy
