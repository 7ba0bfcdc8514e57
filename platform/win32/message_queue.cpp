// Per-thread message queues, thread timers and cross-thread sends.

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <unordered_map>

#include "platform/win32/kernel_object.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"

namespace mv::win32 {
namespace {

// Both hooks start null and are read without the wait-state lock, hence atomic. Until
// InstallWindowHooks sets them, WindowThread answers 0 and posts or sends to a window fail with
// ERROR_INVALID_WINDOW_HANDLE.
std::atomic<DWORD (*)(HWND)> g_windowThread{nullptr};
std::atomic<LRESULT (*)(HWND, UINT, WPARAM, LPARAM)> g_callProcedure{nullptr};

// A message sent from another thread, waiting to be served by the owner.
class SentMessage : public WaitableObject {
public:
    SentMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
        : window(window), message(message), wParam(wParam), lParam(lParam) {}
    // Once set, done is never cleared, so a sender that starts waiting after the answer arrived
    // still sees it.
    bool IsSignalledFor(DWORD) override { return done; }

    const HWND window;
    const UINT message;
    const WPARAM wParam;
    const LPARAM lParam;
    // Written by the serving thread under the wait-state lock before done is set. It keeps this 0
    // when the receiving thread ends with the message still queued.
    LRESULT result = 0;
    bool done = false;
};

// A timer is identified by window and id together; SetTimer and KillTimer both look for that pair.
// elapse is in milliseconds, and due is the next moment it may produce a WM_TIMER.
struct Timer {
    HWND window;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC procedure;
    WaitClock::time_point due;
};

struct Filter {
    HWND window = nullptr;
    UINT min = 0;
    UINT max = 0;

    // A null window accepts messages for any window and for none. The range is inclusive, and only
    // 0 with 0 switches it off: 0x0100 to 0x0102 lets WM_KEYDOWN, WM_KEYUP and WM_CHAR through,
    // while WM_TIMER (0x0113) stays behind.
    bool Matches(HWND messageWindow, UINT message) const {
        if (window == kThreadMessagesOnly) {
            if (messageWindow) return false;
        } else if (window && messageWindow != window) {
            return false;
        }
        return (min == 0 && max == 0) || (message >= min && message <= max);
    }
};

// Everything but the owner's identity is guarded by the wait-state lock; the
// queue is itself the object that a thread waits on for input.
class MessageQueue : public WaitableObject {
public:
    explicit MessageQueue(DWORD thread) : thread(thread) {}

    // Worked out from the queue's contents at each call, so the queue stays signalled until the
    // input is taken out, not just for one wake-up.
    bool IsSignalledFor(DWORD) override { return HasInput(WaitClock::now()); }

    // A timer falling due calls no WakeWaiters, so the wait has to learn from here when to look
    // again. The result is the earliest due time among timers the current mask and filter admit,
    // or max() when there is none.
    WaitClock::time_point RecheckBy(WaitClock::time_point) override {
        auto next = WaitClock::time_point::max();
        if (waitMask & QS_TIMER)
            for (const Timer& timer : timers)
                if (waitFilter.Matches(timer.window, WM_TIMER)) next = std::min(next, timer.due);
        return next;
    }

    // Reports what is in the queue regardless of waitMask and waitFilter, which belong to the last
    // wait. A pending quit counts as a posted message.
    DWORD Status(WaitClock::time_point now) const {
        DWORD bits = 0;
        if (!posted.empty() || quitPending) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
        if (!sent.empty()) bits |= QS_SENDMESSAGE;
        for (const Timer& timer : timers)
            if (timer.due <= now) bits |= QS_TIMER;
        return bits;
    }

    // Must agree with Retrieve on what counts as input. If this said yes to something Retrieve
    // passes over, GetMessageA would spin between the two; if it said no to something Retrieve
    // would hand out, the thread would sleep on it. That is why sent messages, the quit request
    // and a posted WM_QUIT skip the filter here as well.
    bool HasInput(WaitClock::time_point now) const {
        if ((waitMask & QS_SENDMESSAGE) && !sent.empty()) return true;
        if (waitMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) {
            if (quitPending) return true;
            for (const MSG& message : posted)
                if (message.message == WM_QUIT || waitFilter.Matches(message.hwnd, message.message)) return true;
        }
        if (waitMask & QS_TIMER)
            for (const Timer& timer : timers)
                if (timer.due <= now && waitFilter.Matches(timer.window, WM_TIMER)) return true;
        return false;
    }

    // The caller holds the wait-state lock. The message goes in first, so that whoever is woken
    // finds it.
    void Post(const MSG& message) {
        posted.push_back(message);
        WakeWaiters();
        if (inputNotifier) inputNotifier();
    }

    const DWORD thread;
    // Cleared when the owner thread ends. Another thread may still hold a reference for a moment,
    // and this flag stops QueueOfThread from handing the queue out then.
    bool alive = true;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    // Kept apart from posted so that Retrieve can deliver the matching posted messages before the
    // quit.
    bool quitPending = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    // The mask and filter of the owner's latest wait, written by WaitForInput before it blocks and
    // read by HasInput and RecheckBy. They are not reset afterwards; the next wait overwrites
    // them.
    DWORD waitMask = QS_ALLINPUT;
    Filter waitFilter;
    LONG lastMessageTime = 0;
    std::function<void()> inputNotifier;
};

// Queues by thread id; guarded by the wait-state lock.
std::unordered_map<DWORD, std::weak_ptr<MessageQueue>>& Queues() {
    // Allocated once and never destroyed, so a QueueHolder destructor running late in process exit
    // still finds the map.
    static auto* queues = new std::unordered_map<DWORD, std::weak_ptr<MessageQueue>>;
    return *queues;
}

// Call with the wait-state lock held. Returns null both for a thread that never made a queue and
// for one whose queue is being torn down.
std::shared_ptr<MessageQueue> QueueOfThread(DWORD thread) {
    auto it = Queues().find(thread);
    if (it == Queues().end()) return nullptr;
    auto queue = it->second.lock();
    return queue && queue->alive ? queue : nullptr;
}

struct QueueHolder {
    std::shared_ptr<MessageQueue> queue;
    // Runs as the owner thread ends. The queue is marked dead and unlisted under the same lock
    // that covers the release of its senders, so no new message can slip in after the sent list is
    // emptied.
    ~QueueHolder() {
        if (!queue) return;
        auto lock = LockWaitState();
        queue->alive = false;
        auto it = Queues().find(queue->thread);
        // Thread ids can be reused, so the entry is removed only if it still refers to this very
        // queue.
        if (it != Queues().end() && it->second.lock() == queue) Queues().erase(it);
        // Senders waiting for this thread get 0.
        for (auto& message : queue->sent) {
            message->done = true;
            message->WakeWaiters();
        }
        queue->sent.clear();
    }
};

thread_local QueueHolder t_queue;

// Creates and registers the calling thread's queue on first use. That step takes the wait-state
// lock, so callers fetch their queue before locking. The map holds only a weak reference; t_queue
// owns the queue for the thread's lifetime.
MessageQueue& OwnQueue() {
    if (!t_queue.queue) {
        const DWORD thread = GetCurrentThreadId();
        auto queue = std::make_shared<MessageQueue>(thread);
        auto lock = LockWaitState();
        Queues()[thread] = queue;
        t_queue.queue = std::move(queue);
    }
    return *t_queue.queue;
}

LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto call = g_callProcedure.load();
    return call ? call(window, message, wParam, lParam) : 0;
}

DWORD WindowThread(HWND window) {
    auto find = g_windowThread.load();
    return find && window ? find(window) : 0;
}

// Serves the messages other threads sent to this one; called without the lock.
void ServeSentMessages(MessageQueue& queue) {
    // The message leaves the list before its procedure runs, so a procedure that itself sends or
    // retrieves messages does not serve it a second time. The lock is released during the call
    // because the procedure may use the queue functions, which take it.
    for (;;) {
        auto lock = LockWaitState();
        if (queue.sent.empty()) return;
        auto message = std::move(queue.sent.front());
        queue.sent.pop_front();
        lock.unlock();
        const LRESULT result = CallProcedure(message->window, message->message, message->wParam, message->lParam);
        lock.lock();
        message->result = result;
        message->done = true;
        message->WakeWaiters();
    }
}

// Takes the next message under the filter: posted messages in order, then
// the quit request, then a due timer.
bool Retrieve(MessageQueue& queue, MSG* out, const Filter& filter, bool remove) {
    // Sent messages are served first and regardless of the filter, so even a narrow PeekMessageA
    // answers waiting senders.
    ServeSentMessages(queue);
    auto lock = LockWaitState();
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        // WM_QUIT passes every filter, otherwise a loop that reads only one window's messages
        // would never end.
        if (it->message != WM_QUIT && !filter.Matches(it->hwnd, it->message)) continue;
        *out = *it;
        if (remove) queue.posted.erase(it);
        queue.lastMessageTime = static_cast<LONG>(out->time);
        return true;
    }
    // Reached only when no posted message matched. After PostQuitMessage(3) with two matching
    // messages queued, the caller gets those two and then WM_QUIT with wParam 3.
    if (queue.quitPending) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, GetTickCount(), {}};
        if (remove) queue.quitPending = false;
        queue.lastMessageTime = static_cast<LONG>(out->time);
        return true;
    }
    const auto now = WaitClock::now();
    Timer* due = nullptr;
    // Among the due timers that match, the one longest overdue wins, so a fast timer cannot starve
    // a slower one.
    for (Timer& timer : queue.timers)
        if (timer.due <= now && filter.Matches(timer.window, WM_TIMER) && (!due || timer.due < due->due))
            due = &timer;
    if (due) {
        *out = MSG{due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->procedure), GetTickCount(), {}};
        // The next due time counts from now, not from the missed one, so delays do not pile up: a
        // 50 ms timer due at 100 and taken at 230 gives one WM_TIMER and is next due at 280.
        // Without remove it stays due and is found again.
        if (remove) due->due = now + std::chrono::milliseconds(due->elapse);
        queue.lastMessageTime = static_cast<LONG>(out->time);
        return true;
    }
    return false;
}

// Waits until the queue holds input of the mask (matching the filter).
DWORD WaitForInput(MessageQueue& queue, DWORD mask, const Filter& filter,
                   const std::vector<std::shared_ptr<WaitableObject>>& objects, bool waitAll, DWORD milliseconds) {
    {
        // Mask and filter must be in place before the wait begins, as HasInput judges the queue by
        // them. Callers pass their own queue, so no other thread replaces the values between this
        // block and the wait.
        auto lock = LockWaitState();
        queue.waitMask = mask;
        queue.waitFilter = filter;
    }
    return WaitForObjects(objects, waitAll, milliseconds, &queue);
}

// Lookup and posting happen under one lock, so the queue cannot die in between. missingError lets
// the callers report a missing queue as a bad thread id or as a bad window handle.
BOOL PostToThread(DWORD thread, HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD missingError) {
    auto lock = LockWaitState();
    auto queue = QueueOfThread(thread);
    if (!queue) {
        SetLastError(missingError);
        return FALSE;
    }
    queue->Post(MSG{window, message, wParam, lParam, GetTickCount(), {}});
    return TRUE;
}

}  // namespace

void SetQueueInputNotifier(std::function<void()> notify) {
    MessageQueue& queue = OwnQueue();
    auto lock = LockWaitState();
    queue.inputNotifier = std::move(notify);
}

void InstallWindowHooks(const WindowHooks& hooks) {
    g_windowThread = hooks.windowThread;
    g_callProcedure = hooks.callProcedure;
}

}  // namespace mv::win32

using namespace mv::win32;

// The A and W forms behave alike throughout: parameters are passed on as they are, with no text
// conversion.
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostToThread(threadId, nullptr, message, wParam, lParam, ERROR_INVALID_THREAD_ID);
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostThreadMessageA(threadId, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window) {
        // Posting looks the thread up in the map, so the caller's queue must exist by now or the
        // post would fail.
        OwnQueue();
        return PostThreadMessageA(GetCurrentThreadId(), message, wParam, lParam);
    }
    const DWORD thread = WindowThread(window);
    if (thread == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return PostToThread(thread, window, message, wParam, lParam, ERROR_INVALID_WINDOW_HANDLE);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageA(window, message, wParam, lParam);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const DWORD thread = WindowThread(window);
    if (thread == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // On the owner's own thread the procedure runs at once, ahead of anything already queued.
    if (thread == GetCurrentThreadId()) return CallProcedure(window, message, wParam, lParam);

    // Threads that send to this one while it waits need a queue to put their message in, so the
    // caller gets one here.
    MessageQueue& own = OwnQueue();
    // Shared between sender and receiver, since the receiver still uses it while signalling the
    // sender.
    auto sent = std::make_shared<SentMessage>(window, message, wParam, lParam);
    {
        auto lock = LockWaitState();
        auto target = QueueOfThread(thread);
        if (!target) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        target->sent.push_back(sent);
        target->WakeWaiters();
        if (target->inputNotifier) target->inputNotifier();
    }
    // The sent message is the only object, so WAIT_OBJECT_0 means it was answered. The mask admits
    // sent messages only; posted messages and timers stay queued for the caller's own loop.
    const std::vector<std::shared_ptr<WaitableObject>> objects{sent};
    // Messages sent to this thread meanwhile are served, so two threads
    // sending to each other do not block for ever.
    while (WaitForInput(own, QS_SENDMESSAGE, Filter{}, objects, false, INFINITE) != WAIT_OBJECT_0)
        ServeSentMessages(own);
    // The serving thread wrote the result under this lock, so it is read under it too.
    auto lock = LockWaitState();
    return sent->result;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(window, message, wParam, lParam);
}

BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (window && window != kThreadMessagesOnly && WindowThread(window) != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    MessageQueue& queue = OwnQueue();
    // The same filter serves for retrieving and for waiting, so a posted message outside it does
    // not wake the thread again and again. After each wake-up Retrieve decides anew, as the
    // wake-up may have been for a sent message, which yields nothing to return.
    const Filter filter{window, filterMin, filterMax};
    while (!Retrieve(queue, message, filter, true)) WaitForInput(queue, QS_ALLINPUT, filter, {}, false, INFINITE);
    return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL GetMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
    return GetMessageA(message, window, filterMin, filterMax);
}

// Never waits for input, but Retrieve still runs the procedures of sent messages before looking.
// Without PM_REMOVE the message stays and the next call can find it again.
BOOL PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MessageQueue& queue = OwnQueue();
    return Retrieve(queue, message, Filter{window, filterMin, filterMax}, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    return PeekMessageA(message, window, filterMin, filterMax, remove);
}

LRESULT DispatchMessageA(const MSG* message) {
    if (!message) return 0;
    // A timer with a procedure goes straight to it, even if it has a window. One without falls
    // through to the window's procedure, or is dropped when it has no window.
    if (message->message == WM_TIMER && message->lParam != 0) {
        reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
        return 0;
    }
    if (!message->hwnd) {
        // Among messages without a window, only this one has an effect here; others return 0 and
        // are the loop's own business.
        if (message->message == WM_MV_THREAD_CALL && message->wParam != 0)
            reinterpret_cast<void (*)(LPARAM)>(message->wParam)(message->lParam);
        return 0;
    }
    return CallProcedure(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT DispatchMessageW(const MSG* message) { return DispatchMessageA(message); }

BOOL TranslateMessage(const MSG*) { return FALSE; }

// Only records the request; Retrieve makes the WM_QUIT later. A second call before that replaces
// the exit code.
void PostQuitMessage(int exitCode) {
    MessageQueue& queue = OwnQueue();
    auto lock = LockWaitState();
    queue.quitPending = true;
    queue.quitCode = exitCode;
    queue.WakeWaiters();
}

BOOL WaitMessage() {
    MessageQueue& queue = OwnQueue();
    // Served before waiting, so that messages already sent do not by themselves end the wait.
    ServeSentMessages(queue);
    WaitForInput(queue, QS_ALLINPUT, Filter{}, {}, false, INFINITE);
    return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
    MessageQueue& queue = OwnQueue();
    auto lock = LockWaitState();
    // The same bits go into both halves: with a posted message and flags QS_POSTMESSAGE (0x0008)
    // the result is 0x00080008.
    const DWORD bits = queue.Status(WaitClock::now()) & flags;
    return MAKELONG(static_cast<WORD>(bits), static_cast<WORD>(bits));
}

LONG GetMessageTime() {
    MessageQueue& queue = OwnQueue();
    auto lock = LockWaitState();
    return queue.lastMessageTime;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    if (window && WindowThread(window) != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Incremented before use, so the first thread timer gets 0x7FFF. The counter is shared by all
    // threads.
    static std::atomic<UINT_PTR> nextThreadTimer{0x7FFE};
    // Keeps the interval in range: a request for 0 ms becomes 10 ms, so a timer cannot be due
    // again the instant it is taken.
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, 0x7FFFFFFF);
    MessageQueue& queue = OwnQueue();
    auto lock = LockWaitState();
    const auto due = WaitClock::now() + std::chrono::milliseconds(elapse);
    auto existing = std::find_if(queue.timers.begin(), queue.timers.end(),
                                 [&](const Timer& timer) { return timer.window == window && timer.id == id; });
    // Setting a timer that exists restarts it with the new interval and procedure instead of
    // adding a second one.
    if (existing != queue.timers.end()) {
        existing->elapse = elapse;
        existing->procedure = procedure;
        existing->due = due;
        queue.WakeWaiters();
        return window ? id : existing->id;
    }
    // Without a window, an id that matched no existing timer is ignored and replaced by a fresh
    // one; callers must keep the returned value for KillTimer.
    if (!window) id = ++nextThreadTimer;
    queue.timers.push_back(Timer{window, id, elapse, procedure, due});
    queue.WakeWaiters();
    return window ? (id ? id : 1) : id;
}

// WM_TIMER is made by Retrieve and not stored in the queue, so removing the timer also drops a
// tick that was due but not yet taken. Only the calling thread's timers are searched.
BOOL KillTimer(HWND window, UINT_PTR id) {
    MessageQueue& queue = OwnQueue();
    auto lock = LockWaitState();
    const auto removed = std::erase_if(queue.timers,
                                       [&](const Timer& timer) { return timer.window == window && timer.id == id; });
    if (removed == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags) {
    // The count must stay below MAXIMUM_WAIT_OBJECTS because input is reported as the index just
    // past the handles, which needs a slot of its own.
    if (count >= MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<WaitableObject>> objects;
    if (!CollectWaitables(count, handles, objects)) return WAIT_FAILED;
    MessageQueue& queue = OwnQueue();
    // The empty filter lets input for any window end the wait; only wakeMask narrows it. Of the
    // flags, only MWMO_WAITALL is looked at.
    return WaitForInput(queue, wakeMask, Filter{}, objects, (flags & MWMO_WAITALL) != 0, milliseconds);
}
