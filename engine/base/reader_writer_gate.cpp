/*
 * Builds the gate from a critical section, a reader count and an event. The count changes only
 * inside the section, and the event follows its moves to and from zero. Writers wait on the event
 * first, then confirm the count under the section.
 */
#include "engine/base/reader_writer_gate.h"

#include <new>

namespace mv {

ReaderWriterGate::ReaderWriterGate() {
    InitializeCriticalSection(&section_);
    // Manual reset and initially set: it stays signalled for all waiting writers until a first
    // reader resets it.
    noReaders_ = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    if (!noReaders_) {
        DeleteCriticalSection(&section_);
        throw std::bad_alloc();
    }
}

ReaderWriterGate::~ReaderWriterGate() {
    CloseHandle(noReaders_);
    DeleteCriticalSection(&section_);
}

void ReaderWriterGate::AcquireShared() {
    EnterCriticalSection(&section_);
    if (readers_ == 0) ResetEvent(noReaders_);
    ++readers_;
    LeaveCriticalSection(&section_);
}

void ReaderWriterGate::ReleaseShared() {
    EnterCriticalSection(&section_);
    if (--readers_ == 0) SetEvent(noReaders_);
    LeaveCriticalSection(&section_);
}

void ReaderWriterGate::AcquireExclusive() {
    for (;;) {
        // The wait happens outside the section because ReleaseShared must enter it to count down.
        WaitForSingleObject(noReaders_, INFINITE);
        EnterCriticalSection(&section_);
        if (readers_ == 0) return;
        // A shared holder slipped in between the wait and the section.
        LeaveCriticalSection(&section_);
    }
}

void ReaderWriterGate::ReleaseExclusive() { LeaveCriticalSection(&section_); }

LONG ReaderWriterGate::ReaderCount() {
    EnterCriticalSection(&section_);
    const LONG count = readers_;
    LeaveCriticalSection(&section_);
    return count;
}

}  // namespace mv
