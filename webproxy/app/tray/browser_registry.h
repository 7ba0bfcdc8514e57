#pragma once
// The browser the suite is set up for: BrowserType of the V4 key ("IE",
// "NC6" or "NC6M", written by the add-in manager). Missing, it becomes "IE".

#include <string>

namespace mv::webproxy {

class CPiloBrowserRegistry {
public:
    // Throws client::RegistryEntryNotFound when the missing value cannot be written.
    static std::string GetBrowserType();
};

}  // namespace mv::webproxy
