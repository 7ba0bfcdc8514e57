#include "browserbar/host/native_host.h"

#include <memory>
#include <thread>
#include <utility>

#include "browserbar/host/native_frame.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"

namespace mv::browserbar::host {

namespace {

// lParam owns a Json::Value.
constexpr UINT kMessageArrived = WM_APP + 0x100;
constexpr UINT kInputEnded = WM_APP + 0x101;

void ReadInput(int input, DWORD target) {
    std::string text;
    for (;;) {
        FrameRead read = ReadFrame(input, text);
        if (read != FrameRead::Frame) break;
        auto message = std::make_unique<Json::Value>();
        if (!ParseMessage(text, *message)) continue;
        if (PostThreadMessageW(target, kMessageArrived, 0, reinterpret_cast<LPARAM>(message.get()))) {
            message.release();
        }
    }
    PostThreadMessageW(target, kInputEnded, 0, 0);
}

}  // namespace

NativeHost::NativeHost(int input, int output, Handler handler)
    : input_(input), output_(output), handler_(std::move(handler)) {}

int NativeHost::Run() {
    MSG msg{};
    // The queue exists once the thread has asked for it.
    PeekMessageW(&msg, nullptr, 0, 0, 0);
    std::thread reader(ReadInput, input_, GetCurrentThreadId());
    // The reader blocks in read() until the port closes; the process ends
    // with the port, so it is not waited for.
    reader.detach();
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == kInputEnded) break;
        if (msg.message == kMessageArrived) {
            std::unique_ptr<Json::Value> message(reinterpret_cast<Json::Value*>(msg.lParam));
            handler_(*this, *message);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // Messages still queued own their values.
    while (PeekMessageW(&msg, nullptr, kMessageArrived, kMessageArrived, PM_REMOVE)) {
        delete reinterpret_cast<Json::Value*>(msg.lParam);
    }
    return 0;
}

bool NativeHost::Send(const Json::Value& message) { return WriteFrame(output_, message); }

void NativeHost::Quit() { PostQuitMessage(0); }

}  // namespace mv::browserbar::host
