#pragma once
// The mail proxy's two registry sections below
// HKEY_CURRENT_USER\Software\<maker>\<product>: where the proxy listens and
// relays to, and which mails it translates. A key object holds nothing open
// between accesses; make one where a value is needed.
#include <string>

#include "clientbase/appbase/registry_interface.h"

namespace mv::mail {

class MailProxyPrefs : public client::RegistryInterface {
public:
    // Stores the names and walks the key once, creating what is missing.
    void SetKeyPath(std::string maker, std::string product, std::string section);

protected:
    MailProxyPrefs() = default;
    HKEY OpenKey() override;
    void CloseKey(HKEY key) override;
    // The product key below the maker key, created when missing.
    HKEY OpenProductKey(HKEY makerKey);

private:
    std::string maker_;
    std::string product_;
    std::string section_;
};

// "Proxy Server Preferences": ProxyBasedTranslationPort, MailServerAddress, MailServerPort.
class ProxyServerPrefs : public MailProxyPrefs {
public:
    ProxyServerPrefs();
};

// "Mailer Rule": the rule text and the translation switches.
class MailerRulePrefs : public MailProxyPrefs {
public:
    MailerRulePrefs();
};

inline constexpr DWORD kDefaultPop3Port = 110;

// The listening port; 110 when not stored.
DWORD ReadProxyPort(ProxyServerPrefs& prefs);
// The relay's server port; 110 when not stored.
DWORD ReadMailServerPort(ProxyServerPrefs& prefs);

// A translation setting; its default is written back when the value is absent.
bool ReadBoolWithDefault(MailerRulePrefs& prefs, const char* name, bool fallback);
DWORD ReadNumberWithDefault(MailerRulePrefs& prefs, const char* name, DWORD fallback);

inline constexpr const char* kAllMailValue = "AllMail";
inline constexpr const char* kAutoRecognizeValue = "AutoRecognize";
inline constexpr const char* kMailLimitSizeValue = "Mail Limit Size";
inline constexpr const char* kEnglishRateValue = "English Rate";
inline constexpr const char* kMailerRuleValue = "Mailer Rule";
inline constexpr const char* kProxyPortValue = "ProxyBasedTranslationPort";
inline constexpr const char* kMailServerAddressValue = "MailServerAddress";
inline constexpr const char* kMailServerPortValue = "MailServerPort";

}  // namespace mv::mail
