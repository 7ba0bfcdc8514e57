/*
 * Wraps COM pointers in classes that answer the engine's own user-dictionary contract, passing
 * most HRESULTs through unchanged. ComUDFileObject asks the file object for its interfaces once,
 * at construction, and a null pointer from then on marks a part the object lacks. Its lookups
 * return walks, the walks hand out ComGroup objects, and those groups can go back into
 * ReplaceEntry, which has to unwrap them to reach the COM pointer. References handed out as raw
 * pointers are counted first, so the receiver has to release them. Strings cross the boundary
 * through two small BSTR owners, one for each direction.
 */
#include "engine/dictionary/user/com/com_ud_file_object.h"

#include "engine/dictionary/user/user_dictionary.h"
#include "engine/userdict/com/ud_file_object.h"
#include "interfaces/engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/persist_file.h"
#include "platform/win32/errors.h"

namespace mv {

namespace {

// A BSTR out-parameter freed on every path.
class BstrOut {
public:
    ~BstrOut() { SysFreeString(text_); }
    // Hands the raw slot to a getter, which overwrites it without freeing what was there, so one
    // instance serves one call.
    BSTR* operator&() { return &text_; }
    // The length comes from the BSTR itself, so embedded nulls survive, and a slot still null
    // after a failed getter reads as empty text.
    std::u16string Text() const { return text_ ? std::u16string(text_, SysStringLen(text_)) : std::u16string(); }

private:
    BSTR text_ = nullptr;
};

// Owns a BSTR passed into a call. Copying is deleted because two owners would free the same string
// twice. Used as a temporary argument, it lives until the full call expression ends, which covers
// the whole COM call.
class Bstr {
public:
    explicit Bstr(const std::u16string& text) : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    operator BSTR() const { return text_; }

private:
    BSTR text_;
};

// An entry group backed by a COM group. The getters go through the private helpers below, which
// convert between the COM types and the contract's types.
class ComGroup final : public UDEntryGroup {
public:
    explicit ComGroup(ComPtr<IUDEntryGroup> group) : group_(std::move(group)) {}
    IUDEntryGroup* Get() const { return group_.Get(); }

    HRESULT Clone(UDEntryGroupRef& copy) override {
        ComPtr<IUDEntryGroup> cloned;
        const HRESULT result = group_->Clone(cloned.GetAddressOf());
        // The caller's reference is replaced only when the clone succeeded; after a failure it
        // still holds what it held before.
        if (SUCCEEDED(result)) copy = std::make_shared<ComGroup>(std::move(cloned));
        return result;
    }
    HRESULT IsEqual(UDEntryGroup& other) override {
        auto* com = dynamic_cast<ComGroup*>(&other);
        // A group of another implementation has no COM pointer to compare, so it counts as
        // different. S_FALSE is itself a success code, so callers must compare with S_OK and not
        // use SUCCEEDED.
        if (com == nullptr) return S_FALSE;
        return group_->IsSame(com->group_.Get());
    }
    HRESULT IsValid() override { return group_->Validate(nullptr, nullptr); }
    HRESULT GrossPOS(long& value) override { return Long(&IUDEntryGroup::get_GrossPOS, value); }
    HRESULT InflectionCount(long& value) override { return Long(&IUDEntryGroup::get_InflectionCount, value); }
    HRESULT SourceInflection(int index, std::u16string& text) override {
        BstrOut out;
        const HRESULT result = group_->get_SourceInflection(index, &out);
        // Assigned whatever the result, so a failed getter that wrote nothing clears the caller's
        // text.
        text = out.Text();
        return result;
    }
    HRESULT LearningCount(int index, long& value) override {
        return IndexedLong(&IUDEntryGroup::get_LearningCount, index, value);
    }
    HRESULT SetLearningCount(int index, long value) override {
        return group_->put_LearningCount(index, static_cast<LONG>(value));
    }
    HRESULT LearningFlags(int index, long& value) override {
        return IndexedLong(&IUDEntryGroup::get_LearningFlags, index, value);
    }
    HRESULT SetLearningFlags(int index, long value) override {
        return group_->put_LearningFlags(index, static_cast<LONG>(value));
    }
    HRESULT Translation(std::u16string& text) override { return Text(&IUDEntryGroup::get_Translation, text); }
    HRESULT VerbSubtype(long& value) override { return Long(&IUDEntryGroup::get_VerbSubtype, value); }
    HRESULT PrepositionType(long& value) override { return Long(&IUDEntryGroup::get_PrepositionType, value); }
    HRESULT AdjectiveSubtype(long& value) override { return Long(&IUDEntryGroup::get_AdjectiveSubtype, value); }
    HRESULT LeaderInflection(std::u16string& text) override {
        return Text(&IUDEntryGroup::get_LeaderInflection, text);
    }
    HRESULT LeaderInflectionIndex(long& value) override {
        return Long(&IUDEntryGroup::get_LeaderInflectionIndex, value);
    }
    HRESULT TranslationInflectionPattern(std::u16string& text) override {
        return Text(&IUDEntryGroup::get_TranslationInflectionPattern, text);
    }
    HRESULT Postposition(int index, std::u16string& text) override {
        BstrOut out;
        const HRESULT result = group_->get_Postposition(index, &out);
        text = out.Text();
        return result;
    }
    HRESULT PreferredPOS(long& value) override { return Long(&IUDEntryGroup::get_PreferredPOS, value); }
    HRESULT SemanticSlot(int index, std::u16string& text) override {
        BstrOut out;
        const HRESULT result = group_->get_SemanticSlot(index, &out);
        text = out.Text();
        return result;
    }
    IUnknown* ComObject() override {
        // The returned pointer carries its own reference, which the caller must release or attach
        // to a ComPtr.
        group_->AddRef();
        return group_.Get();
    }

private:
    // Runs a getter chosen by member pointer. The result lands in a LONG first because long can
    // have another width than the COM type, and value is written on failure too: 0 if the getter
    // left the slot alone.
    HRESULT Long(HRESULT (IUDEntryGroup::*getter)(LONG*), long& value) {
        LONG out = 0;
        const HRESULT result = (group_.Get()->*getter)(&out);
        value = out;
        return result;
    }
    // The same scheme for getters that take an index; the range check is left to the COM group,
    // whose HRESULT comes back unchanged.
    HRESULT IndexedLong(HRESULT (IUDEntryGroup::*getter)(LONG, LONG*), int index, long& value) {
        LONG out = 0;
        const HRESULT result = (group_.Get()->*getter)(index, &out);
        value = out;
        return result;
    }
    HRESULT Text(HRESULT (IUDEntryGroup::*getter)(BSTR*), std::u16string& text) {
        BstrOut out;
        const HRESULT result = (group_.Get()->*getter)(&out);
        text = out.Text();
        return result;
    }

    ComPtr<IUDEntryGroup> group_;
};

// The part shared by both kinds of walk: Base is the contract being implemented and Interface the
// COM iterator behind it. The walk pointer is used without a null check, so a ComWalk must be
// built over a non-null one.
template <class Base, class Interface>
class ComWalk : public Base {
public:
    explicit ComWalk(ComPtr<Interface> walk) : walk_(std::move(walk)) {}

    HRESULT Current(UDEntryGroupRef* group) override {
        // A null group asks just for the status of the current position, so the null is passed on
        // and no wrapper is made.
        if (group == nullptr) return walk_->Current(nullptr);
        ComPtr<IUDEntryGroup> current;
        const HRESULT result = walk_->Current(current.GetAddressOf());
        // Needs exactly S_OK and a non-null pointer; in other cases the caller's reference keeps
        // its old value and the result tells why.
        if (result == S_OK && current) *group = std::make_shared<ComGroup>(std::move(current));
        return result;
    }
    HRESULT AtEnd(bool& atEnd) override {
        // Starts as 1 so that a failed call which writes nothing reads as the end, and a loop that
        // tests atEnd stops instead of running on.
        LONG out = 1;
        const HRESULT result = walk_->IsAtEnd(&out);
        atEnd = out != 0;
        return result;
    }
    HRESULT Next() override { return walk_->Next(); }
    HRESULT IsSame(UDEntryIterator& other) override {
        // The cast succeeds only for the same instantiation, so a forward walk and a bidirectional
        // walk are never the same, even at the same entry.
        auto* com = dynamic_cast<ComWalk*>(&other);
        if (com == nullptr) return S_FALSE;
        return walk_->IsSame(com->walk_.Get());
    }

protected:
    ComPtr<Interface> walk_;
};

class ComForwardWalk final : public ComWalk<UDEntryIterator, IUDEntryIterator> {
public:
    using ComWalk::ComWalk;
};

// Adds counting and positioning to the shared walk, for the lookups whose results can be moved
// through in both directions.
class ComBidirectionalWalk final : public ComWalk<UDEntryBidirectionalIterator, IUDEntryBidirectionalIterator> {
public:
    using ComWalk::ComWalk;

    HRESULT Count(long& count) override {
        LONG out = 0;
        const HRESULT result = walk_->Count(&out);
        count = out;
        return result;
    }
    HRESULT Position(long& position) override {
        LONG out = 0;
        const HRESULT result = walk_->Position(&out);
        position = out;
        return result;
    }
    HRESULT MoveTo(long position) override {
        // Must come before the cast: -1 as a 32-bit ULONG would turn into 4294967295. The upper
        // bound is left to SetPosition.
        if (position < 0) return DISP_E_BADINDEX;
        return walk_->SetPosition(static_cast<ULONG>(position));
    }
    HRESULT Previous() override { return walk_->Previous(); }
};

UDEntryBidirectionalIteratorRef Bidirectional(ComPtr<IUDEntryBidirectionalIterator> walk) {
    // A call that produced no walk gives a null reference, which keeps the ComWalk rule that its
    // pointer is never null.
    if (!walk) return nullptr;
    return std::make_shared<ComBidirectionalWalk>(std::move(walk));
}

template <class T>
ComPtr<T> Query(IUnknown* object) {
    ComPtr<T> result;
    // The HRESULT is dropped on purpose of the callers, which look at the pointer: an unsupported
    // interface, or a null object, leaves it null. QueryInterface counts a reference that the
    // ComPtr then owns.
    if (object) object->QueryInterface(IidOf<T>(), result.ReleaseAndGetVoidAddressOf());
    return result;
}

// The file object seen through up to four interfaces. Methods test the pointer they need first and
// answer E_NOINTERFACE without touching the out-parameters, except for Entries, Save, ChangeCount
// and Dispatch, which handle absence in their own way.
class ComUDFileObject final : public UDFileObject {
public:
    explicit ComUDFileObject(IUnknown* object)
        : unknown_(object), file_(Query<IUDFile>(object)), translation_(Query<IUDFileTranslation>(object)),
          persist_(Query<IPersistFile>(object)), dispatch_(Query<IDispatch>(object)) {
        // A file object of this process counts its changes.
        if (file_) own_ = dynamic_cast<UDFile*>(file_.Get());
    }

    HRESULT Entries(UDEntryIteratorRef& iterator) override {
        // Walk fills a bidirectional reference, which cannot bind to the forward reference asked
        // for here, so a local takes the result and is converted. On failure the local is null,
        // and so the caller's iterator becomes null too.
        UDEntryBidirectionalIteratorRef walk;
        const HRESULT result = Walk(&IUDFile::Entries, walk);
        iterator = std::move(walk);
        return result;
    }
    HRESULT AllEntries(UDEntryBidirectionalIteratorRef& iterator) override {
        return Walk(&IUDFile::AllEntries, iterator);
    }
    HRESULT EntriesFrom(const std::u16string& text, UDEntryBidirectionalIteratorRef& iterator) override {
        if (!file_) return E_NOINTERFACE;
        ComPtr<IUDEntryBidirectionalIterator> walk;
        const HRESULT result = file_->EntriesFrom(Bstr(text), walk.GetAddressOf());
        iterator = Bidirectional(std::move(walk));
        return result;
    }
    HRESULT ReplaceEntry(UDEntryGroup& oldGroup, UDEntryGroup& newGroup,
                         UDEntryBidirectionalIteratorRef& iterator) override {
        if (!file_) return E_NOINTERFACE;
        auto* oldCom = dynamic_cast<ComGroup*>(&oldGroup);
        auto* newCom = dynamic_cast<ComGroup*>(&newGroup);
        // The COM file needs IUDEntryGroup pointers, so both groups must come from this
        // implementation; one from elsewhere is refused before the file is touched.
        if (!oldCom || !newCom) return E_POINTER;
        ComPtr<IUDEntryBidirectionalIterator> walk;
        const HRESULT result = file_->ReplaceEntry(oldCom->Get(), newCom->Get(), walk.GetAddressOf());
        iterator = Bidirectional(std::move(walk));
        return result;
    }
    HRESULT IsModifiable(long& modifiable) override {
        if (!file_) return E_NOINTERFACE;
        LONG out = 0;
        const HRESULT result = file_->IsModifiable(&out);
        modifiable = out;
        return result;
    }
    HRESULT FileSize(long& size) override {
        if (!file_) return E_NOINTERFACE;
        ULONG out = 0;
        const HRESULT result = file_->FileSize(&out);
        size = static_cast<long>(out);
        return result;
    }
    HRESULT NumberOfEntries(long& count) override {
        if (!file_) return E_NOINTERFACE;
        ULONG out = 0;
        const HRESULT result = file_->NumberOfEntries(&out);
        count = static_cast<long>(out);
        return result;
    }
    HRESULT InflectionsFrom(const std::u16string& text, UDEntryBidirectionalIteratorRef& iterator,
                            bool& anyLonger) override {
        if (!translation_) return E_NOINTERFACE;
        ComPtr<IUDEntryBidirectionalIterator> walk;
        LONG longer = 0;
        const HRESULT result = translation_->LookupEntries(Bstr(text), walk.GetAddressOf(), &longer);
        // A null walk resets the caller's iterator to null, so the result of an earlier lookup is
        // not mistaken for this one.
        iterator = Bidirectional(std::move(walk));
        anyLonger = longer != 0;
        return result;
    }
    HRESULT InflectionsStartingWith(const std::u16string& text, UDEntryIteratorRef& iterator,
                                    bool& anyLonger) override {
        if (!translation_) return E_NOINTERFACE;
        ComPtr<IUDEntryIterator> walk;
        LONG longer = 0;
        const HRESULT result = translation_->EntriesWithHeadword(Bstr(text), walk.GetAddressOf(), &longer);
        if (walk) iterator = std::make_shared<ComForwardWalk>(std::move(walk));
        anyLonger = longer != 0;
        return result;
    }
    HRESULT Save() override {
        if (!persist_) return S_OK;  // nothing to write it through
        // For IPersistFile a null name means the file the object is already bound to.
        return persist_->Save(nullptr, TRUE);
    }
    // For an object that is not a UDFile of this process the count stays 0, so comparing two
    // counts shows no change there.
    unsigned long ChangeCount() override { return own_ ? own_->ChangeCount() : 0; }
    IDispatch* Dispatch() override {
        // Counted for the caller, who releases it; an object without IDispatch gives null.
        if (dispatch_) dispatch_->AddRef();
        return dispatch_.Get();
    }

private:
    // Shared by Entries and AllEntries, whose COM methods have the same signature and are picked
    // by member pointer.
    HRESULT Walk(HRESULT (IUDFile::*method)(IUDEntryBidirectionalIterator**),
                 UDEntryBidirectionalIteratorRef& iterator) {
        if (!file_) return E_NOINTERFACE;
        ComPtr<IUDEntryBidirectionalIterator> walk;
        const HRESULT result = (file_.Get()->*method)(walk.GetAddressOf());
        iterator = Bidirectional(std::move(walk));
        return result;
    }

    ComPtr<IUnknown> unknown_;
    ComPtr<IUDFile> file_;
    ComPtr<IUDFileTranslation> translation_;
    ComPtr<IPersistFile> persist_;
    ComPtr<IDispatch> dispatch_;
    // Borrowed, not counted: it points into the object that file_ keeps alive, so it must not
    // outlive file_.
    UDFile* own_ = nullptr;
};

}  // namespace

UDFileObjectRef MakeComUDFileObject(IUnknown* fileObject) { return std::make_shared<ComUDFileObject>(fileObject); }

Dictionary_EX OpenUserDictionaryObject(IUnknown* fileObject, bool modifiable) {
    return OpenUserDictionary(MakeComUDFileObject(fileObject), modifiable);
}

}  // namespace mv
