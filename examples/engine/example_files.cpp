/*
 * Builds the three example file paths from the user's data folder, the program folder and names
 * read from the registry.
 */
#include "examples/engine/example_files.h"

#include "clientbase/appbase/registry_interface_on_key.h"
#include "examples/applet/user_data_folder.h"
#include "platform/win32/registry.h"

namespace mv::examples {

bool LocateExampleFiles(const std::string& programFolder, ExampleFiles& files) {
    std::string folder;
    if (!applet::GetUserDataFolder("PiloExampleBrowser", folder)) return false;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kExampleBrowserKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    client::RegistryInterfaceOnKey values(key);
    std::string userName, memoName, systemName;
    // All three names are required. The output is assigned only after this check, so a failure
    // leaves the caller's struct unchanged.
    if (!values.ReadString("UserDictName", userName) || !values.ReadString("UserMemoName", memoName) ||
        !values.ReadString("SysDictName", systemName))
        return false;
    std::string program = programFolder;
    // Adds a slash only where needed; an empty program folder stays empty and gives a relative
    // path.
    if (!program.empty() && program.back() != '/') program += '/';
    files = {program + systemName, folder + "/" + userName, folder + "/" + memoName};
    return true;
}

}  // namespace mv::examples
