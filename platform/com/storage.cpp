// Storages: the object over a storage tree, its root document and the
// platform entry points.

#include "platform/com/storage.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/com/bstr.h"
#include "platform/com/storage_file.h"

namespace mv::com {
namespace {

// What all storage objects of one root share.
struct Document {
    std::mutex mutex;  // guards the tree's element lists
    std::filesystem::path path;  // empty for a memory storage
    DWORD mode = 0;
    bool deleteOnRelease = false;
    std::shared_ptr<StorageNode> root;

    bool Writable() const { return (mode & 3) != 0; }
    bool Transacted() const { return (mode & STGM_TRANSACTED) != 0; }

    // Holds the mutex for the whole write so that the element lists cannot change halfway. A
    // memory storage has no path and succeeds without writing.
    HRESULT Save() {
        if (path.empty()) return S_OK;
        std::lock_guard lock(mutex);
        return WriteStorageFile(path, *root);
    }
};

// Folds ASCII letters only, so names that differ in the case of an accented or non-Latin letter
// count as different elements.
char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

// Limits names to 1 to 31 UTF-16 units; a character outside the basic plane uses two of them. A
// null pointer gets its own error before the view is built, because building it reads up to the
// terminator.
HRESULT CheckName(const OLECHAR* name) {
    if (!name) return STG_E_INVALIDPOINTER;
    const std::u16string_view view(name);
    if (view.empty() || view.size() > 31) return STG_E_INVALIDNAME;
    for (char16_t c : view) {
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!') return STG_E_INVALIDNAME;
    }
    return S_OK;
}

// The result points into node.elements, so it holds only while the document's mutex is held and
// nothing is added to or removed from the list.
StorageElement* FindElement(StorageNode& node, std::u16string_view name) {
    for (auto& element : node.elements) {
        if (SameName(element.name, name)) return &element;
    }
    return nullptr;
}

void FillStat(STATSTG* stat, const std::u16string& name, DWORD type, ULONGLONG size, DWORD mode, const CLSID& clsid,
              DWORD stateBits, DWORD flags) {
    // Clearing first leaves pwcsName null under STATFLAG_NONAME and the time fields zero.
    // Otherwise the name is a new task-memory string that the caller must free.
    std::memset(stat, 0, sizeof *stat);
    if (!(flags & STATFLAG_NONAME)) stat->pwcsName = CoTaskStringCopy(name);
    stat->type = type;
    stat->cbSize.QuadPart = size;
    stat->grfMode = mode;
    stat->clsid = clsid;
    stat->grfStateBits = stateBits;
}

// Walks a snapshot that EnumElements took, so later changes to the storage do not show. items_ and
// names_ run in parallel: an index in one belongs to the same index in the other, and names_ has
// to be filled in right after construction, before Next is called.
class ElementEnumerator final : public ComObject<IEnumSTATSTG> {
public:
    explicit ElementEnumerator(std::vector<STATSTG> items) : items_(std::move(items)) {}
    ~ElementEnumerator() override = default;

    HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) override {
        if (!elements) return STG_E_INVALIDPOINTER;
        ULONG n = 0;
        while (n < count && next_ < items_.size()) {
            elements[n] = items_[next_++];
            elements[n].pwcsName = CoTaskStringCopy(names_.at(next_ - 1));
            ++n;
        }
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        // Working from the number left keeps next_ within the list. With 5 entries and next_ at 3,
        // Skip(4) stops at 5 and returns S_FALSE.
        const std::size_t left = items_.size() - next_;
        next_ += count < left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        next_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumSTATSTG** clone) override {
        if (!clone) return STG_E_INVALIDPOINTER;
        auto copy = MakeComObject<ElementEnumerator>(items_);
        copy->names_ = names_;
        copy->next_ = next_;
        *clone = copy.Detach();
        return S_OK;
    }

    std::vector<std::u16string> names_;

private:
    std::vector<STATSTG> items_;  // names kept apart, handed out as fresh copies
    std::size_t next_ = 0;
};

// One open storage, root or nested, over a node that it shares with the tree and with other
// objects opened on the same element. Methods look up or change the element lists under the
// document's mutex and create the returned objects after letting it go. A nested object keeps the
// Document alive through its shared pointer, but only the root object reads or writes the file.
class StorageObject final : public ComObject<IStorage> {
public:
    StorageObject(std::shared_ptr<Document> document, std::shared_ptr<StorageNode> node, std::u16string name,
                  DWORD mode, bool root)
        : document_(std::move(document)), node_(std::move(node)), name_(std::move(name)), mode_(mode), root_(root) {}

    // Releasing the root settles the file's fate: delete on release wins over saving, a writable
    // direct storage is written out, and a transacted one keeps what was last written, so
    // uncommitted changes are dropped.
    ~StorageObject() override {
        if (!root_ || document_->path.empty()) return;
        if (document_->deleteOnRelease) {
            std::error_code ignored;
            std::filesystem::remove(document_->path, ignored);
        } else if (document_->Writable() && !document_->Transacted()) {
            document_->Save();
        }
    }

    HRESULT CreateStream(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStream** stream) override {
        if (!stream) return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        if (const HRESULT hr = CheckName(name); FAILED(hr)) return hr;
        if (!Writable()) return STG_E_ACCESSDENIED;
        std::shared_ptr<StreamNode> node;
        {
            std::lock_guard lock(document_->mutex);
            if (StorageElement* existing = FindElement(*node_, name)) {
                if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
                // An element has either a stream or a storage set, and EnumElements relies on
                // that, so the other pointer is cleared in case the element changes kind. A new
                // node replaces the old one instead of emptying it, so code still holding the old
                // node no longer affects the tree.
                existing->storage.reset();
                existing->stream = std::make_shared<StreamNode>();
                node = existing->stream;
            } else {
                node = std::make_shared<StreamNode>();
                node_->elements.push_back(StorageElement{name, node, nullptr});
            }
        }
        *stream = MakeComObject<ByteStream>(node, std::u16string(name), mode).Detach();
        return S_OK;
    }

    HRESULT OpenStream(const OLECHAR* name, void*, DWORD mode, DWORD, IStream** stream) override {
        if (!stream) return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        if (const HRESULT hr = CheckName(name); FAILED(hr)) return hr;
        // Asking for anything but read access needs a writable storage; a read-only one can still
        // hand out read-only streams.
        if ((mode & 3) != STGM_READ && !Writable()) return STG_E_ACCESSDENIED;
        std::shared_ptr<StreamNode> node;
        std::u16string storedName;
        {
            std::lock_guard lock(document_->mutex);
            StorageElement* existing = FindElement(*node_, name);
            if (!existing || !existing->stream) return STG_E_FILENOTFOUND;
            node = existing->stream;
            storedName = existing->name;
        }
        *stream = MakeComObject<ByteStream>(node, storedName, mode).Detach();
        return S_OK;
    }

    HRESULT CreateStorage(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStorage** storage) override {
        if (!storage) return STG_E_INVALIDPOINTER;
        *storage = nullptr;
        if (const HRESULT hr = CheckName(name); FAILED(hr)) return hr;
        if (!Writable()) return STG_E_ACCESSDENIED;
        std::shared_ptr<StorageNode> node;
        {
            std::lock_guard lock(document_->mutex);
            if (StorageElement* existing = FindElement(*node_, name)) {
                if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
                existing->stream.reset();
                existing->storage = std::make_shared<StorageNode>();
                node = existing->storage;
            } else {
                node = std::make_shared<StorageNode>();
                node_->elements.push_back(StorageElement{name, nullptr, node});
            }
        }
        *storage = MakeComObject<StorageObject>(document_, node, std::u16string(name), mode, false).Detach();
        return S_OK;
    }

    HRESULT OpenStorage(const OLECHAR* name, IStorage*, DWORD mode, SNB, DWORD, IStorage** storage) override {
        if (!storage) return STG_E_INVALIDPOINTER;
        *storage = nullptr;
        if (const HRESULT hr = CheckName(name); FAILED(hr)) return hr;
        if ((mode & 3) != STGM_READ && !Writable()) return STG_E_ACCESSDENIED;
        std::shared_ptr<StorageNode> node;
        std::u16string storedName;
        {
            std::lock_guard lock(document_->mutex);
            StorageElement* existing = FindElement(*node_, name);
            if (!existing || !existing->storage) return STG_E_FILENOTFOUND;
            node = existing->storage;
            storedName = existing->name;
        }
        *storage = MakeComObject<StorageObject>(document_, node, storedName, mode, false).Detach();
        return S_OK;
    }

    // Copies from a snapshot of the element list. The mutex must be free before the target is
    // called, since the target can belong to the same document and its methods lock the same
    // non-recursive mutex. Copying stops at the first failure and leaves in the target what was
    // copied until then.
    HRESULT CopyTo(DWORD, const IID*, SNB excludedNames, IStorage* target) override {
        if (!target) return STG_E_INVALIDPOINTER;
        std::vector<StorageElement> elements;
        CLSID clsid{};
        {
            std::lock_guard lock(document_->mutex);
            elements = node_->elements;
            clsid = node_->clsid;
        }
        target->SetClass(clsid);
        for (const auto& element : elements) {
            if (Excluded(excludedNames, element.name)) continue;
            const HRESULT hr = CopyElement(element, target, element.name);
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }

    HRESULT MoveElementTo(const OLECHAR* name, IStorage* target, const OLECHAR* newName, DWORD flags) override {
        if (!target) return STG_E_INVALIDPOINTER;
        if (const HRESULT hr = CheckName(name); FAILED(hr)) return hr;
        if (const HRESULT hr = CheckName(newName); FAILED(hr)) return hr;
        StorageElement element;
        {
            std::lock_guard lock(document_->mutex);
            StorageElement* existing = FindElement(*node_, name);
            if (!existing) return STG_E_FILENOTFOUND;
            element = *existing;
        }
        HRESULT hr = CopyElement(element, target, newName);
        if (FAILED(hr)) return hr;
        // The original is removed only after the copy succeeded; any flag value other than
        // STGMOVE_MOVE makes this a plain copy under newName.
        if (flags == STGMOVE_MOVE) hr = DestroyElement(name);
        return hr;
    }

    HRESULT Commit(DWORD) override {
        // Nested storages share the root's tree, so their changes are already in it and reach the
        // file when the root is saved. Commit on them succeeds without writing.
        if (!root_ || !document_->Writable()) return S_OK;
        return document_->Save();
    }

    HRESULT Revert() override {
        if (!root_ || !document_->Transacted() || document_->path.empty()) return S_OK;
        // Reading into a separate node first means that a failed read leaves the current tree
        // untouched.
        StorageNode fresh;
        const HRESULT hr = ReadStorageFile(document_->path, &fresh);
        if (FAILED(hr)) return hr;
        // Assigning into the node rather than replacing the pointer keeps this object and
        // document_->root on the same node. Nested storage objects opened earlier stay on their
        // old nodes, outside the restored tree.
        std::lock_guard lock(document_->mutex);
        *node_ = std::move(fresh);
        return S_OK;
    }

    HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** elements) override {
        if (!elements) return STG_E_INVALIDPOINTER;
        std::vector<STATSTG> items;
        std::vector<std::u16string> names;
        {
            std::lock_guard lock(document_->mutex);
            for (const auto& element : node_->elements) {
                STATSTG stat;
                if (element.storage) {
                    FillStat(&stat, element.name, STGTY_STORAGE, 0, 0, element.storage->clsid,
                             element.storage->stateBits, STATFLAG_NONAME);
                } else {
                    // The stream's lock is taken inside the document's; code that needs both has
                    // to keep this order to avoid a deadlock.
                    std::lock_guard streamLock(element.stream->mutex);
                    FillStat(&stat, element.name, STGTY_STREAM, element.stream->bytes.size(), 0, CLSID_NULL, 0,
                             STATFLAG_NONAME);
                }
                items.push_back(stat);
                names.push_back(element.name);
            }
        }
        auto enumerator = MakeComObject<ElementEnumerator>(std::move(items));
        enumerator->names_ = std::move(names);
        *elements = enumerator.Detach();
        return S_OK;
    }

    HRESULT DestroyElement(const OLECHAR* name) override {
        if (const HRESULT hr = CheckName(name); FAILED(hr)) return hr;
        if (!Writable()) return STG_E_ACCESSDENIED;
        std::lock_guard lock(document_->mutex);
        for (auto it = node_->elements.begin(); it != node_->elements.end(); ++it) {
            if (SameName(it->name, name)) {
                // This drops only the tree's reference; an open StorageObject on the element keeps
                // its node alive but detached.
                node_->elements.erase(it);
                return S_OK;
            }
        }
        return STG_E_FILENOTFOUND;
    }

    HRESULT RenameElement(const OLECHAR* oldName, const OLECHAR* newName) override {
        if (const HRESULT hr = CheckName(oldName); FAILED(hr)) return hr;
        if (const HRESULT hr = CheckName(newName); FAILED(hr)) return hr;
        if (!Writable()) return STG_E_ACCESSDENIED;
        std::lock_guard lock(document_->mutex);
        StorageElement* existing = FindElement(*node_, oldName);
        if (!existing) return STG_E_FILENOTFOUND;
        StorageElement* clash = FindElement(*node_, newName);
        // A match with the element itself is no clash, so a rename that changes only the case,
        // such as data to Data, works.
        if (clash && clash != existing) return STG_E_FILEALREADYEXISTS;
        existing->name = newName;
        return S_OK;
    }

    HRESULT SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*, const FILETIME*) override {
        return S_OK;  // times are not kept
    }

    HRESULT SetClass(REFCLSID clsid) override {
        if (!Writable()) return STG_E_ACCESSDENIED;
        std::lock_guard lock(document_->mutex);
        node_->clsid = clsid;
        return S_OK;
    }

    HRESULT SetStateBits(DWORD bits, DWORD mask) override {
        if (!Writable()) return STG_E_ACCESSDENIED;
        std::lock_guard lock(document_->mutex);
        // Only bits set in mask change. State 0x0F with bits 0x30 and mask 0x3C gives 0x03 | 0x30,
        // which is 0x33.
        node_->stateBits = (node_->stateBits & ~mask) | (bits & mask);
        return S_OK;
    }

    HRESULT Stat(STATSTG* stat, DWORD flags) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        std::u16string name = name_;
        // A root with a file reports the file's path as its name; a memory root has none and
        // reports an empty string.
        if (root_ && !document_->path.empty()) name = Bstr(document_->path.string()).Str();
        std::lock_guard lock(document_->mutex);
        FillStat(stat, name, STGTY_STORAGE, 0, mode_, node_->clsid, node_->stateBits, flags);
        return S_OK;
    }

private:
    // Both this object's mode and the document's must allow writing, so a nested storage opened
    // read-only refuses changes even in a writable document.
    bool Writable() const { return (mode_ & 3) != 0 && document_->Writable(); }

    static bool Excluded(SNB names, const std::u16string& name) {
        for (; names && *names; ++names) {
            if (SameName(*names, name)) return true;
        }
        return false;
    }

    // Works through the target's own interface, so the target may be any IStorage implementation.
    // Stream bytes are copied under the stream's lock and written after it is released; a nested
    // storage is created first and then filled by recursion through CopyTo.
    static HRESULT CopyElement(const StorageElement& element, IStorage* target, const std::u16string& name) {
        const DWORD mode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
        if (element.stream) {
            ComPtr<IStream> stream;
            HRESULT hr = target->CreateStream(name.c_str(), mode, 0, 0, stream.GetAddressOf());
            if (FAILED(hr)) return hr;
            std::vector<BYTE> bytes;
            {
                std::lock_guard lock(element.stream->mutex);
                bytes = element.stream->bytes;
            }
            ULONG written = 0;
            hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
            if (FAILED(hr)) return hr;
            return written == bytes.size() ? S_OK : STG_E_MEDIUMFULL;
        }
        ComPtr<IStorage> storage;
        HRESULT hr = target->CreateStorage(name.c_str(), mode, 0, 0, storage.GetAddressOf());
        if (FAILED(hr)) return hr;
        // This temporary wrapper only lets CopyTo walk the nested node. It is not a root, so
        // destroying it touches no file, and it passes no exclusion list, so excluded names apply
        // to the top level only.
        auto source = MakeComObject<StorageObject>(std::make_shared<Document>(), element.storage, name,
                                                   STGM_READ, false);
        return source->CopyTo(0, nullptr, nullptr, storage.Get());
    }

    std::shared_ptr<Document> document_;
    std::shared_ptr<StorageNode> node_;
    std::u16string name_;
    DWORD mode_;
    bool root_;
};

std::filesystem::path PathOf(const OLECHAR* name) { return std::filesystem::path(Bstr(name).Utf8()); }

}  // namespace
}  // namespace mv::com

using mv::com::Document;

HRESULT StgCreateDocfile(const OLECHAR* name, DWORD mode, DWORD, IStorage** storage) {
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if ((mode & 3) == STGM_READ) return STG_E_INVALIDFLAG;
    auto document = std::make_shared<Document>();
    document->mode = mode;
    document->root = std::make_shared<mv::com::StorageNode>();
    if (name) {
        document->path = mv::com::PathOf(name);
        document->deleteOnRelease = (mode & STGM_DELETEONRELEASE) != 0;
        std::error_code error;
        // With STGM_CREATE an existing file passes this check and is overwritten below with an
        // empty storage.
        if (std::filesystem::exists(document->path, error) && !(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
    } else {
        // A temporary storage file of its own, gone on release.
        auto pattern = (std::filesystem::temp_directory_path() / "storage-XXXXXX").string();
        // mkstemp replaces the X's in the buffer with a unique name and creates the file, so the
        // name is already taken when the descriptor is closed and WriteStorageFile is handed the
        // path.
        const int fd = mkstemp(pattern.data());
        if (fd < 0) return STG_E_ACCESSDENIED;
        close(fd);
        document->path = pattern;
        document->deleteOnRelease = true;
    }
    // The file exists from the start, as the platform creates it at once.
    const HRESULT hr = mv::com::WriteStorageFile(document->path, *document->root);
    if (FAILED(hr)) return hr;
    // The storage object's own mode is the document's.
    auto root = document->root;
    *storage = mv::MakeComObject<mv::com::StorageObject>(document, root, std::u16string(), mode, true).Detach();
    return S_OK;
}

HRESULT StgOpenStorage(const OLECHAR* name, IStorage*, DWORD mode, SNB, DWORD, IStorage** storage) {
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (!name) return STG_E_INVALIDNAME;
    auto document = std::make_shared<Document>();
    document->mode = mode;
    document->path = mv::com::PathOf(name);
    document->deleteOnRelease = (mode & STGM_DELETEONRELEASE) != 0;
    document->root = std::make_shared<mv::com::StorageNode>();
    // From here on the object works on the tree in memory; the file is touched again only by a
    // save, a Revert or delete on release.
    const HRESULT hr = mv::com::ReadStorageFile(document->path, document->root.get());
    if (FAILED(hr)) return hr;
    auto root = document->root;
    *storage = mv::MakeComObject<mv::com::StorageObject>(document, root, std::u16string(), mode, true).Detach();
    return S_OK;
}

HRESULT StgIsStorageFile(const OLECHAR* name) {
    if (!name) return STG_E_INVALIDNAME;
    const auto path = mv::com::PathOf(name);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return STG_E_FILENOTFOUND;
    // S_FALSE is a success code too, so callers have to compare with S_OK rather than test with
    // SUCCEEDED.
    return mv::com::HasStorageMagic(path) ? S_OK : S_FALSE;
}

HRESULT WriteClassStg(LPSTORAGE storage, REFCLSID clsid) {
    if (!storage) return E_INVALIDARG;
    return storage->SetClass(clsid);
}

HRESULT ReadClassStg(LPSTORAGE storage, CLSID* clsid) {
    if (!storage || !clsid) return E_INVALIDARG;
    STATSTG stat;
    // Without a name in the result there is no string for this function to free.
    const HRESULT hr = storage->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    *clsid = stat.clsid;
    return S_OK;
}

namespace mv {

HRESULT CreateMemoryStorage(IStorage** storage) {
    if (!storage) return STG_E_INVALIDPOINTER;
    auto document = std::make_shared<com::Document>();
    // Document::Writable reads this mode, so it must allow writing. With path left empty, release,
    // Commit and Revert never touch the disk.
    document->mode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    document->root = std::make_shared<com::StorageNode>();
    auto root = document->root;
    *storage = MakeComObject<com::StorageObject>(document, root, std::u16string(), document->mode, true).Detach();
    return S_OK;
}

}  // namespace mv
