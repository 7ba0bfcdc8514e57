#pragma once
// Per-thread message queues. A thread has a queue once it calls one of the
// message functions; posting to a thread without one fails as on Windows.
// Windows themselves come from a later layer, which installs WindowHooks so
// that messages for a window reach its owner thread and its procedure.

#include <functional>

#include "platform/win32/last_error.h"
#include "platform/win32/sync.h"
#include "platform/win32/types.h"

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD time);
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
// A thread message whose DispatchMessage calls (void (*)(LPARAM))wParam with
// lParam on the receiving thread: how work reaches a thread through its queue.
inline constexpr UINT WM_MV_THREAD_CALL = 0x03FF;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

inline constexpr DWORD QS_KEY = 0x0001;
inline constexpr DWORD QS_MOUSEMOVE = 0x0002;
inline constexpr DWORD QS_MOUSEBUTTON = 0x0004;
inline constexpr DWORD QS_POSTMESSAGE = 0x0008;
inline constexpr DWORD QS_TIMER = 0x0010;
inline constexpr DWORD QS_PAINT = 0x0020;
inline constexpr DWORD QS_SENDMESSAGE = 0x0040;
inline constexpr DWORD QS_HOTKEY = 0x0080;
inline constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;
inline constexpr DWORD QS_RAWINPUT = 0x0400;
inline constexpr DWORD QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
inline constexpr DWORD QS_INPUT = QS_MOUSE | QS_KEY | QS_RAWINPUT;
inline constexpr DWORD QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
inline constexpr DWORD QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;

inline constexpr DWORD MWMO_WAITALL = 0x0001;
inline constexpr DWORD MWMO_ALERTABLE = 0x0002;
inline constexpr DWORD MWMO_INPUTAVAILABLE = 0x0004;

inline constexpr UINT USER_TIMER_MINIMUM = 10;

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// A null window posts a thread message to the calling thread.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure: directly on its own thread, otherwise through
// the owner's queue, serving messages sent to the caller meanwhile.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// 0 for WM_QUIT, -1 on failure, non-zero otherwise.
BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
BOOL GetMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
LRESULT DispatchMessageA(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
// Keyboard translation belongs to the window layer; nothing is translated here.
BOOL TranslateMessage(const MSG* message);
void PostQuitMessage(int exitCode);
BOOL WaitMessage();
DWORD GetQueueStatus(UINT flags);
LONG GetMessageTime();

// A null window makes a thread timer with a new id; WM_TIMER comes when the
// queue holds nothing else, and DispatchMessage calls the timer procedure.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);

// Waits for the objects or for input in the thread's queue (result: count).
// The queue counts as signalled while it holds input of the wake mask,
// whether or not it was looked at before, so that a loop taking one message
// per wake-up never stalls; with MWMO_WAITALL, input ends the wait as well.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags);

namespace mv::win32 {

// Message filter for thread messages only (messages without a window).
inline const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

// How the window layer makes windows known to the queues.
struct WindowHooks {
    // The thread that owns the window, 0 when there is no such window.
    DWORD (*windowThread)(HWND window) = nullptr;
    // Calls the window's procedure on the calling (owner) thread.
    LRESULT (*callProcedure)(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = nullptr;
};
void InstallWindowHooks(const WindowHooks& hooks);

// For a thread whose own event loop (a toolkit's) is not this queue's: runs
// `notify` on the posting or sending thread each time a message is posted or
// sent to the calling thread's queue, with the queues locked, so it must only
// pass the news on (and never post or send itself). Empty removes it.
void SetQueueInputNotifier(std::function<void()> notify);

}  // namespace mv::win32
