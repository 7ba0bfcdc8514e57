/*
 * Presents one user-dictionary file as a COM object that many clients can share. Load opens the
 * file and lists it in the table under its path; until then most methods return E_FAIL. Lookups
 * run under a shared hold of the gate and edits under an exclusive one, with exceptions of the
 * file layer mapped to HRESULTs. The table's factory makes objects still unloaded, and
 * OpenUserDictionaryDispatch goes through the table to get one. The last Release takes the object
 * off the table and commits what is pending.
 */
#include "engine/userdict/com/ud_file_object.h"

#include <cstring>

#include "engine/server/user_dictionary_table.h"
#include "engine/userdict/com/ud_entry_group.h"
#include "engine/userdict/com/ud_entry_iterators.h"
#include "engine/userdict/ud_exceptions.h"
#include "platform/com/bstr.h"
#include "platform/com/interface_table.h"
#include "platform/com/memory.h"
#include "platform/com/storage.h"
#include "platform/win32/codepage.h"

namespace mv {

namespace {

// An exclusive hold of a file's gate.
class WriteHold {
public:
    explicit WriteHold(ReaderWriterGate& gate) : gate_(gate) { gate_.AcquireExclusive(); }
    ~WriteHold() { gate_.ReleaseExclusive(); }
    WriteHold(const WriteHold&) = delete;
    WriteHold& operator=(const WriteHold&) = delete;

private:
    ReaderWriterGate& gate_;
};

// What the readers and writers throw, as their HRESULT.
template <class Action>
HRESULT Mapped(Action action) {
    try {
        return action();
    } catch (const InvalidEntry&) {
        return E_INVALIDARG;
    } catch (const NonUniqueEntry&) {
        return UDFile::kEntryExists;
    } catch (const MultiStreamFile::NotEnoughSpaceException&) {
        return STG_E_MEDIUMFULL;
    } catch (HRESULT hr) {
        return hr;
    } catch (...) {
        return E_FAIL;
    }
}

// New iterators start with a count of zero, so this AddRef creates the one reference the client
// then owns.
template <class Iterator, class Object>
void HandOut(Object* object, Iterator** out) {
    object->AddRef();
    *out = object;
}

// Null stands both for a null entry and for an object without the interface; Edit tells the two
// apart by looking at the pointer it was given.
ComPtr<IUDEntryGroup> EntryGroupOf(IDispatch* entry) {
    ComPtr<IUDEntryGroup> group;
    if (entry) entry->QueryInterface(IID_IUDEntryGroup, group.ReleaseAndGetVoidAddressOf());
    return group;
}

}  // namespace

UDFile::UDFile(MyFileROTImplementation& table) : table_(table) {}

UDFile::~UDFile() {
    // The listing goes first, so the table stops naming this object before its file is committed
    // and closed. An exception must not leave a destructor.
    try {
        if (!path_.empty()) table_.Unregister(path_.c_str(), this);
        if (file_) file_->Commit();
    } catch (...) {
        // Nothing reaches the last Release; the pending block is lost.
    }
    file_.reset();
}

HRESULT UDFile::QueryInterface(REFIID riid, void** out) {
    using File = atl::DispatchImpl<IUDFile>;
    using Translation = atl::DispatchImpl<IUDFileTranslation>;
    // Both dispatch interfaces derive from IDispatch, so IDispatch is always answered through
    // File; one object must not show two dispatch identities.
    return QueryInterfaceTable<File, Translation, IPersistFile, Via<IPersist, IPersistFile>, ISupportErrorInfo,
                               Via<IDispatch, File>>(this, riid, out);
}

ULONG UDFile::AddRef() { return ++refs_; }

ULONG UDFile::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Takes a reference only while the count is not zero, so an object whose last Release has begun is
// not revived. The exchange retries with the fresh count if another thread changed it. With a
// count of 1, it goes to 2, a successful QueryInterface makes it 3, and Release leaves 2. The
// object's memory must still exist when this is called.
HRESULT UDFile::QueryInterfaceIfAlive(REFIID riid, void** out) {
    ULONG count = refs_.load();
    do {
        if (count == 0) return CO_E_OBJNOTCONNECTED;
    } while (!refs_.compare_exchange_weak(count, count + 1));
    const HRESULT result = QueryInterface(riid, out);
    Release();
    return result;
}

HRESULT UDFile::LoadFile(const char16_t* fileName, DWORD mode) { return Load(fileName, mode); }

// ---------------------------------------------------------------- IUDFile

HRESULT UDFile::Entries(IUDEntryBidirectionalIterator** iterator) { return AllEntries(iterator); }

HRESULT UDFile::AllEntries(IUDEntryBidirectionalIterator** iterator) {
    Bstr empty(u"");
    return EntriesFrom(empty.Get(), iterator);
}

HRESULT UDFile::EntriesFrom(BSTR text, IUDEntryBidirectionalIterator** iterator) {
    if (!file_) return E_FAIL;
    if (!iterator) return E_POINTER;
    *iterator = nullptr;
    return Mapped([&] {
        UDFileReadGuard guard(*this);
        HandOut(new UDEntryBiDirIteratorFromIterator(*this, file_->EntriesFrom(BstrView(text))), iterator);
        return S_OK;
    });
}

// The common path of add, remove and replace. A null second means the action takes one entry and
// ignores the empty second record; a second that is given but is no entry group fails with
// E_POINTER before anything is changed.
template <class Action>
HRESULT UDFile::Edit(IDispatch* first, IDispatch* second, IUDEntryBidirectionalIterator** iterator, Action action) {
    if (!file_) return E_FAIL;
    if (iterator) *iterator = nullptr;
    return Mapped([&] {
        // The records are read before the hold: the groups may be the
        // client's own objects.
        ComPtr<IUDEntryGroup> firstGroup = EntryGroupOf(first);
        ComPtr<IUDEntryGroup> secondGroup = EntryGroupOf(second);
        if (!firstGroup || (second && !secondGroup)) return E_POINTER;
        const UDEntryInOSS_EX firstRecord = EntryRecordFromUDEntryGroup(firstGroup.Get());
        const UDEntryInOSS_EX secondRecord =
            secondGroup ? EntryRecordFromUDEntryGroup(secondGroup.Get()) : UDEntryInOSS_EX();
        WriteHold hold(gate_);
        // Declared after the hold, so it is destroyed first and the position is still released
        // under the hold.
        UDFile_EX_50::EntryIterator at = action(firstRecord, secondRecord);
        // Reached only when the action did not throw, so failed edits are not counted. Release
        // order makes the edit visible to a thread that reads the new count with acquire order.
        changes_.fetch_add(1, std::memory_order_release);
        if (iterator) HandOut(new UDEntryBiDirIteratorFromIterator(*this, std::move(at)), iterator);
        return S_OK;
    });
}

HRESULT UDFile::AddEntry(IDispatch* entry, IUDEntryBidirectionalIterator** iterator) {
    return Edit(entry, nullptr, iterator,
                [&](const UDEntryInOSS_EX& record, const UDEntryInOSS_EX&) { return file_->AddEntry(record); });
}

HRESULT UDFile::RemoveEntry(IDispatch* entry, IUDEntryBidirectionalIterator** iterator) {
    return Edit(entry, nullptr, iterator,
                [&](const UDEntryInOSS_EX& record, const UDEntryInOSS_EX&) { return file_->RemoveEntry(record); });
}

HRESULT UDFile::ReplaceEntry(IDispatch* oldEntry, IDispatch* newEntry, IUDEntryBidirectionalIterator** iterator) {
    // Edit would take a null newEntry as an action without a second entry, so it is refused here.
    // A file that is not loaded still gives E_FAIL, as in the other edits.
    if (!oldEntry || !newEntry) return file_ ? E_POINTER : E_FAIL;
    return Edit(oldEntry, newEntry, iterator, [&](const UDEntryInOSS_EX& oldRecord, const UDEntryInOSS_EX& newRecord) {
        return file_->ReplaceEntry(oldRecord, newRecord);
    });
}

HRESULT UDFile::IsModifiable(LONG* modifiable) {
    if (!modifiable) return E_POINTER;
    *modifiable = file_ && file_->IsModifiable() ? 1 : 0;
    return S_OK;
}

HRESULT UDFile::FileSize(ULONG* size) {
    if (!size) return E_POINTER;
    *size = 0;
    // With no file loaded the size is 0 and the call succeeds, unlike the lookups, which return
    // E_FAIL.
    if (!file_) return S_OK;
    UDFileReadGuard guard(*this);
    *size = file_->FileSize();
    return S_OK;
}

HRESULT UDFile::NumberOfEntries(ULONG* count) {
    if (!count) return E_POINTER;
    *count = 0;
    if (!file_) return S_OK;
    UDFileReadGuard guard(*this);
    *count = static_cast<ULONG>(file_->NumberOfEntries());
    return S_OK;
}

// ---------------------------------------------------------------- IUDFileTranslation

HRESULT UDFile::LookupEntries(BSTR text, IUDEntryBidirectionalIterator** iterator, LONG* longerExists) {
    if (!file_) return E_FAIL;
    if (!iterator) return E_POINTER;
    *iterator = nullptr;
    return Mapped([&] {
        UDFileReadGuard guard(*this);
        bool longer = false;
        HandOut(new UDEntryBiDirIteratorFromIterator(*this, file_->LookupEntries(BstrView(text), &longer)), iterator);
        if (longerExists) *longerExists = longer ? 1 : 0;
        return S_OK;
    });
}

HRESULT UDFile::LookupInflections(BSTR text, IUDEntryIterator** iterator) {
    return LookupInflectionsEx(text, iterator, nullptr);
}

HRESULT UDFile::LookupInflectionsEx(BSTR text, IUDEntryIterator** iterator, LONG* longerExists) {
    if (!file_) return E_FAIL;
    if (!iterator) return E_POINTER;
    *iterator = nullptr;
    // The result is a snapshot: records are copied under the hold, then wrapped without it. Later
    // edits of the file do not reach the iterator.
    return Mapped([&] {
        bool longer = false;
        std::vector<UDEntryInOSS_EX> records;
        {
            UDFileReadGuard guard(*this);
            records = file_->LookupInflections(BstrView(text), &longer);
        }
        std::vector<ComPtr<IUDEntryGroup>> groups;
        // With the space reserved, emplace_back cannot fail while growing the vector, which would
        // leak the group just created.
        groups.reserve(records.size());
        for (UDEntryInOSS_EX& record : records) groups.emplace_back(new COM_UDEntryGroup_EJ(std::move(record)));
        HandOut(new UDEntryIteratorFromArray(std::move(groups)), iterator);
        if (longerExists) *longerExists = longer ? 1 : 0;
        return S_OK;
    });
}

HRESULT UDFile::EntriesWithHeadword(BSTR text, IUDEntryIterator** iterator, LONG* longerExists) {
    if (!file_) return E_FAIL;
    if (!iterator) return E_POINTER;
    *iterator = nullptr;
    return Mapped([&] {
        // In contrast to LookupInflectionsEx, this iterator stays on the live index, so it has to
        // be created while the hold lasts.
        UDFileReadGuard guard(*this);
        bool longer = false;
        HandOut(new UDEntryForwardIteratorFromIterator(*this, file_->EntriesWithHeadword(BstrView(text), &longer)),
                iterator);
        if (longerExists) *longerExists = longer ? 1 : 0;
        return S_OK;
    });
}

// ---------------------------------------------------------------- IPersistFile

HRESULT UDFile::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = kUDFileClassID;
    return S_OK;
}

HRESULT UDFile::IsDirty() {
    if (!file_) return E_FAIL;
    UDFileReadGuard guard(*this);
    // Both answers are success codes, so callers must compare with S_OK; SUCCEEDED is true for an
    // unchanged file too.
    return file_->IsDirty() ? S_OK : S_FALSE;
}

// Holds the gate for the whole load, so no holder of the gate sees a half-opened file. An object
// loads one file in its life, but a failed attempt restores the unloaded state and may be
// repeated. Of the mode, just the STGM_CREATE bit is used.
HRESULT UDFile::Load(LPCOLESTR fileName, DWORD mode) {
    WriteHold hold(gate_);
    if (file_) return CO_E_ALREADYINITIALIZED;
    const bool create = (mode & STGM_CREATE) != 0;
    try {
        const std::string narrow = fileName ? ToNarrow(fileName, CP_ACP) : std::string();
        file_ = std::make_unique<UDFile_EX_50>(narrow, create ? 1 : 0);
        path_ = fileName ? fileName : u"";
        table_.Register(path_.c_str(), this);
        return S_OK;
    } catch (...) {
        HRESULT result = E_FAIL;
        try {
            // Rethrown to sort the exception by type; types not named below keep E_FAIL.
            throw;
        } catch (const MultiStreamFile::FileAlreadyExistsException&) {
            result = STG_E_FILEALREADYEXISTS;
        } catch (const MultiStreamFile::FileNotFoundException&) {
            result = STG_E_FILENOTFOUND;
        } catch (const MultiStreamFile::NotEnoughSpaceException&) {
            result = STG_E_MEDIUMFULL;
        } catch (...) {
        }
        // path_ is still empty if opening the file failed, so the table is called only when
        // listing may have been tried.
        if (!path_.empty()) table_.Unregister(path_.c_str(), this);
        file_.reset();
        path_.clear();
        return result;
    }
}

HRESULT UDFile::Save(LPCOLESTR fileName, BOOL) {
    WriteHold hold(gate_);
    if (!file_) return E_FAIL;
    // Saving works in place only: a null or empty name commits the file, while any other name,
    // even the current one, is refused.
    if (fileName && *fileName) return E_NOTIMPL;
    return Mapped([&] {
        file_->Commit();
        return S_OK;
    });
}

HRESULT UDFile::SaveCompleted(LPCOLESTR) { return file_ ? S_OK : E_FAIL; }

HRESULT UDFile::GetCurFile(LPOLESTR* fileName) {
    UDFileReadGuard guard(*this);
    if (path_.empty()) return E_FAIL;
    if (!fileName) return E_POINTER;
    // Two bytes for each UTF-16 unit plus the terminator: a path of 5 units needs 12 bytes. The
    // caller frees the copy with CoTaskMemFree.
    const std::size_t bytes = 2 * path_.size() + 2;
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, path_.c_str(), bytes);
    *fileName = copy;
    return S_OK;
}

HRESULT UDFile::InterfaceSupportsErrorInfo(REFIID riid) { return riid == IID_IUDFile ? S_OK : S_FALSE; }

// ---------------------------------------------------------------- the table

HRESULT UDFileEJROT::GetFile(BSTR path, LONG mode, IUnknown** file) {
    return MyFileROTImplementation::Instance().GetOrCreate(GUID_NULL, 23, path, static_cast<DWORD>(mode), IID_IUnknown,
                                                          reinterpret_cast<void**>(file));
}

IDispatch* OpenUserDictionaryDispatch(const std::u16string& path, int mode) {
    // Mode 0 becomes STGM_CREATE, the bit Load tests, mode 1 becomes 0, and other values pass
    // unchanged.
    const LONG mapped = mode == 0 ? static_cast<LONG>(STGM_CREATE) : mode == 1 ? 0 : mode;
    ComPtr<UDFileEJROT> rot = MakeComObject<UDFileEJROT>();
    Bstr name(path);
    ComPtr<IUnknown> file;
    const HRESULT hr = rot->GetFile(name.Get(), mapped, file.GetAddressOf());
    if (FAILED(hr)) throw hr;
    ComPtr<IDispatch> dispatch;
    if (file) file->QueryInterface(IID_IDispatch, dispatch.ReleaseAndGetVoidAddressOf());
    // The caller takes over the reference. The result is null if the object offers no IDispatch,
    // while a failed open is thrown as its HRESULT.
    return dispatch.Detach();
}

void InstallUserDictionaryFiles() {
    MyFileROTImplementation::Instance().SetObjectFactory([](MyFileROTImplementation& table, TableListedFile** file) {
        UDFile* object = new UDFile(table);
        // The object is handed over with one reference that the receiver owns, and with no file
        // loaded yet.
        object->AddRef();
        *file = object;
        return S_OK;
    });
}

}  // namespace mv
