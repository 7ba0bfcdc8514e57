#pragma once
// Where the multilingual proxy's fetches go: straight to the server, or
// through the outer proxy of its "Proxy Server Preferences" (port 80 when
// none is stored). Checked for every fetch, so a change applies at once.

#include "webproxy/prefs/proxy_pref_files.h"

namespace mv::webproxy {

void ReadOuterProxyRoute(ServerSettings& settings);

}  // namespace mv::webproxy
