#include "webproxy/app/web_proxy_module.h"

namespace mv::webproxy {

CExeModule& CExeModule::Instance() {
    // Never destroyed: objects released during process exit may still unlock it.
    static CExeModule* module = new CExeModule();
    return *module;
}

namespace {
// Made while the program starts, so that it is the process's current module.
[[maybe_unused]] CExeModule& startupModule = CExeModule::Instance();
}  // namespace

}  // namespace mv::webproxy
