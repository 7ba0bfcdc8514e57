#pragma once
// The mail add-in as the add-in manager registers it: each build has its
// designer's identity (class, ProgID), its host key with the friendly name,
// the description and load behaviour 3, and its own host program. Register
// also installs the extension into the user's default mail profile and the
// host program's native-messaging manifest; unregister removes them all.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "officeaddins/common/addin_identity.h"
#include "platform/win32/types.h"

namespace mv::officeaddins::mail {

struct MailAddinIdentity {
    MailAddinIdentity(AddinHost host, const char* hostProgram, bool checksHostKey);

    AddinHost m_host;            // the shared identity (panel, help, error box)
    std::string m_progId;
    std::string m_clsid;         // braced
    std::string m_friendlyName;  // also the description
    std::string m_title;         // of the error report box
    const char* m_hostProgram;   // beside the registration library
    bool m_checksHostKey;        // the first build connects only with LoadBehavior 3 and an open mail tab

    const AddinIdentity& Shared() const { return IdentityOf(m_host); }
};

extern const MailAddinIdentity kMailAddin2000;
extern const MailAddinIdentity kMailAddin2002;

// HKEY_CURRENT_USER: the host's add-in keys, one per ProgID.
inline constexpr std::string_view kMailAddinsKey = "Software\\Microsoft\\Office\\Outlook\\Addins";
// The folder of the extension's files beside the host program.
inline constexpr std::string_view kExtensionFolderName = "tenzo-mail-addin";

// The registration library's DllRegisterServer/DllUnregisterServer: the
// library's folder holds the host program and the extension's folder; `home`
// is the user's home. S_OK, or the first failure (nothing of a failed
// registration is left).
HRESULT RegisterMailAddin(const MailAddinIdentity& identity, const std::filesystem::path& library,
                          const std::filesystem::path& home);
HRESULT UnregisterMailAddin(const MailAddinIdentity& identity, const std::filesystem::path& home);

// The host key's LoadBehavior; none when the key or the value is missing.
std::optional<DWORD> MailAddinLoadBehavior(const MailAddinIdentity& identity);
// Whether the host program may make its menu entries: a build that checks
// needs the host key with LoadBehavior 3.
// `mailTabOpen`: the mail program shows a mail tab (its active explorer).
bool MailAddinMayConnect(const MailAddinIdentity& identity, bool mailTabOpen);

}  // namespace mv::officeaddins::mail
