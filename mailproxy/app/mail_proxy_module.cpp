#include "mailproxy/app/mail_proxy_module.h"

#include "platform/com/activation.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"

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

void MailProxyModule::OnLastUnlock() {
    MainLoop* loop = loop_.load(std::memory_order_acquire);
    if (!loop) return;
    if (CoSuspendClassObjects() != S_OK) return;
    loop->Quit();
}

MessageLoop::MessageLoop() : threadId_(GetCurrentThreadId()) {
    // The queue exists before anyone can post WM_QUIT to it.
    MSG ignored;
    PeekMessageA(&ignored, nullptr, 0, 0, PM_NOREMOVE);
}

void MessageLoop::Run() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
}

void MessageLoop::Quit() { PostThreadMessageA(threadId_, WM_QUIT, 0, 0); }

}  // namespace mv::mail
