#include "browserbar/host/native_host.h"

#include <poll.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "browserbar/host/native_frame.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"

namespace mv::browserbar::host {

namespace {

using Batch = std::vector<Json::Value>;

// lParam owns a Batch.
constexpr UINT kMessagesArrived = WM_APP + 0x100;
constexpr UINT kInputEnded = WM_APP + 0x101;
// A batch stays small enough that serving it never starves the engine's callbacks.
constexpr std::size_t kMaxBatch = 64;

bool MoreInputWaiting(int input) {
    pollfd waiting{input, POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN);
}

void ReadInput(int input, DWORD target) {
    std::string text;
    bool ended = false;
    while (!ended) {
        auto batch = std::make_unique<Batch>();
        do {
            if (ReadFrame(input, text) != FrameRead::Frame) {
                ended = true;
                break;
            }
            Json::Value message;
            if (ParseMessage(text, message)) batch->push_back(std::move(message));
        } while (batch->size() < kMaxBatch && MoreInputWaiting(input));
        if (batch->empty()) continue;
        if (PostThreadMessageW(target, kMessagesArrived, 0, reinterpret_cast<LPARAM>(batch.get()))) {
            batch.release();
        }
    }
    PostThreadMessageW(target, kInputEnded, 0, 0);
}

}  // namespace

NativeHost::NativeHost(int input, int output, Handler handler, PostedHandler posted)
    : input_(input), output_(output), handler_(std::move(handler)), posted_(std::move(posted)) {}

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
        if (msg.message == kMessagesArrived) {
            std::unique_ptr<Batch> batch(reinterpret_cast<Batch*>(msg.lParam));
            for (const Json::Value& message : *batch) handler_(*this, message);
            continue;
        }
        if (!msg.hwnd && msg.message >= WM_USER && msg.message < WM_APP) {
            if (posted_) posted_(msg.message);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // Messages still queued own their values.
    while (PeekMessageW(&msg, nullptr, kMessagesArrived, kMessagesArrived, PM_REMOVE)) {
        delete reinterpret_cast<Batch*>(msg.lParam);
    }
    return 0;
}

bool NativeHost::Send(const Json::Value& message) { return WriteFrame(output_, message); }

void NativeHost::Quit() { PostQuitMessage(0); }

}  // namespace mv::browserbar::host
