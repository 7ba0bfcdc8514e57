/*
 * Builds the script text in two steps: the page address is percent-encoded, then placed inside the
 * quoted argument of a window.open call. The encoding must come first, as the address is not
 * escaped again afterwards. The proxy address is inserted as given.
 */
#include "webproxy/tenzo/command_window.h"

#include "webproxy/tenzo/command_host.h"

namespace mv::webproxy {
namespace {

constexpr std::u16string_view kWindowFeatures =
    u"\",\"MVProxyCommands\",\"alwaysRaised=yes,dependent=no,hotkeys=no,innerWidth=225,width=255,"
    u"innerHeight=35,height=35,titleBar=yes\")";

// "%" passes, so an address that already holds "%20" keeps it and is not encoded twice.
bool IsSafe(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~:/?#[]@!$&()*+,;=%|").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string EncodeScriptAddress(std::string_view address) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(address.size());
    for (const char byte : address) {
        // A plain char may be signed; without the cast a byte such as 0xE9 could give a negative
        // index below. It is written as "%E9".
        const auto c = static_cast<unsigned char>(byte);
        if (IsSafe(c)) {
            encoded.push_back(byte);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 0x0F]);
        }
    }
    return encoded;
}

std::u16string CommandWindowScript(std::string_view address, std::u16string_view proxyAddress) {
    if (address.starts_with(kFrameMarker)) return {};
    // After encoding the address is ASCII, the same in code page 1252 and UTF-16.
    const std::string encoded = EncodeScriptAddress(address);
    std::u16string open = u"msgWindow=window.open(\"http://";
    open.append(proxyAddress);
    open.append(kCommandPagePrefix.begin(), kCommandPagePrefix.end());
    open.append(encoded.begin(), encoded.end());
    open.append(kWindowFeatures);
    // The same statement appears twice: at the top level it runs as the page loads, and in onFocus
    // it becomes a "var" declaration.
    return u"<SCRIPT Language=\"JavaScript\">\n" + open + u"\nfunction onFocus() { var " + open + u" }\n</SCRIPT>";
}

}  // namespace mv::webproxy
