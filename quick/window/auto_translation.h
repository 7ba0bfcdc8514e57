#pragma once
// When the automatic translation is due: a fixed time (TickCount) after the
// last edit, at once after a text was set by the program. Each edit moves the
// due time on. The clock is injectable so the timing can be tested.

#include <functional>

#include "platform/win32/types.h"

namespace mv::quick {

// Milliseconds of a clock that wraps after 2^32.
using TickClock = std::function<DWORD()>;
TickClock SystemTickClock();

class AutoTranslationSchedule {
public:
    explicit AutoTranslationSchedule(TickClock clock = SystemTickClock());

    // An edit of the source text: due TickCount from now.
    void NoteEdit();
    // A text set by the program: due at the next idle step.
    void NoteTextSet();
    // The translation started; nothing is pending.
    void Started() { pending_ = false; }

    bool Pending() const { return pending_; }
    void SetPending(bool pending) { pending_ = pending; }
    // Pending, and tickCount ms have passed since the last edit (or the text
    // was set by the program). Safe across the clock's wrap.
    bool Due(DWORD tickCount) const;
    // Milliseconds until Due; 0 when due or when nothing is pending.
    DWORD Remaining(DWORD tickCount) const;

    DWORD Now() const { return clock_(); }

private:
    TickClock clock_;
    bool pending_ = false;
    bool immediate_ = false;
    DWORD lastEdit_ = 0;
};

}  // namespace mv::quick
