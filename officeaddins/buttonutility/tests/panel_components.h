#pragma once
// Panel components in the test's registry: each an entry of the component
// list with its group and order, installed (its server file exists) or not.

#include <fstream>
#include <string>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/editor/component_table.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins::testing {

struct PanelComponent {
    const char* progId;
    DWORD group;
    DWORD order;
    const char* text;
    bool installed = true;
};

inline void RegisterPanelComponent(const PanelComponent& component) {
    using applet::testing::WriteDword;
    using applet::testing::WriteString;
    const std::string server = (mv::testing::ProcessTempDir() / "panel-server").string();
    std::ofstream(server) << "x";
    const std::string clsid = std::string("{") + component.progId + "}";
    WriteString(HKEY_CLASSES_ROOT, std::string(component.progId) + "\\CLSID", "", clsid);
    WriteString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\LocalServer32", "",
                component.installed ? server : server + "-missing");
    const std::string info = std::string(examples::kComponentListKey) + "\\" + component.progId + "\\Info0";
    WriteDword(HKEY_LOCAL_MACHINE, info, "GroupID", component.group);
    WriteDword(HKEY_LOCAL_MACHINE, info, "Order", component.order);
    WriteString(HKEY_LOCAL_MACHINE, info, "Text", component.text);
}

}  // namespace mv::officeaddins::testing
