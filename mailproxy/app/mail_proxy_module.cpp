#include "mailproxy/app/mail_proxy_module.h"

namespace mv::mail {

MailProxyModule& MailProxyModule::Instance() {
    // Never destroyed: objects released during process exit may still unlock it.
    static MailProxyModule* module = new MailProxyModule();
    return *module;
}

namespace {
// Made while the program starts, so that it is the process's current module.
[[maybe_unused]] MailProxyModule& startupModule = MailProxyModule::Instance();
}  // namespace

}  // namespace mv::mail
