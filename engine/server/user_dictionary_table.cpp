/*
 * Keeps at most one listed file object per canonical path and hands out interfaces to it.
 * GetOrCreate and RunIfNotOpen turn the path into the map key and probe the listed object;
 * GetOrCreate then loads a new one if none is alive, while RunIfNotOpen runs its action. The map
 * holds bare pointers without references, so a file has to enter through Register and leave
 * through Unregister before its memory goes. One recursive mutex guards the map and the factory.
 */
#include "engine/server/user_dictionary_table.h"

#include <filesystem>

#include "engine/base/paths.h"
#include "platform/win32/codepage.h"
#include "platform/win32/errors.h"

namespace mv {

MyFileROTImplementation& MyFileROTImplementation::Instance() {
    // Never deleted, so a file destroyed late in process exit can still unregister.
    static auto* table = new MyFileROTImplementation;
    return *table;
}

// The canonical path: both separators accepted, the path made absolute, "."
// and ".." and symbolic links of the existing part resolved. Throws when the
// path cannot be made canonical.
std::u16string MyFileROTImplementation::NormalizeUserDictionaryPath(const char16_t* path) {
    std::string narrow = GetLongPath(ToNarrow(path ? path : u"", CP_ACP));
    for (char& c : narrow)
        if (c == '\\') c = '/';
    // Made absolute first, since weakly_canonical can leave a relative path relative when no part
    // of it exists.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(narrow));
    return ToWide(canonical.string(), CP_ACP);
}

HRESULT MyFileROTImplementation::GetOrCreate(REFCLSID classId, DWORD classContext, const char16_t* path,
                                             DWORD loadMode, REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Held through the whole load, so a second thread asking for the same path waits and then
    // finds the listed object instead of loading another.
    std::lock_guard guard(mutex_);
    std::u16string key;
    try {
        key = NormalizeUserDictionaryPath(path);
    } catch (...) {
        return E_FAIL;
    }

    const auto found = files_.find(key);
    if (found != files_.end()) {
        // E_NOINTERFACE comes from a live file, so it goes back to the caller; making a second
        // object for the path would break the one-per-file rule.
        const HRESULT result = found->second->QueryInterfaceIfAlive(riid, out);
        if (SUCCEEDED(result) || result == E_NOINTERFACE) return result;
        // A dying or broken file: its successor takes the key.
        files_.erase(found);
    }

    TableListedFile* file = nullptr;
    HRESULT result = CreateObject(classId, classContext, &file);
    if (FAILED(result)) return result;
    if (!file) return E_FAIL;
    result = file->LoadFile(key.c_str(), loadMode);
    if (SUCCEEDED(result)) result = file->Unknown()->QueryInterface(riid, out);
    // Drops the creation reference on both outcomes: after success the interface in `out` keeps
    // the file, after a failure this call keeps nothing.
    file->Unknown()->Release();
    return result;
}

HRESULT MyFileROTImplementation::CreateObject(REFCLSID, DWORD, TableListedFile** file) {
    *file = nullptr;
    Factory factory = nullptr;
    {
        // The lock here covers only the read of the pointer, but a call from GetOrCreate still
        // runs the factory under the outer lock.
        std::lock_guard guard(mutex_);
        factory = factory_;
    }
    return factory ? factory(*this, file) : E_NOTIMPL;
}

void MyFileROTImplementation::SetObjectFactory(Factory factory) {
    std::lock_guard guard(mutex_);
    factory_ = factory;
}

HRESULT MyFileROTImplementation::RunIfNotOpen(const char16_t* path, const std::function<HRESULT()>& action) {
    std::lock_guard guard(mutex_);
    std::u16string key;
    try {
        key = NormalizeUserDictionaryPath(path);
    } catch (...) {
        return E_FAIL;
    }
    const auto found = files_.find(key);
    if (found != files_.end()) {
        IUnknown* alive = nullptr;
        // The reference only proves that the object is alive and is given back at once. A listed
        // object that fails the probe does not block the action.
        if (SUCCEEDED(found->second->QueryInterfaceIfAlive(IID_IUnknown, reinterpret_cast<void**>(&alive))) && alive) {
            alive->Release();
            return STG_E_SHAREVIOLATION;
        }
    }
    return action();
}

bool MyFileROTImplementation::Register(const char16_t* path, TableListedFile* file) {
    std::lock_guard guard(mutex_);
    try {
        // emplace keeps the first entry, so a second file with the same key gets false.
        return files_.emplace(NormalizeUserDictionaryPath(path), file).second;
    } catch (...) {
        return false;
    }
}

bool MyFileROTImplementation::Unregister(const char16_t* path, TableListedFile* file) {
    std::lock_guard guard(mutex_);
    try {
        const auto found = files_.find(NormalizeUserDictionaryPath(path));
        if (found == files_.end() || found->second != file) return false;
        files_.erase(found);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace mv
