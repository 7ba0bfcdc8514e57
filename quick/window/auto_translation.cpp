/*
 * Keeps one pending flag and the time of the last edit, from which Due and Remaining derive their
 * answers when asked; no timer runs here.
 */
#include "quick/window/auto_translation.h"

#include "platform/win32/sync.h"

namespace mv::quick {

TickClock SystemTickClock() {
    return [] { return GetTickCount(); };
}

AutoTranslationSchedule::AutoTranslationSchedule(TickClock clock) : clock_(std::move(clock)) {}

void AutoTranslationSchedule::NoteEdit() {
    pending_ = true;
    immediate_ = false;
    lastEdit_ = clock_();
}

void AutoTranslationSchedule::NoteTextSet() {
    pending_ = true;
    immediate_ = true;
}

bool AutoTranslationSchedule::Due(DWORD tickCount) const {
    if (!pending_) return false;
    if (immediate_) return true;
    // Unsigned subtraction survives the wrap: an edit at 0xFFFFFF00 seen at 0x00000100 gives
    // 0x200, or 512 ms.
    return static_cast<DWORD>(clock_() - lastEdit_) >= tickCount;
}

DWORD AutoTranslationSchedule::Remaining(DWORD tickCount) const {
    if (!pending_ || immediate_) return 0;
    const DWORD passed = static_cast<DWORD>(clock_() - lastEdit_);
    return passed >= tickCount ? 0 : tickCount - passed;
}

}  // namespace mv::quick
