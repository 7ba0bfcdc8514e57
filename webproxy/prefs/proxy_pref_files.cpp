/*
 * Reads the proxy's settings from the registry by two roads. The pref file classes open their key
 * for each access and create missing levels. On top of them, the functions that serve requests go
 * through one in-memory snapshot per key, which calls back into a file reader when the key's write
 * time has moved. ServerSettings::Read goes past the snapshots to the file and is the one that
 * also loads the limits.
 */
#include "webproxy/prefs/proxy_pref_files.h"

#include <utility>

#include "webproxy/prefs/pref_key_snapshot.h"

namespace mv::webproxy {

namespace {

// One set of rights serves reads, writes and the creating walk, where each level must allow a
// subkey to be made below it. A key that grants only reading therefore counts as one that cannot
// be had.
constexpr REGSAM kAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

HKEY CreateLevel(HKEY parent, const std::string& name) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kAccess, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

template <class File>
std::size_t ReadSize(File& file, const char* name, std::size_t fallback) {
    DWORD value = 0;
    // A stored 0 counts as missing: with a fallback of 100, 0 gives 100 and 50 gives 50.
    return file.ReadDWord(name, value) && value != 0 ? value : fallback;
}

}  // namespace

ProxyPrefFile::ProxyPrefFile(const std::string& companyProductVersion, std::string section)
    : section_(std::move(section)) {
    // For "ab\cde\V5" first is 2 and second is 6, so the product is the 3 characters from 3 on and
    // the version starts at 7. Without a second backslash the length is huge and substr takes all
    // the rest as product.
    const std::size_t first = companyProductVersion.find('\\');
    const std::size_t second =
        first == std::string::npos ? std::string::npos : companyProductVersion.find('\\', first + 1);
    company_ = companyProductVersion.substr(0, first);
    if (first != std::string::npos) product_ = companyProductVersion.substr(first + 1, second - first - 1);
    if (second != std::string::npos) version_ = companyProductVersion.substr(second + 1);
    // Opened only for its side effect: the key exists from here on if it can be created at all.
    if (HKEY key = OpenKey()) CloseKey(key);
}

HKEY ProxyPrefFile::OpenKey() {
    HKEY key = nullptr;
    // The key normally exists: one open instead of a walk that creates.
    const std::string path = "Software\\" + company_ + "\\" + product_ + "\\" + version_ + "\\" + section_;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, kAccess, &key) == ERROR_SUCCESS) return key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, kAccess, &key) != ERROR_SUCCESS) return nullptr;
    // Each parent is closed as soon as its child has been tried, so one handle at most is left,
    // and the caller must give it to CloseKey. A section with a backslash in it is made in one
    // call, missing levels included.
    for (const std::string* level : {&company_, &product_, &version_, &section_}) {
        HKEY next = CreateLevel(key, *level);
        RegCloseKey(key);
        if (!next) return nullptr;
        key = next;
    }
    return key;
}

void ProxyPrefFile::CloseKey(HKEY key) { RegCloseKey(key); }

namespace {

// What requests read, kept in memory per key (see pref_key_snapshot.h): a
// write shows in the next request, from any process.
ServerSettings ReadRouteAndMode() {
    ServerSettings settings;
    settings.ReadRouteFromFile();
    ServerPrefFile().ReadDWord("InitialPageTranslation", settings.initialPageTranslation);
    return settings;
}

ServerSettings RequestServerSettings() {
    // Made once and never deleted, so threads still running at process exit can use it. The path
    // must name the same key that ServerPrefFile opens, or changes would go unnoticed. If the key
    // is missing, the reader's own open creates it, and the next check reads once more.
    static auto* snapshot = new PrefKeySnapshot<ServerSettings>(
        std::string("Software\\") + kProxyPrefRoot + "\\Server Preferences", &ReadRouteAndMode);
    return snapshot->Get();
}

std::string ReadProxyExcludeDomainsFromFile() {
    std::string list;
    BrowserPrefFile().ReadString("ProxyExcludeDomains", list);
    return list;
}

bool ReadNetscape6UseProxyFromFile() {
    bool flag = false;
    Netscape6PrefFile().ReadBool("UseProxy", flag);
    return flag;
}

}  // namespace

void ServerSettings::ReadRoute() {
    // One copy is taken, so all the route fields come from the same reading of the key. With the
    // outer proxy off, the other fields keep what they had.
    const ServerSettings stored = RequestServerSettings();
    goThroughOuterProxy = stored.goThroughOuterProxy;
    if (!goThroughOuterProxy) return;
    outerProxyName = stored.outerProxyName;
    outerProxyPort = stored.outerProxyPort;
    outerProxyExclude = stored.outerProxyExclude;
    proxyBasedTranslationPort = stored.proxyBasedTranslationPort;
}

void ServerSettings::ReadRouteFromFile() {
    ServerPrefFile file;
    DWORD number = 0;
    goThroughOuterProxy = file.ReadDWord("GoThroughOuterProxy", number) && number != 0;
    if (!goThroughOuterProxy) return;
    // Reset first, so that a value missing in the file gives the default and not what a reused
    // object held before.
    outerProxyName.clear();
    outerProxyPort = 8080;
    outerProxyExclude.clear();
    proxyBasedTranslationPort = 8080;
    file.ReadString("OuterProxyName", outerProxyName);
    file.ReadDWord("OuterProxyPort", outerProxyPort);
    file.ReadString("OuterProxyExclude", outerProxyExclude);
    file.ReadDWord("ProxyBasedTranslationPort", proxyBasedTranslationPort);
}

ServerSettings ServerSettings::Read() {
    ServerSettings settings;
    settings.ReadRouteFromFile();
    ServerPrefFile file;
    file.ReadDWord("InitialPageTranslation", settings.initialPageTranslation);
    settings.ReadLimits(file);
    return settings;
}

void ServerSettings::ReadLimits(client::RegistryInterface& file) {
    maxRequestLine = ReadSize(file, "MaxRequestLineBytes", maxRequestLine);
    maxHeaderLine = ReadSize(file, "MaxHeaderLineBytes", maxHeaderLine);
    maxHeaders = ReadSize(file, "MaxHeaderCount", maxHeaders);
    maxRequestBody = ReadSize(file, "MaxRequestBodyBytes", maxRequestBody);
    maxKeptPage = ReadSize(file, "MaxKeptPageBytes", maxKeptPage);
    streamWindow = ReadSize(file, "StreamWindowBytes", streamWindow);
    maxConnections = ReadSize(file, "MaxConnections", maxConnections);
    // The cast loses nothing: the result is either a 32-bit DWORD or the unsigned member itself.
    connectTimeoutMs = static_cast<unsigned>(ReadSize(file, "ConnectTimeoutMs", connectTimeoutMs));
    stallTimeoutMs = static_cast<unsigned>(ReadSize(file, "StallTimeoutMs", stallTimeoutMs));
    requestHeadTimeoutMs = static_cast<unsigned>(ReadSize(file, "RequestHeadTimeoutMs", requestHeadTimeoutMs));
    engineSilenceTimeoutMs = static_cast<unsigned>(ReadSize(file, "EngineSilenceTimeoutMs", engineSilenceTimeoutMs));
}

DWORD ReadInitialPageTranslation() { return RequestServerSettings().initialPageTranslation; }

std::string ReadProxyExcludeDomains() {
    static auto* snapshot = new PrefKeySnapshot<std::string>(
        std::string("Software\\") + kProxyPrefRoot + "\\Browser Preferences", &ReadProxyExcludeDomainsFromFile);
    return snapshot->Get();
}

bool ReadNetscape6UseProxy() {
    // This subkey needs a snapshot of its own, because writing a value in it does not move the
    // write time of the Browser Preferences key above it.
    static auto* snapshot = new PrefKeySnapshot<bool>(
        std::string("Software\\") + kProxyPrefRoot + "\\Browser Preferences\\Netscape6", &ReadNetscape6UseProxyFromFile);
    return snapshot->Get();
}

}  // namespace mv::webproxy
