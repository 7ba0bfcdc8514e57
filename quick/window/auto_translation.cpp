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
    return static_cast<DWORD>(clock_() - lastEdit_) >= tickCount;
}

}  // namespace mv::quick
