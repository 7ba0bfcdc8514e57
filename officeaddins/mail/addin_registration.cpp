/*
 * Writes and removes the registry entries of the mail add-in builds and answers whether a build
 * may connect. Registration runs in a fixed order: the COM class, the host key, then the mail
 * extension, each started only if the step before succeeded. A failure in any of them leads to the
 * same removal that unregistering uses. The load behaviour written here is the value that the
 * connection check later reads back.
 */
#include "officeaddins/mail/addin_registration.h"

#include "officeaddins/mail/extension_install.h"
#include "platform/win32/codepage.h"
#include "platform/win32/errors.h"
#include "platform/win32/registry.h"

namespace mv::officeaddins::mail {

// The texts are copied as UTF-8, but hostProgram is kept as a bare pointer, so it must outlive the
// identity; the two constants below pass string literals.
MailAddinIdentity::MailAddinIdentity(AddinHost host, const char* hostProgram, bool checksHostKey)
    : m_host(host),
      m_progId(ToNarrow(IdentityOf(host).progId, CP_UTF8)),
      m_clsid(ToNarrow(IdentityOf(host).clsid, CP_UTF8)),
      m_friendlyName(ToNarrow(IdentityOf(host).friendlyName, CP_UTF8)),
      m_title(ToNarrow(IdentityOf(host).title, CP_UTF8)),
      m_hostProgram(hostProgram),
      m_checksHostKey(checksHostKey) {}

// The first identity makes MailAddinMayConnect look at the host key and the mail tab; with the
// second it returns true whatever the registry holds.
const MailAddinIdentity kMailAddin2000(AddinHost::Outlook2000, "mvmailhost", true);
const MailAddinIdentity kMailAddin2002(AddinHost::Outlook2002, "mvmailhost2002", false);

namespace {

namespace fs = std::filesystem;

std::u16string Wide(std::string_view utf8) { return ToWide(utf8, CP_UTF8); }

// Creates the key and sets its string values (an empty name is the default value).
LONG WriteKey(HKEY root, std::string_view path, std::initializer_list<std::pair<std::string_view, std::string>> values) {
    HKEY key = nullptr;
    LONG status = RegCreateKeyExW(root, reinterpret_cast<LPCWSTR>(Wide(path).c_str()), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    for (const auto& [name, value] : values) {
        const std::u16string text = Wide(value);
        // The size is in bytes and includes the terminating null: Apartment has 9 characters, so
        // (9 + 1) * 2 = 20 bytes.
        status = RegSetValueExW(key, reinterpret_cast<LPCWSTR>(Wide(name).c_str()), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
        // The first failure ends the loop but still closes the key; values already written stay
        // until the caller removes them.
        if (status != ERROR_SUCCESS) break;
    }
    RegCloseKey(key);
    return status;
}

// WriteKey creates the key but writes only strings, so the key is opened again for the numeric
// LoadBehavior.
LONG WriteHostKey(const MailAddinIdentity& identity) {
    const std::string path = std::string(kMailAddinsKey) + "\\" + identity.m_progId;
    LONG status = WriteKey(HKEY_CURRENT_USER, path,
                           {{"FriendlyName", identity.m_friendlyName}, {"Description", identity.m_friendlyName}});
    if (status != ERROR_SUCCESS) return status;
    HKEY key = nullptr;
    status = RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (status != ERROR_SUCCESS) return status;
    const DWORD loadAtStart = 3;
    status = RegSetValueExA(key, "LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&loadAtStart),
                            sizeof(loadAtStart));
    RegCloseKey(key);
    return status;
}

// Links the class and the ProgID in both directions, so either can be looked up from the other.
// Each step runs only while status is still ERROR_SUCCESS, so the first error is the one returned.
LONG WriteClass(const MailAddinIdentity& identity, const fs::path& library) {
    const std::string classKey = std::string("CLSID\\") + identity.m_clsid;
    LONG status = WriteKey(HKEY_CLASSES_ROOT, classKey, {{"", "OutlookAddInDesigner"}});
    if (status == ERROR_SUCCESS) {
        // The path is made absolute because a relative one would depend on the current folder of
        // the process that loads the class.
        status = WriteKey(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32",
                          {{"", fs::absolute(library).string()}, {"ThreadingModel", "Apartment"}});
    }
    if (status == ERROR_SUCCESS) status = WriteKey(HKEY_CLASSES_ROOT, classKey + "\\ProgID", {{"", identity.m_progId}});
    if (status == ERROR_SUCCESS) status = WriteKey(HKEY_CLASSES_ROOT, identity.m_progId, {{"", "OutlookAddInDesigner"}});
    if (status == ERROR_SUCCESS) {
        status = WriteKey(HKEY_CLASSES_ROOT, std::string(identity.m_progId) + "\\CLSID", {{"", identity.m_clsid}});
    }
    return status;
}

// Both results are ignored, so a key that is already gone does not stop the removal; the second
// call takes the key itself if it is still there.
void DeleteTree(HKEY root, const std::string& path) { RegDeleteTreeA(root, path.c_str()); RegDeleteKeyA(root, path.c_str()); }

}  // namespace

HRESULT RegisterMailAddin(const MailAddinIdentity& identity, const fs::path& library, const fs::path& home) {
    const fs::path folder = fs::absolute(library).parent_path();
    LONG status = WriteClass(identity, library);
    if (status == ERROR_SUCCESS) status = WriteHostKey(identity);
    // ERROR_SUCCESS maps to S_OK, so result already holds the right answer if the extension
    // installs too.
    HRESULT result = HRESULT_FROM_WIN32(status);
    if (status == ERROR_SUCCESS &&
        !InstallMailExtension(home, folder / std::string(kExtensionFolderName), folder / identity.m_hostProgram)) {
        // No mail profile to install into, or a file that cannot be written.
        result = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    }
    // The removal works by key path and does not track which step was reached. Its own result is
    // dropped so that the caller gets the first failure.
    if (FAILED(result)) UnregisterMailAddin(identity, home);
    return result;
}

HRESULT UnregisterMailAddin(const MailAddinIdentity& identity, const fs::path& home) {
    DeleteTree(HKEY_CURRENT_USER, std::string(kMailAddinsKey) + "\\" + identity.m_progId);
    DeleteTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + identity.m_clsid);
    DeleteTree(HKEY_CLASSES_ROOT, identity.m_progId);
    // The result speaks for the extension alone; the registry deletions above do not report.
    return UninstallMailExtension(home) ? S_OK : HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
}

std::optional<DWORD> MailAddinLoadBehavior(const MailAddinIdentity& identity) {
    const std::string path = std::string(kMailAddinsKey) + "\\" + identity.m_progId;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LONG status =
        RegQueryValueExA(key, "LoadBehavior", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    // A LoadBehavior of another type or size counts as missing, so a string "3" gives none.
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) return std::nullopt;
    return value;
}

bool MailAddinMayConnect(const MailAddinIdentity& identity, bool mailTabOpen) {
    // The registry is read only for a build that checks and when a mail tab is open. A missing
    // value compares unequal to 3, so it refuses the connection.
    return !identity.m_checksHostKey || (mailTabOpen && MailAddinLoadBehavior(identity) == DWORD{3});
}

}  // namespace mv::officeaddins::mail
