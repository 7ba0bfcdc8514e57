/*
 * Lets COM clients walk user-dictionary entries. Two kinds of iterator stand on a live index of a
 * file: calls into the inner iterator run under the file's read hold, exceptions become HRESULTs,
 * and Current hands out an independent copy of the record. The third kind walks a vector of
 * ready-made entry groups and takes no hold. At the end, Current and Next fail with
 * DISP_E_BADINDEX. IsSame first asks Identify, which compares process ids and serials before
 * positions matter.
 */
#include "engine/userdict/com/ud_entry_iterators.h"

#include <limits>

#include "engine/userdict/com/ud_entry_group.h"
#include "platform/com/interface_table.h"
#include "platform/win32/threads.h"

namespace mv {

namespace {

// Pre-increment makes the first serial 1. The loop skips zero and negative values once the counter
// wraps, because Identify takes a serial of 0 as no answer.
INT NextIteratorSerial() {
    static std::atomic<INT> serial{0};
    INT next = ++serial;
    while (next <= 0) next = ++serial;  // 0 names no object
    return next;
}

// Exceptions must not cross a COM interface: a thrown HRESULT becomes the return value, and
// anything else, a failed allocation included, becomes E_FAIL.
template <class Action>
HRESULT Guarded(Action action) {
    try {
        return action();
    } catch (HRESULT hr) {
        return hr;
    } catch (...) {
        return E_FAIL;
    }
}

// Clamps instead of wrapping: 3,000,000,000 gives 2,147,483,647, not a negative LONG.
LONG ToLong(std::size_t value) {
    return value > static_cast<std::size_t>(std::numeric_limits<LONG>::max()) ? std::numeric_limits<LONG>::max()
                                                                               : static_cast<LONG>(value);
}

}  // namespace

// ---------------------------------------------------------------- every iterator

template <class Interface>
UDEntryIteratorObject<Interface>::UDEntryIteratorObject() : serial_(NextIteratorSerial()) {}

template <class Interface>
HRESULT UDEntryIteratorObject<Interface>::GetInternalObjectID(INT* pid, INT* thisPtr) {
    if (pid) *pid = static_cast<INT>(GetCurrentProcessId());
    if (thisPtr) *thisPtr = serial_;
    return S_OK;
}

// The other object must offer the interface Same, identify itself with a nonzero serial and carry
// this process's id. Equal serials then mean the very same object. kComparePositions is an
// internal answer that callers have to turn into S_OK or S_FALSE before a client sees it.
template <class Interface>
template <class Same>
HRESULT UDEntryIteratorObject<Interface>::Identify(IDispatch* other, ComPtr<Same>& same) const {
    if (!other || FAILED(other->QueryInterface(IidOf<Same>(), same.ReleaseAndGetVoidAddressOf())) || !same)
        return S_FALSE;
    ComPtr<IInternalObjectIdentification> identification;
    if (FAILED(other->QueryInterface(IID_IInternalObjectIdentification, identification.ReleaseAndGetVoidAddressOf())) ||
        !identification)
        return S_FALSE;
    INT pid = 0;
    INT serial = 0;
    if (FAILED(identification->GetInternalObjectID(&pid, &serial)) || serial == 0) return S_FALSE;
    if (pid != static_cast<INT>(GetCurrentProcessId())) return S_FALSE;
    return serial == serial_ ? S_OK : kComparePositions;
}

// ---------------------------------------------------------------- over an index of a file

template <class Interface, class Iterator>
UDFileEntryIterator<Interface, Iterator>::~UDFileEntryIterator() {
    // The guard is a local, so the hold ends before the members are destroyed. file_ can then drop
    // the last reference to the file while its gate is no longer held.
    UDFileReadGuard guard(*file_);
    iterator_.Release();
}

// The record is copied under the hold and the COM object is made after it, which keeps the hold
// short. A null entry is allowed and just asks whether there is a current entry.
template <class Interface, class Iterator>
HRESULT UDFileEntryIterator<Interface, Iterator>::Current(IUDEntryGroup** entry) {
    return Guarded([&] {
        UDEntryInOSS_EX record;
        {
            UDFileReadGuard guard(*file_);
            if (iterator_.AtEnd()) return DISP_E_BADINDEX;
            if (!entry) return S_OK;
            record = iterator_.Current();
        }
        *entry = new COM_UDEntryGroup_EJ(std::move(record));
        (*entry)->AddRef();
        return S_OK;
    });
}

template <class Interface, class Iterator>
HRESULT UDFileEntryIterator<Interface, Iterator>::IsAtEnd(LONG* atEnd) {
    if (!atEnd) return E_POINTER;
    return Guarded([&] {
        UDFileReadGuard guard(*file_);
        *atEnd = iterator_.AtEnd() ? 1 : 0;
        return S_OK;
    });
}

template <class Interface, class Iterator>
HRESULT UDFileEntryIterator<Interface, Iterator>::Next() {
    return Guarded([&] {
        UDFileReadGuard guard(*file_);
        if (iterator_.AtEnd()) return DISP_E_BADINDEX;
        iterator_.Next();
        return S_OK;
    });
}

template <class Interface, class Iterator>
template <class Self>
HRESULT UDFileEntryIterator<Interface, Iterator>::SamePosition(IDispatch* other) {
    return Guarded([&] {
        ComPtr<Interface> same;
        const HRESULT identified = this->Identify(other, same);
        if (identified != this->kComparePositions) return identified;
        // Identify has placed the object in this process, so its concrete class can be tested.
        // Another class with the same interface, such as UDEntryIteratorFromArray, gives null here
        // and counts as different.
        auto* iterator = dynamic_cast<Self*>(same.Get());
        // Positions in another file are never the same; they are not read.
        if (!iterator || iterator->file_.Get() != file_.Get()) return S_FALSE;
        UDFileReadGuard guard(*file_);
        return iterator_.IsSame(iterator->iterator_) ? S_OK : S_FALSE;
    });
}

// ---------------------------------------------------------------- both ways

HRESULT UDEntryBiDirIteratorFromIterator::QueryInterface(REFIID riid, void** out) {
    using Impl = atl::DispatchImpl<IUDEntryBidirectionalIterator>;
    return QueryInterfaceTable<Impl, Via<IUDEntryIterator, Impl>, IInternalObjectIdentification, Via<IDispatch, Impl>>(
        this, riid, out);
}

HRESULT UDEntryBiDirIteratorFromIterator::Previous() {
    return Guarded([&] {
        UDFileReadGuard guard(*file_);
        if (iterator_.AtBegin()) return DISP_E_BADINDEX;
        iterator_.Previous();
        return S_OK;
    });
}

HRESULT UDEntryBiDirIteratorFromIterator::Count(LONG* count) {
    if (!count) return E_POINTER;
    return Guarded([&] {
        UDFileReadGuard guard(*file_);
        *count = ToLong(iterator_.Count());
        return S_OK;
    });
}

HRESULT UDEntryBiDirIteratorFromIterator::Position(LONG* position) {
    if (!position) return E_POINTER;
    return Guarded([&] {
        UDFileReadGuard guard(*file_);
        *position = ToLong(iterator_.Position());
        return S_OK;
    });
}

HRESULT UDEntryBiDirIteratorFromIterator::SetPosition(ULONG position) {
    return Guarded([&] {
        UDFileReadGuard guard(*file_);
        // A position equal to the count is accepted: with 5 entries, 0 to 5 pass and 6 fails.
        if (position > iterator_.Count()) return DISP_E_BADINDEX;
        iterator_.MoveTo(position);
        return S_OK;
    });
}

HRESULT UDEntryBiDirIteratorFromIterator::IsSame(IDispatch* other) {
    return SamePosition<UDEntryBiDirIteratorFromIterator>(other);
}

// ---------------------------------------------------------------- forward

HRESULT UDEntryForwardIteratorFromIterator::QueryInterface(REFIID riid, void** out) {
    using Impl = atl::DispatchImpl<IUDEntryIterator>;
    return QueryInterfaceTable<Impl, IInternalObjectIdentification, Via<IDispatch, Impl>>(this, riid, out);
}

HRESULT UDEntryForwardIteratorFromIterator::Count(LONG*) { return E_NOTIMPL; }
HRESULT UDEntryForwardIteratorFromIterator::Position(LONG*) { return E_NOTIMPL; }
HRESULT UDEntryForwardIteratorFromIterator::SetPosition(ULONG) { return E_NOTIMPL; }

HRESULT UDEntryForwardIteratorFromIterator::IsSame(IDispatch* other) {
    return SamePosition<UDEntryForwardIteratorFromIterator>(other);
}

// ---------------------------------------------------------------- over a list of entry groups

HRESULT UDEntryIteratorFromArray::QueryInterface(REFIID riid, void** out) {
    using Impl = atl::DispatchImpl<IUDEntryIterator>;
    return QueryInterfaceTable<Impl, IInternalObjectIdentification, Via<IDispatch, Impl>>(this, riid, out);
}

HRESULT UDEntryIteratorFromArray::Current(IUDEntryGroup** entry) {
    if (position_ >= entries_.size()) return DISP_E_BADINDEX;
    // Hands out the stored object itself with a new reference, not a copy, so a client's change to
    // it is seen by later calls at this position.
    if (entry) return entries_[position_].CopyTo(entry);
    return S_OK;
}

HRESULT UDEntryIteratorFromArray::IsAtEnd(LONG* atEnd) {
    if (!atEnd) return E_POINTER;
    *atEnd = position_ >= entries_.size() ? 1 : 0;
    return S_OK;
}

HRESULT UDEntryIteratorFromArray::Next() {
    if (position_ >= entries_.size()) return DISP_E_BADINDEX;
    ++position_;
    return S_OK;
}

HRESULT UDEntryIteratorFromArray::Count(LONG* count) {
    if (!count) return E_POINTER;
    *count = ToLong(entries_.size());
    return S_OK;
}

HRESULT UDEntryIteratorFromArray::Position(LONG* position) {
    if (!position) return E_POINTER;
    // The end has no position to report: with 3 entries, this fails after the third Next.
    if (position_ >= entries_.size()) return DISP_E_BADINDEX;
    *position = ToLong(position_);
    return S_OK;
}

HRESULT UDEntryIteratorFromArray::SetPosition(ULONG position) {
    if (position > entries_.size()) return DISP_E_BADINDEX;
    position_ = position;
    return S_OK;
}

HRESULT UDEntryIteratorFromArray::IsSame(IDispatch* other) {
    // Positions in lists are not compared. kComparePositions is folded into S_FALSE, so two
    // iterators over equal lists still count as different.
    return Guarded([&] {
        ComPtr<IUDEntryIterator> same;
        return Identify(other, same) == S_OK ? S_OK : S_FALSE;
    });
}

// The template members are defined in this source, so the classes are instantiated here for other
// sources to link against. Identify and SamePosition are member templates, which these lines do
// not cover; the IsSame methods above instantiate them.
template class UDEntryIteratorObject<IUDEntryIterator>;
template class UDEntryIteratorObject<IUDEntryBidirectionalIterator>;
template class UDFileEntryIterator<IUDEntryBidirectionalIterator, UDFile_EX_50::EntryIterator>;
template class UDFileEntryIterator<IUDEntryIterator, UDFile_EX_50::EntryForwardIterator>;

}  // namespace mv
