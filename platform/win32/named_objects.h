#pragma once
// The process's namespace of named kernel objects (events, mutexes and
// semaphores share it, as they do on Windows).

#include <functional>
#include <memory>
#include <string>

#include "platform/win32/kernel_object.h"

namespace mv::win32 {

// The name without a "Global\" or "Local\" prefix: there is one session.
std::string NormaliseObjectName(std::string name);

// The live object of that name, or the one `make` returns (registered under
// the name). `existed` tells which. Null from `make` registers nothing.
std::shared_ptr<KernelObject> FindOrAddNamedObject(
    const std::string& name, const std::function<std::shared_ptr<KernelObject>()>& make, bool& existed);
std::shared_ptr<KernelObject> FindNamedObject(const std::string& name);

// The name of an optional wide object name in UTF-8.
std::string ObjectNameFromWide(LPCWSTR name);

}  // namespace mv::win32
