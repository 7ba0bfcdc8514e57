/*
 * Turns a command line into a registration request and carries it out by filling a COM server
 * description with script numbers and handing it, with the program path, to the applet library's
 * registrar. In both directions the browser's menu entries are dealt with before the registrar is
 * called. The HRESULT returned is the registrar's alone; nothing from the menu step reaches the
 * caller.
 */
#include "addinsetup/addin_setup_registration.h"

#include <strings.h>

#include "addinsetup/component_list.h"
#include "addinsetup/ie_menu_ext_list.h"
#include "examples/applet/com_server_start.h"
#include "interfaces/addinsetup_dispatch.h"
#include "platform/win32/registry.h"

namespace mv::addinsetup {

namespace {

// ProductType of HKLM SOFTWARE\Merovance\TenzoIP; false when it cannot be read.
bool ReadProductType(int& type) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\TenzoIP", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    const bool read = ReadNumber(key, "ProductType", type);
    RegCloseKey(key);
    return read;
}

}  // namespace

// A dash inside a path merely starts a comparison that fails, and the scan goes on. With
// "my-tool.exe /RegServer" the rest after the dash is "tool.exe /RegServer", no match; after the
// slash it is "RegServer", a match. A trailing space or argument leaves the switch unrecognized.
RegistrationSwitch FindRegistrationSwitch(const char* commandLine) {
    if (!commandLine) return RegistrationSwitch::kNone;
    for (const char* p = commandLine; *p; ++p) {
        if (*p != '-' && *p != '/') continue;
        if (strcasecmp(p + 1, "UnregServer") == 0) return RegistrationSwitch::kUnregServer;
        if (strcasecmp(p + 1, "RegServer") == 0) return RegistrationSwitch::kRegServer;
    }
    return RegistrationSwitch::kNone;
}

HRESULT RegisterAddinSetup(const std::string& programPath, HMODULE resources) {
    // The browser's entries go back to the components' defaults at every registration.
    CIEMenuExtList().ResetBrowserEntries();

    mv::applet::ComServerDescription description;
    description.resources = resources;
    description.typeLibrary = &mv::interfaces::kPiloAddinSetupLib;
    description.scripts = {kClassScript};
    int productType = 0;
    if (ReadProductType(productType)) {
        description.scripts.push_back(productType == 1 ? kBareComponentScript : kComponentScript);
    }
    return mv::applet::RegisterComServer(description, programPath);
}

HRESULT UnregisterAddinSetup(const std::string& programPath, HMODULE resources) {
    CIEMenuExtList list;
    list.RemoveRegisteredEntries();
    mv::applet::ComServerDescription description;
    description.resources = resources;
    // Both component scripts are listed without reading ProductType, so removal does not depend on
    // the value registration saw.
    description.scripts = {kClassScript, kComponentScript, kBareComponentScript};
    return mv::applet::UnregisterComServer(description, programPath);
}

}  // namespace mv::addinsetup
