/*
 * Copies the outer proxy fields and the translation port from a single snapshot into the caller's
 * settings, turning the stored DWORD switch into a bool and leaving the other fields alone.
 */
#include "webproxy/tenzo/outer_proxy_route.h"

#include "webproxy/tenzo/proxy_server_settings_snapshot.h"

namespace mv::webproxy {

void ReadOuterProxyRoute(ServerSettings& settings) {
    const MultiProxyServerSettings stored = ProxyServerSettingsSnapshot::Instance().Get();
    settings.goThroughOuterProxy = stored.goThroughOuterProxy != 0;
    settings.outerProxyName = stored.outerProxyName;
    settings.outerProxyPort = stored.outerProxyPort;
    settings.outerProxyExclude = stored.outerProxyExclude;
    settings.proxyBasedTranslationPort = stored.proxyBasedTranslationPort;
}

}  // namespace mv::webproxy
