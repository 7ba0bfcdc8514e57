#pragma once
// The one COM object per open user dictionary file in the process. Readers
// (look-ups, walks, iterator steps) share the file's gate and make each call
// into the file under a per-file lock, since even reading changes the file
// object's state; writers (add, remove, replace, load, save) hold the gate
// exclusively. Files list themselves in the table of open user dictionaries.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "engine/base/reader_writer_gate.h"
#include "engine/base/table_listed_file.h"
#include "engine/userdict/ud_file_50.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/error_info.h"
#include "platform/com/persist_file.h"

namespace mv {

class MyFileROTImplementation;

class UDFile final : public atl::DispatchImpl<IUDFile>,
                     public atl::DispatchImpl<IUDFileTranslation>,
                     public IPersistFile,
                     public ISupportErrorInfo,
                     public TableListedFile {
public:
    static constexpr HRESULT kEntryExists = static_cast<HRESULT>(0x80040201u);

    explicit UDFile(MyFileROTImplementation& table);

    HRESULT QueryInterface(REFIID riid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IUDFile
    HRESULT Entries(IUDEntryBidirectionalIterator** iterator) override;
    HRESULT AllEntries(IUDEntryBidirectionalIterator** iterator) override;
    HRESULT EntriesFrom(BSTR text, IUDEntryBidirectionalIterator** iterator) override;
    HRESULT AddEntry(IDispatch* entry, IUDEntryBidirectionalIterator** iterator) override;
    HRESULT RemoveEntry(IDispatch* entry, IUDEntryBidirectionalIterator** iterator) override;
    HRESULT ReplaceEntry(IDispatch* oldEntry, IDispatch* newEntry, IUDEntryBidirectionalIterator** iterator) override;
    HRESULT IsModifiable(LONG* modifiable) override;
    HRESULT FileSize(ULONG* size) override;
    HRESULT NumberOfEntries(ULONG* count) override;

    // IUDFileTranslation
    HRESULT LookupEntries(BSTR text, IUDEntryBidirectionalIterator** iterator, LONG* longerExists) override;
    HRESULT LookupInflections(BSTR text, IUDEntryIterator** iterator) override;
    HRESULT LookupInflectionsEx(BSTR text, IUDEntryIterator** iterator, LONG* longerExists) override;
    HRESULT EntriesWithHeadword(BSTR text, IUDEntryIterator** iterator, LONG* longerExists) override;

    // IPersistFile
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT IsDirty() override;
    HRESULT Load(LPCOLESTR fileName, DWORD mode) override;
    HRESULT Save(LPCOLESTR fileName, BOOL remember) override;
    HRESULT SaveCompleted(LPCOLESTR fileName) override;
    HRESULT GetCurFile(LPOLESTR* fileName) override;

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // TableListedFile
    HRESULT QueryInterfaceIfAlive(REFIID riid, void** out) override;
    HRESULT LoadFile(const char16_t* fileName, DWORD mode) override;
    IUnknown* Unknown() override { return static_cast<IUDFile*>(this); }

    // For the iterators of this file, under the file's hold.
    UDFile_EX_50& File() noexcept { return *file_; }
    ReaderWriterGate& Gate() noexcept { return gate_; }
    std::recursive_mutex& FileLock() noexcept { return fileLock_; }
    // Moves with every add, remove and replace, so that a reader keeping an
    // answer knows when to drop it.
    unsigned long ChangeCount() const noexcept { return changes_.load(std::memory_order_acquire); }

private:
    ~UDFile();

    template <class Action>
    HRESULT Edit(IDispatch* first, IDispatch* second, IUDEntryBidirectionalIterator** iterator, Action action);

    std::atomic<ULONG> refs_{0};
    MyFileROTImplementation& table_;
    std::unique_ptr<UDFile_EX_50> file_;
    std::u16string path_;
    ReaderWriterGate gate_;
    std::recursive_mutex fileLock_;
    std::atomic<unsigned long> changes_{0};
};

// A shared hold of a file's gate with its per-file lock: what every reader
// of the file, iterators included, holds around its calls into the file.
class UDFileReadGuard {
public:
    explicit UDFileReadGuard(UDFile& file) : file_(file) {
        file_.Gate().AcquireShared();
        file_.FileLock().lock();
    }
    ~UDFileReadGuard() {
        file_.FileLock().unlock();
        file_.Gate().ReleaseShared();
    }
    UDFileReadGuard(const UDFileReadGuard&) = delete;
    UDFileReadGuard& operator=(const UDFileReadGuard&) = delete;

private:
    UDFile& file_;
};

// The small object through which the table of open user dictionaries is
// asked for a file.
class UDFileEJROT final : public atl::DispatchObject<atl::DispatchImpl<IFileROT>> {
public:
    HRESULT GetFile(BSTR path, LONG mode, IUnknown** file) override;
};

// Opens a user dictionary file through the table: the object already open
// for that file (whatever the mode), or a new one. Mode 0 creates a new
// file, 1 opens an existing one. A failure is thrown as its HRESULT.
IDispatch* OpenUserDictionaryDispatch(const std::u16string& path, int mode);

// Lets the process's table of open user dictionaries make file objects.
void InstallUserDictionaryFiles();

inline constexpr CLSID kUDFileClassID = mv::MakeGuid("591E5F02-4F06-421B-A805-468636BC3FFE");

}  // namespace mv
