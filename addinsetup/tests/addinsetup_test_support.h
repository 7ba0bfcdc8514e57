#pragma once
// Registry fixtures of the add-in manager's tests: components with server files.

#include <string>

#include "examples/applet/tests/applet_test_support.h"
#include "testsupport/temp_dir.h"

namespace mv::addinsetup::testing {

using mv::applet::testing::KeyExists;
using mv::applet::testing::WriteDword;
using mv::applet::testing::WriteString;

// Registers `progID` with a class whose LocalServer32 is `server`.
inline void RegisterClass(const std::string& progID, const std::string& classId, const std::string& server,
                          const char* serverKind = "LocalServer32") {
    WriteString(HKEY_CLASSES_ROOT, progID + "\\CLSID", "", classId);
    WriteString(HKEY_CLASSES_ROOT, "CLSID\\" + classId + "\\" + serverKind, "", server);
}

}  // namespace mv::addinsetup::testing
