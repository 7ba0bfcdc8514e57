/*
 * Walks down from the user's Software key one level at a time, creating what is missing, and hands
 * the last key to the typed reads and writes of the base class.
 */
#include "clientbase/appbase/pref_file.h"

namespace mv::client {

namespace {

// Every level gets the same rights: creating subkeys serves the walk, reading and setting values
// serve the last key.
constexpr REGSAM kAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

// The key below the parent, created when missing; null when it cannot be had.
HKEY CreateLevel(HKEY parent, const std::string& name) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kAccess, nullptr, &key,
                        &disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

}  // namespace

void PrefFile::SetLocation(std::string maker, std::string application, std::string fileName) {
    maker_ = std::move(maker);
    productLine_ = "TenzoMulti";
    application_ = std::move(application);
    fileName_ = std::move(fileName);
    // Opening is what creates the chain. A failure here is ignored, since each later access walks
    // again.
    if (HKEY key = OpenKey()) CloseKey(key);
}

HKEY PrefFile::OpenKey() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, kAccess, &key) != ERROR_SUCCESS) return nullptr;
    // Each parent is closed as soon as its child has been tried, so one handle is held between
    // steps and none is left open when a level fails.
    for (const std::string* level : {&maker_, &productLine_, &application_, &fileName_}) {
        HKEY next = CreateLevel(key, *level);
        RegCloseKey(key);
        if (!next) return nullptr;
        key = next;
    }
    return key;
}

void PrefFile::CloseKey(HKEY key) { RegCloseKey(key); }

}  // namespace mv::client
