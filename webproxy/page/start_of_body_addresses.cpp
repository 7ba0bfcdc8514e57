/*
 * Prepares two things for the start of a page's body: an address rewritten into a restricted set
 * of characters, and a per-user switch kept in the registry. EscapeURL works from its argument and
 * the platform's character classes alone. IsDHTMLEnabled reads the switch and, when it finds no
 * usable value, stores the default, so that a later call can take the plain read path.
 */
#include "webproxy/page/start_of_body_addresses.h"

#include <cstdio>

#include "clientbase/appbase/shared_pref_files.h"
#include "platform/win32/registry.h"
#include "platform/win32/text.h"

namespace mv::page {
namespace {

constexpr std::u16string_view kSchemes[] = {u"ftp:",    u"gopher:", u"http:",   u"mailto:", u"news:",
                                            u"telnet:", u"rlogin:", u"tn3270:", u"wais:",   u"file:"};

// Lowers ASCII capitals in the text alone, so the prefix must already be lower case, as the
// schemes above are.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t k = 0; k < prefix.size(); ++k) {
        char16_t c = text[k];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != prefix[k]) return false;
    }
    return true;
}

bool IsLetterOrDigit(char16_t c) {
    WORD type = 0;
    return GetStringTypeW(CT_CTYPE1, &c, 1, &type) && (type & (C1_ALPHA | C1_DIGIT)) != 0;
}

constexpr const char16_t* kProxyKey = u"Software\\Merovance\\PiloWebProxy\\V4";
constexpr const char16_t* kEnableDHTML = u"EnableDHTML";

}  // namespace

std::u16string EscapeURL(std::u16string_view address) {
    std::size_t start = 0;
    for (std::u16string_view scheme : kSchemes) {
        if (StartsWithNoCase(address, scheme)) {
            start = scheme.size();
            break;
        }
    }
    std::u16string out(address.substr(0, start));
    for (char16_t c : address.substr(start)) {
        if (c == u':') {
            out += u'|';
        } else if (c == u'\\') {
            out += u'/';
        } else if (c == u' ' || c == u'%' || c == u'.' || c == u'/' || c == u'_' || IsLetterOrDigit(c)) {
            out += c;
        } else {
            // A 16-bit character gives at most four digits; with the percent sign and the
            // terminator that is six of the eight bytes.
            char hex[8];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned>(c));
            for (const char* p = hex; *p != 0; ++p) out += static_cast<char16_t>(*p);
        }
    }
    return out;
}

bool IsDHTMLEnabled() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProxyKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD value = 0;
        DWORD size = sizeof value;
        DWORD type = 0;
        const LONG result =
            RegQueryValueExW(key, kEnableDHTML, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        // Another number, such as 2, means off and stays in the registry; a missing value or one
        // of a different size falls through to the write below.
        if (result == ERROR_SUCCESS && size == sizeof value) return value == 1;
    }
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kProxyKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        throw mv::client::RegistryEntryNotFound{};
    }
    const DWORD off = 0;
    const LONG written = RegSetValueExW(key, kEnableDHTML, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
    RegCloseKey(key);
    if (written != ERROR_SUCCESS) throw mv::client::RegistryEntryNotFound{};
    return false;
}

}  // namespace mv::page
