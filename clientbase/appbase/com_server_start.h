#pragma once
// The COM server start of a desktop program: "RegServer" and "UnregServer"
// on the command line register or remove the program and end it; otherwise
// the program's class objects are registered for other processes until it
// exits.

#include <string>
#include <vector>

#include "platform/com/categories.h"
#include "platform/com/com_ptr.h"
#include "platform/com/unknown.h"
#include "platform/win32/types.h"

namespace mv::atl {
struct TypeLibraryInfo;
}

namespace mv::client {

// One creatable class of the program.
struct ServerObjectEntry {
    const CLSID* clsid;
    ComPtr<IClassFactory> (*createClassObject)();
    // The class's own registry script (type "REGISTRY" in the program), 0 for none.
    WORD scriptId = 0;
    std::vector<CATID> implementedCategories;
};

struct ServerObjectMap {
    std::vector<ServerObjectEntry> objects;
    const atl::TypeLibraryInfo* typeLibrary = nullptr;  // none: nothing to register
};

class ComServerStart {
public:
    explicit ComServerStart(ServerObjectMap map);
    ~ComServerStart();
    ComServerStart(const ComServerStart&) = delete;
    ComServerStart& operator=(const ComServerStart&) = delete;

    // Joins COM and reads the command line: "UnregServer" removes the
    // program's script `scriptId`, each object's registration and categories
    // and the type library; "RegServer" writes them. Either leaves COM and
    // gives false (the program ends); otherwise true. Switches are matched
    // without regard to case.
    bool StartServer(WORD scriptId, const std::string& commandLine);

    // Registers every class object for other processes, for multiple use,
    // stopping at the first failure; true.
    bool RegisterClassObjects();
    // Revokes them and leaves COM, once; the quiet form swallows failures.
    void RevokeClassObjects();
    void RevokeClassObjectsQuietly() noexcept;

    // The result of the last registration or removal.
    HRESULT RegistrationResult() const { return registrationResult_; }

private:
    HRESULT Register(WORD scriptId, const std::string& programPath);
    HRESULT Unregister(WORD scriptId, const std::string& programPath);

    ServerObjectMap map_;
    std::vector<DWORD> cookies_;
    bool comJoined_ = false;
    bool registered_ = false;
    bool revoked_ = false;
    HRESULT registrationResult_ = S_OK;
};

}  // namespace mv::client
