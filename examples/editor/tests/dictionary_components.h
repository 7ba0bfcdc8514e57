#pragma once
// Three dictionary components (Dict.A, Dict.B, Dict.C, in that order) in the
// test's registry, whose server file exists, for the programs' dictionary menus.

#include <fstream>
#include <string>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/editor/component_table.h"
#include "testsupport/temp_dir.h"

namespace mv::examples::testing {

inline void RegisterThreeDictionaries() {
    using applet::testing::WriteDword;
    using applet::testing::WriteString;
    const std::string server = (mv::testing::ProcessTempDir() / "dictionary-server").string();
    std::ofstream(server) << "x";
    for (const char* name : {"A", "B", "C"}) {
        const std::string progId = std::string("Dict.") + name, clsid = std::string("{D1C7") + name + "}";
        WriteString(HKEY_CLASSES_ROOT, progId + "\\CLSID", "", clsid);
        WriteString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\LocalServer32", "", server);
        const std::string info = std::string(kComponentListKey) + "\\" + progId + "\\Info0";
        WriteDword(HKEY_LOCAL_MACHINE, info, "GroupID", kDictionaryGroup);
        WriteDword(HKEY_LOCAL_MACHINE, info, "Order", static_cast<DWORD>(name[0]));
        WriteString(HKEY_LOCAL_MACHINE, info, "Text", name);
    }
}

}  // namespace mv::examples::testing
