/*
 * Holds the fixed table that tells the add-ins apart and finds its rows by host or by ProgID. The
 * table is built on first use and is const from then on. The lookups hand out references and
 * pointers into it instead of copies, so callers may keep them while the program runs but must not
 * free them.
 */
#include "officeaddins/common/addin_identity.h"

namespace mv::officeaddins {

const std::vector<AddinIdentity>& AllAddinIdentities() {
    // Rows are filled by position in the field order of AddinIdentity. Most neighbouring fields
    // have the same string type, so two swapped entries would still compile. The views point at
    // literals, which outlive every copy of a row.
    static const std::vector<AddinIdentity> identities = {
        {AddinHost::Word, u"PiloWord.PiloTXWordDesigner", u"{AB0B5DE2-50FB-4877-841D-41D64197FCAB}",
         u"テンゾ英和！ for Word", u"テンゾ英和！ for Word2000/2002/2003", u"Word", u"PiloTXWordAddin.hlp",
         kSettingsApplication, u"WordSetting", u"Software\\Microsoft\\Office\\Word\\Addins", true},
        {AddinHost::PowerPoint2000, u"PiloPowerPoint2000.PiloTXPPTDesigner", u"{543A8A5D-FDE8-4489-9253-724FBC64FA77}",
         u"テンゾ英和！ for PowerPoint", u"テンゾ英和！ for PowerPoint2000/2002/2003", u"PowerPoint",
         u"PiloTXPPTAddin.hlp", kSettingsApplication, u"PPTSetting", u"Software\\Microsoft\\Office\\PowerPoint\\Addins",
         true},
        {AddinHost::PowerPoint2002, u"PiloPowerPoint2002.PiloTXPPTDesigner", u"{36450E7C-22A0-4277-82B6-C6AD7D187E65}",
         u"テンゾ英和！ for PowerPoint2002", u"テンゾ英和！ for PowerPoint2002", u"PowerPoint", u"PiloTXPPTAddin.hlp",
         kSettingsApplication, u"PPTSetting", u"Software\\Microsoft\\Office\\PowerPoint\\Addins", false},
        {AddinHost::Excel, u"PiloExcel.PiloTXExcelDesigner", u"{3806065A-87DE-44A6-861C-50FAD8546671}",
         u"テンゾ英和！ for Excel", u"テンゾ英和！ for Excel2000/2002/2003", u"Excel", u"PiloTXExcelAddin.hlp",
         kSettingsApplication, u"ExcelSetting", u"Software\\Microsoft\\Office\\Excel\\Addins", true},
        // The mail add-ins: both builds share host name, help file and settings.
        {AddinHost::Outlook2000, u"PiloTXOL2000AddIn.OutlookAddInDesigner", u"{804B179F-E87D-47AE-A774-53F2E87D997F}",
         u"テンゾ英和！ for Outlook", u"テンゾ英和！ for Outlook2000/2002/2003", u"Outlook", u"PiloTXOutlookAddin.hlp",
         u"PiloTXOutlookAddIn", u"TXSetting", u"Software\\Microsoft\\Office\\Outlook\\Addins", false},
        {AddinHost::Outlook2002, u"PiloTXOL2002AddIn.OutlookAddInDesigner", u"{B39408CC-BB87-428B-A0E1-5ABB7B54E861}",
         u"テンゾ英和！ for Outlook2002", u"テンゾ英和！ for Outlook2002", u"Outlook", u"PiloTXOutlookAddin.hlp",
         u"PiloTXOutlookAddIn", u"TXSetting", u"Software\\Microsoft\\Office\\Outlook\\Addins", false},
    };
    return identities;
}

// Searches the table from the top, so the first row with this host wins.
const AddinIdentity& IdentityOf(AddinHost host) {
    for (const AddinIdentity& identity : AllAddinIdentities())
        if (identity.host == host) return identity;
    // A host without a row gets the first one, Word, which keeps the returned reference valid. A
    // new enumerator therefore needs its own row, or it will silently act as Word.
    return AllAddinIdentities().front();
}

// For Word this gives "Software\Microsoft\Office\Word\Addins\PiloWord.PiloTXWordDesigner". The
// root key is not part of the text.
std::u16string HostKeyOf(const AddinIdentity& identity) {
    return std::u16string(identity.addinsKey) + u"\\" + std::u16string(identity.progId);
}

// The comparison is exact, letter case included. The pointer refers to the shared table row.
const AddinIdentity* IdentityOfProgId(std::u16string_view progId) {
    for (const AddinIdentity& identity : AllAddinIdentities())
        if (identity.progId == progId) return &identity;
    return nullptr;
}

}  // namespace mv::officeaddins
