#pragma once
// The multilingual proxy's own preference files below
// HKCU\Software\Merovance\TenzoMulti\Dod Ozuzidevov: "Proxy Server
// Preferences", which other programs of the suite write and the proxy only
// reads, and "Translation Engine Preferences", the engine settings. Each
// user constructs its own file object; constructing one creates the key.
// A key that cannot be had reads as missing values, so the defaults apply.

#include <string>

#include "clientbase/appbase/pref_file.h"

namespace mv::webproxy {

class HTTPProxyMainPrefFile final : public client::PrefFile {
public:
    HTTPProxyMainPrefFile();
};

class HTTPProxyTranslationPrefFile final : public client::PrefFile {
public:
    HTTPProxyTranslationPrefFile();
};

// The two keys below HKEY_CURRENT_USER.
inline constexpr const char* kProxyServerPrefsKey =
    "Software\\Merovance\\TenzoMulti\\Dod Ozuzidevov\\Proxy Server Preferences";
inline constexpr const char* kTranslationEnginePrefsKey =
    "Software\\Merovance\\TenzoMulti\\Dod Ozuzidevov\\Translation Engine Preferences";

// Values of "Proxy Server Preferences".
inline constexpr const char* kProxyEnabledValue = "ProxyEnabled";
inline constexpr const char* kProxyExcludeValue = "DodOzuzidevovProxyExclude";
inline constexpr const char* kInitialPageTranslationValue = "InitialPageTranslation";
inline constexpr const char* kTaskBarIconValue = "ProxyPrefs_TaskBarIcon";
inline constexpr const char* kOuterProxyNameValue = "OuterProxyName";
inline constexpr const char* kOuterProxyPortValue = "OuterProxyPort";
inline constexpr const char* kTranslationPortValue = "ProxyBasedTranslationPort";
inline constexpr const char* kGoThroughOuterProxyValue = "GoThroughOuterProxy";
inline constexpr const char* kOuterProxyExcludeValue = "OuterProxyExclude";

// Values of "Translation Engine Preferences".
inline constexpr const char* kStoreEngineConfigurationLocallyValue = "StoreEngineConfigurationLocally";
inline constexpr const char* kCurrentLanguagePairValue = "CurrentLanguagePair";
inline constexpr const char* kCurrentEngineFullNameValue = "CurrentEngineFullName";

// Page-translation modes as "InitialPageTranslation" and the dispatcher
// record them: letters, several packed highest byte first.
inline constexpr DWORD kModeUntranslated = 0x45;            // 'E'
inline constexpr DWORD kModeTranslated = 0x4A;              // 'J'
inline constexpr DWORD kModeInterlinear = 0x42;             // 'B'
inline constexpr DWORD kModeHeadersAndAnchors = 0x486E41;   // "HnA"
inline constexpr DWORD kModeLastUsed = 0x4C415354;          // "LAST"

// "Proxy Server Preferences" with the defaults of missing values.
struct MultiProxyServerSettings {
    bool proxyEnabled = false;
    std::string proxyExclude;
    DWORD initialPageTranslation = kModeUntranslated;
    bool taskBarIcon = true;
    std::string outerProxyName;
    DWORD outerProxyPort = 80;
    DWORD proxyBasedTranslationPort = 8080;
    DWORD goThroughOuterProxy = 0;
    std::string outerProxyExclude;

    static MultiProxyServerSettings Read();
};

// True when "ProxyEnabled" is missing, of another type, or zero (read
// through the process's snapshot of the key).
bool ProxyEnabledIsOff();

}  // namespace mv::webproxy
