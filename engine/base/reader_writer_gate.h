#pragma once
// A readers/writer gate: any number of shared holders, or one exclusive
// holder that keeps the gate's critical section for its whole hold. Shared
// holders only count themselves; the no-readers event is set exactly while
// nobody holds the gate shared. A waiting exclusive candidate does not keep
// new shared holders out. No operation fails; waits have no time-out.

#include "platform/win32/sync.h"

namespace mv {

class ReaderWriterGate {
public:
    ReaderWriterGate();
    ~ReaderWriterGate();
    ReaderWriterGate(const ReaderWriterGate&) = delete;
    ReaderWriterGate& operator=(const ReaderWriterGate&) = delete;

    void AcquireShared();
    void ReleaseShared();
    // Returns with the section entered; the same thread may take it again.
    void AcquireExclusive();
    // On the thread that acquired it.
    void ReleaseExclusive();

    // The current number of shared holders (for diagnostics and tests).
    LONG ReaderCount();

private:
    CRITICAL_SECTION section_;
    LONG readers_ = 0;
    HANDLE noReaders_;
};

}  // namespace mv
