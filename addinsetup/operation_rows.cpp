/*
 * Turns an application and column into the table entries that install and removal steps need, and
 * looks up or deletes per-user registry values for them. The table functions index by the numeric
 * value of the Application enumerators, so the enum and every table here must keep the same order.
 * Nothing is cached: each registry lookup reads again.
 */
#include "addinsetup/operation_rows.h"

#include <strings.h>

#include <algorithm>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/component_list.h"

#include "addinsetup/app_profile.h"
#include "platform/win32/registry.h"

namespace mv::addinsetup {

std::string Excel97SlotName(int slot) { return slot == 0 ? std::string("OPEN") : "OPEN" + std::to_string(slot); }

const RunningRow& RowRunning(Application application, int column) {
    using namespace running_rows;
    static const RunningRow* const kRows[3][6] = {
        {&kWriter2003, &kCalc2003, &kMail2003, &kImpress2003, &kAccess2003, &kFrontPage2003},
        {&kWriter2002, &kCalc2002, &kMail2002, &kImpress2002, &kAccess2002, &kFrontPage2002},
        {&kWriter2000, &kCalc2000, &kMail2000, &kImpress2000, &kAccess2000, &kFrontPage2000},
    };
    // A column other than 2003 or 2002 falls through to the 2000 row, so a wrong column is not
    // reported.
    const int c = column == 2003 ? 0 : column == 2002 ? 1 : 2;
    return *kRows[c][static_cast<int>(application)];
}

const char* ApplicationKeyName(Application application) {
    static const char* const kNames[] = {"Word", "Excel", "Outlook", "PowerPoint", "Access", "FrontPage"};
    return kNames[static_cast<int>(application)];
}

int RemovalKind(Application application, int column) {
    // The base is the kind of the column's first application: PowerPoint (3) in 2002 gives 11 + 3
    // = 14.
    const int base = column == 2003 ? 17 : column == 2002 ? 11 : 1;
    return base + static_cast<int>(application);
}

int FindExcel97OpenEntry(const std::string& path, std::string& name) {
    int found = 0;
    std::string ignored;
    // A hit here does not end the search, because the caller still needs the slot name from the
    // walk below.
    if (ReadBoundedString(HKEY_CURRENT_USER, kExcel97ManagerKey, path.c_str(), 256, ignored)) found = 1;
    HKEY key = nullptr;
    name = "OPEN";
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kExcel97OptionsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return found;
    RegCloseKey(key);
    for (int slot = 0; slot <= kExcel97LastSlot; ++slot) {
        name = Excel97SlotName(slot);
        std::string data;
        // The first slot that cannot be read ends the walk and stays in name as the free one. With
        // OPEN and OPEN1 holding other workbooks, name becomes OPEN2; entries behind such a gap
        // are not seen.
        if (!ReadBoundedString(HKEY_CURRENT_USER, kExcel97OptionsKey, name.c_str(), 256, data)) break;
        CPiloAddinSetupDoc::QuotePath(data, 0);
        if (strcasecmp(data.c_str(), path.c_str()) == 0) {
            found = 1;
            break;
        }
    }
    return found;
}

bool FindTaroProgram(const InstallationData& installation, std::string& program) {
    for (const char* name : kTaroProgIDValues) {
        if (FindProgIDServer(installation.Value(name), program)) return true;
    }
    return false;
}

std::string HostDisplayName(const std::vector<HostInstallation>& hosts, const std::string& progID) {
    for (const HostInstallation& host : hosts) {
        if (host.progID != progID) continue;
        // Mail and Browser are left out of the name, so such a host shows only its own name and
        // version.
        const std::string module = host.module == "Mail" || host.module == "Browser" ? std::string() : " " + host.module;
        return host.host + module + (host.version.empty() ? std::string() : " " + host.version);
    }
    std::string name = progID;
    std::replace(name.begin(), name.end(), '.', ' ');
    return name;
}

void DeleteProfileValue(const std::string& section, const std::string& entry) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kProfileKey) + "\\" + section).c_str(), 0, KEY_ALL_ACCESS,
                      &key) != ERROR_SUCCESS) {
        return;
    }
    RegDeleteValueA(key, entry.c_str());
    RegCloseKey(key);
}

}  // namespace mv::addinsetup
