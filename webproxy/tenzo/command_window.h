#pragma once
// The script that every page served to a browser other than Internet
// Explorer carries at the start of its body: it opens the small command
// window "MVProxyCommands" on the proxy's command page for the page's
// address, when the page loads and whenever it gets the focus.
//
// The address comes from the request, so it is percent-encoded outside a
// safe set before it enters the script: no quote, backslash, line end, "<"
// or other byte that could end the script's string or the script itself.

#include <string>
#include <string_view>

namespace mv::webproxy {

// The bytes of the address with every byte outside letters, digits and
// "-._~:/?#[]@!$&()*+,;=%|" written as %XX.
std::string EncodeScriptAddress(std::string_view address);

// The script for a page address (host, ":" and the port when not 80, path;
// prefixes included); empty when the address begins with the frame marker
// "f|". `proxyAddress` ("127.0.0.1:<port>/") puts the command page in the
// path form on the proxy's own address, which browsers accept; empty, the
// command page address is "http://mvcmd|<address>".
std::u16string CommandWindowScript(std::string_view address, std::u16string_view proxyAddress);

}  // namespace mv::webproxy
