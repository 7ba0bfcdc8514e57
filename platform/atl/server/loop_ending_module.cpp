/*
 * Turns a server's last unlock into the end of its main loop. Quit posts WM_QUIT to the thread
 * that constructed the MessageLoop, so Run belongs on that thread.
 */
#include "platform/atl/server/loop_ending_module.h"

#include "platform/com/activation.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"

namespace mv::atl {

void LoopEndingModule::OnLastUnlock() {
    MainLoop* loop = Loop();
    if (!loop) return;
    // Unless suspending succeeds, the loop keeps running.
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

}  // namespace mv::atl
