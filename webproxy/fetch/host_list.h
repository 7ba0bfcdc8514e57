#pragma once
// Host lists of the settings (OuterProxyExclude, ProxyExcludeDomains):
// entries separated by blanks, ";", ",", tabs or line ends, letter case
// ignored. An entry with "*" (any run of characters) must match the whole
// host; an entry without one matches every host that ends with it, so
// "example.com" covers "www.example.com" (and "badexample.com" too).

#include <string_view>

namespace mv::webproxy {

bool HostMatchesList(std::string_view list, std::string_view host);
// One entry against the host (both already lower-cased).
bool HostMatchesPattern(std::string_view pattern, std::string_view host);

}  // namespace mv::webproxy
