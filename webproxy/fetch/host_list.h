#pragma once
// Host lists of the settings (OuterProxyExclude, ProxyExcludeDomains):
// entries separated by blanks, ";", ",", tabs or line ends, "*" matching any
// run of characters, letter case ignored, the whole host matched.

#include <string_view>

namespace mv::webproxy {

bool HostMatchesList(std::string_view list, std::string_view host);
// One entry against the host (both already lower-cased).
bool HostMatchesPattern(std::string_view pattern, std::string_view host);

}  // namespace mv::webproxy
