#pragma once
// The proxy's settings: three preference files under
// HKCU\Software\Merovance\PiloWebProxy\V5, each walked (and created where
// missing) for every single read or write, and the older V4 key that holds
// the tray icon's settings. A key that cannot be had reads as missing values
// (the defaults) and drops writes.

#include <cstddef>
#include <string>

#include "clientbase/appbase/registry_interface.h"

namespace mv::webproxy {

class ProxyPrefFile : public client::RegistryInterface {
public:
    // "company\product\version" and the section below it.
    ProxyPrefFile(const std::string& companyProductVersion, std::string section);

protected:
    HKEY OpenKey() override;
    void CloseKey(HKEY key) override;

private:
    std::string company_;
    std::string product_;
    std::string version_;
    std::string section_;
};

inline constexpr const char* kProxyPrefRoot = "Merovance\\PiloWebProxy\\V5";

class ServerPrefFile final : public ProxyPrefFile {
public:
    ServerPrefFile() : ProxyPrefFile(kProxyPrefRoot, "Server Preferences") {}
};

class BrowserPrefFile final : public ProxyPrefFile {
public:
    BrowserPrefFile() : ProxyPrefFile(kProxyPrefRoot, "Browser Preferences") {}
};

class Netscape6PrefFile final : public ProxyPrefFile {
public:
    Netscape6PrefFile() : ProxyPrefFile(kProxyPrefRoot, "Browser Preferences\\Netscape6") {}
};

// Display modes stored as character codes.
inline constexpr DWORD kDisplayUntranslated = 'E';
inline constexpr DWORD kDisplayJapanese = 'J';
inline constexpr DWORD kDisplayInterlinear = 'B';
inline constexpr DWORD kDisplayHeadingsAndAnchors = 'H';

// Typed reads with the defaults of the settings the request road uses.
struct ServerSettings {
    bool goThroughOuterProxy = false;
    std::string outerProxyName;
    DWORD outerProxyPort = 8080;
    std::string outerProxyExclude;
    DWORD proxyBasedTranslationPort = 8080;
    DWORD initialPageTranslation = kDisplayUntranslated;

    // Our own limits and time-outs (values of the same file).
    std::size_t maxRequestLine = 8 * 1024;
    std::size_t maxHeaderLine = 8 * 1024;
    std::size_t maxHeaders = 100;
    std::size_t maxRequestBody = 1024 * 1024;
    // A page kept for translation or for a second request is held whole up
    // to this size; a longer one streams through unkept.
    std::size_t maxKeptPage = 8 * 1024 * 1024;
    // What a streaming download may hold that its reader has not taken.
    std::size_t streamWindow = 1024 * 1024;
    std::size_t maxConnections = 64;
    unsigned connectTimeoutMs = 30000;
    // A browser or server that sends or takes nothing for this long is dropped.
    unsigned stallTimeoutMs = 60000;
    // A browser whose whole request head has not come this long after it
    // connected is dropped (it holds no connection thread meanwhile).
    unsigned requestHeadTimeoutMs = 10000;
    // An engine that makes no call for this long while translating a page
    // counts as gone; the page ends there.
    unsigned engineSilenceTimeoutMs = 120000;

    // Everything, with our own values; the listener reads them at its start.
    static ServerSettings Read();
    // The outer-proxy route values only (read for every fetch, from the
    // process's in-memory copy of the key).
    void ReadRoute();
    // The same straight from the file.
    void ReadRouteFromFile();
    // Our own limits and time-outs from the file (missing or 0: kept).
    void ReadLimits(client::RegistryInterface& file);
};

// Read for every request, from the process's in-memory copies of their
// keys, so a change applies to the next request.
DWORD ReadInitialPageTranslation();
std::string ReadProxyExcludeDomains();
bool ReadNetscape6UseProxy();

// The V4 key of the tray icon's settings, HKCU\Software\Merovance\PiloWebProxy\V4.
inline constexpr const char* kProxyV4Key = "Software\\Merovance\\PiloWebProxy\\V4";

}  // namespace mv::webproxy
