/*
 * Reads the browser type from the registry and, when no string can be read, stores the default so
 * that the next call finds it.
 */
#include "webproxy/app/tray/browser_registry.h"

#include <vector>

#include "clientbase/appbase/shared_pref_files.h"
#include "platform/win32/registry.h"
#include "webproxy/prefs/proxy_pref_files.h"

namespace mv::webproxy {

std::string CPiloBrowserRegistry::GetBrowserType() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kProxyV4Key, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0, size = 0;
        std::string found;
        bool have = false;
        // The first query only asks for type and size. A value of another type is treated as
        // missing and replaced below.
        if (RegQueryValueExA(key, "BrowserType", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
            // The extra zero byte ends the text even if it was stored without a terminator: "NC6"
            // stored as 3 bytes gets a buffer of 4.
            std::vector<char> text(size + 1, '\0');
            if (RegQueryValueExA(key, "BrowserType", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
                    ERROR_SUCCESS &&
                type == REG_SZ) {
                found = std::string(text.data());
                have = true;
            }
        }
        RegCloseKey(key);
        if (have) return found;
    }
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kProxyV4Key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        throw client::RegistryEntryNotFound();
    }
    static constexpr char kDefault[] = "IE";
    // The size includes the terminator, as REG_SZ data should: 3 bytes for "IE".
    RegSetValueExA(key, "BrowserType", 0, REG_SZ, reinterpret_cast<const BYTE*>(kDefault), sizeof kDefault);
    RegCloseKey(key);
    return kDefault;
}

}  // namespace mv::webproxy
