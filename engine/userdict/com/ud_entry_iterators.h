#pragma once
// Entry iterators as COM objects: over an index of a file (both ways, or
// forward over the entries of one headword) and over a list of entry groups.
// A file iterator keeps its file alive and makes every call into it under
// the file's hold; it must be created under that hold too.

#include <atomic>
#include <vector>

#include "engine/userdict/com/ud_file_object.h"
#include "platform/com/com_ptr.h"

namespace mv {

// The reference count and the identity within this process (a serial, never
// an address) that every entry iterator has.
template <class Interface>
class UDEntryIteratorObject : public atl::DispatchImpl<Interface>, public IInternalObjectIdentification {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetInternalObjectID(INT* pid, INT* thisPtr) override;

protected:
    UDEntryIteratorObject();
    virtual ~UDEntryIteratorObject() = default;

    // S_OK for this very object, S_FALSE for one that is no iterator of this
    // kind in this process, kComparePositions for another one.
    static constexpr HRESULT kComparePositions = 2;
    template <class Same>
    HRESULT Identify(IDispatch* other, ComPtr<Same>& same) const;

    const INT serial_;

private:
    std::atomic<ULONG> refs_{0};
};

// Over an index of a file, through a copy-on-write iterator handle.
template <class Interface, class Iterator>
class UDFileEntryIterator : public UDEntryIteratorObject<Interface> {
public:
    HRESULT Current(IUDEntryGroup** entry) override;
    HRESULT IsAtEnd(LONG* atEnd) override;
    HRESULT Next() override;

protected:
    UDFileEntryIterator(UDFile& file, Iterator iterator) : file_(&file), iterator_(std::move(iterator)) {}
    // The position leaves its index's list under the file's hold.
    ~UDFileEntryIterator() override;

    // Whether the other iterator object stands at the same position.
    template <class Self>
    HRESULT SamePosition(IDispatch* other);

    ComPtr<UDFile> file_;
    Iterator iterator_;
};

class UDEntryBiDirIteratorFromIterator final
    : public UDFileEntryIterator<IUDEntryBidirectionalIterator, UDFile_EX_50::EntryIterator> {
public:
    UDEntryBiDirIteratorFromIterator(UDFile& file, UDFile_EX_50::EntryIterator iterator)
        : UDFileEntryIterator(file, std::move(iterator)) {}

    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT Count(LONG* count) override;
    HRESULT Position(LONG* position) override;
    HRESULT SetPosition(ULONG position) override;
    HRESULT IsSame(IDispatch* other) override;
    HRESULT Previous() override;
};

class UDEntryForwardIteratorFromIterator final
    : public UDFileEntryIterator<IUDEntryIterator, UDFile_EX_50::EntryForwardIterator> {
public:
    UDEntryForwardIteratorFromIterator(UDFile& file, UDFile_EX_50::EntryForwardIterator iterator)
        : UDFileEntryIterator(file, std::move(iterator)) {}

    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT Count(LONG* count) override;
    HRESULT Position(LONG* position) override;
    HRESULT SetPosition(ULONG position) override;
    HRESULT IsSame(IDispatch* other) override;
};

// Owns its entry groups; needs neither a file nor its gate.
class UDEntryIteratorFromArray final : public UDEntryIteratorObject<IUDEntryIterator> {
public:
    explicit UDEntryIteratorFromArray(std::vector<ComPtr<IUDEntryGroup>> entries) : entries_(std::move(entries)) {}

    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT Current(IUDEntryGroup** entry) override;
    HRESULT IsAtEnd(LONG* atEnd) override;
    HRESULT Next() override;
    HRESULT Count(LONG* count) override;
    HRESULT Position(LONG* position) override;
    HRESULT SetPosition(ULONG position) override;
    HRESULT IsSame(IDispatch* other) override;

private:
    std::vector<ComPtr<IUDEntryGroup>> entries_;
    std::size_t position_ = 0;
};

}  // namespace mv
