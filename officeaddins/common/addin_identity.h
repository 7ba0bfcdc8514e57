#pragma once
// What tells the word-processor, presentation, spreadsheet and mail add-ins
// apart: their COM identity, titles, host name, help file and settings place.

#include <string>
#include <string_view>
#include <vector>

namespace mv::officeaddins {

enum class AddinHost { Word, PowerPoint2000, PowerPoint2002, Excel, Outlook2000, Outlook2002 };

struct AddinIdentity {
    AddinHost host;
    std::u16string_view progId;        // the designer's ProgID
    std::u16string_view clsid;         // the designer's class, braced
    std::u16string_view title;         // named in the error box
    std::u16string_view friendlyName;  // the host key's FriendlyName and Description
    std::u16string_view hostName;      // sent to the button utility
    std::u16string_view helpFile;
    std::u16string_view settingsApplication;  // of the output-mode setting
    std::u16string_view settingsSection;
    std::u16string_view addinsKey;        // the host's Addins key under HKEY_CURRENT_USER
    bool caretInHeaderBox;                // the error box knows number 4605
};

const AddinIdentity& IdentityOf(AddinHost host);
// The add-in's host key: the Addins key with the ProgID below it.
std::u16string HostKeyOf(const AddinIdentity& identity);
const std::vector<AddinIdentity>& AllAddinIdentities();
// Null for a ProgID of none of the add-ins.
const AddinIdentity* IdentityOfProgId(std::u16string_view progId);

inline constexpr std::u16string_view kSettingsApplication = u"PiloTXComAddIn";
inline constexpr std::u16string_view kOutputModeValue = u"OutputMode";
// Every message box of the add-ins carries this title.
inline constexpr std::u16string_view kAddinMessageTitle = u"テンゾ英和！ルリズ翻訳";

}  // namespace mv::officeaddins
