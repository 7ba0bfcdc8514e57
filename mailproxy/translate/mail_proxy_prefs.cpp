/*
 * Opens or creates the registry section of a preferences object and reads settings from it with
 * defaults. A constructor hands the three key names to SetKeyPath, which has to run before an
 * access, because OpenKey builds its path from them. OpenKey returns a handle that CloseKey
 * releases. The read functions at the end start from a default and keep it when the value can't be
 * read; the two for mailer rules also write it back.
 */
#include "mailproxy/translate/mail_proxy_prefs.h"

namespace mv::mail {
namespace {

constexpr REGSAM kAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

// RegCreateKeyExA opens a key that already exists, so one call serves both cases. The caller owns
// the handle; null means failure.
HKEY CreateLevel(HKEY parent, const std::string& name) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kAccess, nullptr, &key,
                        &disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

}  // namespace

void MailProxyPrefs::SetKeyPath(std::string maker, std::string product, std::string section) {
    maker_ = std::move(maker);
    product_ = std::move(product);
    section_ = std::move(section);
    // Opened only so that missing levels are created; the handle isn't kept.
    if (HKEY key = OpenKey()) CloseKey(key);
}

HKEY MailProxyPrefs::OpenProductKey(HKEY makerKey) { return CreateLevel(makerKey, product_); }

HKEY MailProxyPrefs::OpenKey() {
    // The key is nearly always there already: opening it only reads the
    // registry, where walking it with creation would write at every level.
    HKEY existing = nullptr;
    const std::string path = "Software\\" + maker_ + "\\" + product_ + "\\" + section_;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, kAccess, &existing) == ERROR_SUCCESS) return existing;
    HKEY software = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, kAccess, &software) != ERROR_SUCCESS) return nullptr;
    HKEY maker = CreateLevel(software, maker_);
    // Parent handles are closed before the child is checked for null, so a failing level leaves
    // none open.
    RegCloseKey(software);
    if (!maker) return nullptr;
    HKEY product = OpenProductKey(maker);
    RegCloseKey(maker);
    if (!product) return nullptr;
    HKEY section = CreateLevel(product, section_);
    RegCloseKey(product);
    return section;
}

void MailProxyPrefs::CloseKey(HKEY key) { RegCloseKey(key); }

ProxyServerPrefs::ProxyServerPrefs() { SetKeyPath("Merovance", "PiloMailProxy", "Proxy Server Preferences"); }

MailerRulePrefs::MailerRulePrefs() { SetKeyPath("Merovance", "PiloMailProxy", "Mailer Rule"); }

DWORD ReadProxyPort(ProxyServerPrefs& prefs) {
    DWORD port = kDefaultPop3Port;
    prefs.ReadDWord(kProxyPortValue, port);
    return port;
}

DWORD ReadMailServerPort(ProxyServerPrefs& prefs) {
    DWORD port = kDefaultPop3Port;
    prefs.ReadDWord(kMailServerPortValue, port);
    return port;
}

bool ReadBoolWithDefault(MailerRulePrefs& prefs, const char* name, bool fallback) {
    bool flag = fallback;
    if (!prefs.ReadBool(name, flag)) {
        // Set again so that the result doesn't depend on what a failed read left in flag.
        flag = fallback;
        prefs.WriteInt(name, fallback ? 1 : 0);
    }
    return flag;
}

DWORD ReadNumberWithDefault(MailerRulePrefs& prefs, const char* name, DWORD fallback) {
    DWORD value = fallback;
    if (!prefs.ReadDWord(name, value)) {
        value = fallback;
        prefs.WriteInt(name, static_cast<LONG>(fallback));
    }
    return value;
}

}  // namespace mv::mail
