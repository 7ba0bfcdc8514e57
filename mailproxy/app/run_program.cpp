#include <cstdio>

#include "mailproxy/app/mail_proxy_module.h"
#include "mailproxy/app/mail_proxy_program_entry.h"
#include "mailproxy/app/mail_proxy_server.h"
#include "mailproxy/mail/mail_messages.h"
#include "platform/win32/codepage.h"

namespace mv::mail {

namespace {

// Without a display the warnings go to stderr; the module counts them as
// open while they are written, as it would a box.
void StderrWarning(const std::string& text) {
    MailProxyModule::Instance().WarningOpened();
    std::fprintf(stderr, "警告: %s\n", ToNarrow(ToWide(text, CP_SJIS), CP_UTF8).c_str());
    MailProxyModule::Instance().WarningClosed();
}

}  // namespace

int RunProgram(const std::string& arguments) {
    SetWarningBoxHook(StderrWarning);
    MessageLoop loop;
    const int result = RunMailProxyServer(arguments, loop);
    SetWarningBoxHook(nullptr);
    return result;
}

}  // namespace mv::mail
