/*
 * Ties the two preference files to their registry places and fills the settings struct value by
 * value. ProxyServerSettingsSnapshot uses Read as its loader, while ProxyEnabledIsOff asks that
 * snapshot instead of opening the key itself.
 */
#include "webproxy/tenzo/tenzo_proxy_pref_files.h"

#include "webproxy/tenzo/proxy_server_settings_snapshot.h"

namespace mv::webproxy {
namespace {

// These names have to agree with kProxyServerPrefsKey: the snapshot watches that path, while Read
// opens the key through SetLocation. If only one changed, writes to the key being read would no
// longer trigger a new read.
constexpr const char* kMaker = "Merovance";
constexpr const char* kApplication = "Dod Ozuzidevov";

}  // namespace

HTTPProxyMainPrefFile::HTTPProxyMainPrefFile() { SetLocation(kMaker, kApplication, "Proxy Server Preferences"); }

HTTPProxyTranslationPrefFile::HTTPProxyTranslationPrefFile() {
    SetLocation(kMaker, kApplication, "Translation Engine Preferences");
}

MultiProxyServerSettings MultiProxyServerSettings::Read() {
    MultiProxyServerSettings settings;
    HTTPProxyMainPrefFile file;
    // Each read leaves the default in place when the value is missing or of another type.
    file.ReadBool(kProxyEnabledValue, settings.proxyEnabled);
    file.ReadString(kProxyExcludeValue, settings.proxyExclude);
    file.ReadDWord(kInitialPageTranslationValue, settings.initialPageTranslation);
    file.ReadBool(kTaskBarIconValue, settings.taskBarIcon);
    file.ReadString(kOuterProxyNameValue, settings.outerProxyName);
    file.ReadDWord(kOuterProxyPortValue, settings.outerProxyPort);
    file.ReadDWord(kTranslationPortValue, settings.proxyBasedTranslationPort);
    file.ReadDWord(kGoThroughOuterProxyValue, settings.goThroughOuterProxy);
    file.ReadString(kOuterProxyExcludeValue, settings.outerProxyExclude);
    return settings;
}

bool ProxyEnabledIsOff() { return !ProxyServerSettingsSnapshot::Instance().Get().proxyEnabled; }

}  // namespace mv::webproxy
