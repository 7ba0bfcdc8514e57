#pragma once
// "Proxy Server Preferences" kept in memory: read again only when the key's
// last write time moved (one query instead of a key walk and a query per
// value), so a change still applies to the next request, from any process.

#include "webproxy/prefs/pref_key_snapshot.h"
#include "webproxy/tenzo/tenzo_proxy_pref_files.h"

namespace mv::webproxy {

class ProxyServerSettingsSnapshot {
public:
    ProxyServerSettingsSnapshot();

    // The settings as stored now. Safe from several threads.
    MultiProxyServerSettings Get() { return snapshot_.Get(); }

    // The one of this process.
    static ProxyServerSettingsSnapshot& Instance();

private:
    PrefKeySnapshot<MultiProxyServerSettings> snapshot_;
};

}  // namespace mv::webproxy
