#pragma once
// The process's table of open user-dictionary files: one file object per
// file, however its path is spelled. The table holds no reference; a file
// lists itself after a successful load and leaves when it is destroyed.
//
// Paths are keyed by their canonical spelling (each existing component in
// its on-disk form); letter case is kept, since paths here are
// case-sensitive.

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "engine/base/table_listed_file.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace mv {

class FileROTImplementation {
public:
    virtual ~FileROTImplementation() = default;

    // The file object of the path with the requested interface: the listed
    // one, or a new one loaded with the load mode.
    virtual HRESULT GetOrCreate(REFCLSID classId, DWORD classContext, const char16_t* path, DWORD loadMode,
                                REFIID riid, void** out) = 0;
    // A new, empty file object with one reference.
    virtual HRESULT CreateObject(REFCLSID classId, DWORD classContext, TableListedFile** file) = 0;
};

class MyFileROTImplementation : public FileROTImplementation {
public:
    // The process's table.
    static MyFileROTImplementation& Instance();

    HRESULT GetOrCreate(REFCLSID classId, DWORD classContext, const char16_t* path, DWORD loadMode, REFIID riid,
                        void** out) override;
    // Without an installed factory there is no file object to make.
    HRESULT CreateObject(REFCLSID classId, DWORD classContext, TableListedFile** file) override;

    // Called by a file after its successful load; an existing entry of the
    // key stays (false).
    bool Register(const char16_t* path, TableListedFile* file);
    // Removes the key's entry when it is this file's, so that a dying file
    // never takes the entry of its successor. True when one was removed.
    bool Unregister(const char16_t* path, TableListedFile* file);

    // Runs the action under the table's lock unless a live file object is
    // listed for the path (STG_E_SHAREVIOLATION), so that no file of that
    // path is opened meanwhile. A path that cannot be made canonical: E_FAIL.
    HRESULT RunIfNotOpen(const char16_t* path, const std::function<HRESULT()>& action);

    using Factory = HRESULT (*)(MyFileROTImplementation& table, TableListedFile** file);
    void SetObjectFactory(Factory factory);

    static std::u16string NormalizeUserDictionaryPath(const char16_t* path);

private:
    std::recursive_mutex mutex_;  // a file registers during its load, on the loading thread
    std::map<std::u16string, TableListedFile*> files_;
    Factory factory_ = nullptr;
};

}  // namespace mv
