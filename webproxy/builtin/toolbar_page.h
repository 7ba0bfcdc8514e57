#pragma once
// The toolbar frame page: one image button per display mode (the current
// one disabled), Options and the maker's emblem. Every address it writes
// is on the proxy's own address in the path form, so a real browser
// follows it.

#include <string>
#include <string_view>

namespace mv::webproxy {

struct ToolbarAddresses {
    // "http://127.0.0.1:<port>/": where the proxy's own links go.
    std::string proxyBase;
    // The maker's web site, for the emblem.
    std::string makerHost;
    // Put into the Options link: only a request carrying it opens the panel.
    std::string optionsToken;
};

// url: the page's host, port and path; prefix: the request's command prefix
// ("mvcmd|TranslatePage|"); language: 0 and 1 English, others Spanish.
// Lines end in a line feed alone.
std::string BuildToolbarPage(bool isNetscape6, std::string_view url, std::string_view prefix, int language,
                             const ToolbarAddresses& addresses);

}  // namespace mv::webproxy
