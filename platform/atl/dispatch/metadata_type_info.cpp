/*
 * Serves constant interface metadata as COM type information. A type library object numbers a
 * library's interfaces and then its classes in one index range and creates a type info object on
 * request; that object describes one interface or one class and can lead back to a new library
 * object. Name lookup and Invoke on a type info are passed on to the metadata dispatch functions.
 * The objects keep pointers into the tables instead of copies, so the tables have to outlive them.
 */
#include "platform/atl/dispatch/metadata_type_info.h"

#include <new>
#include <string_view>

#include "platform/atl/dispatch/dispatch_from_metadata.h"
#include "platform/com/com_object.h"

namespace mv::atl {

namespace {

// A null result means either that there was no text or that the allocation failed; SetText looks
// at the input again to tell the two apart. The caller owns the string, since Detach gives it up.
BSTR NewBstr(const char* text) { return text ? Bstr(std::string_view(text)).Detach() : nullptr; }

// Fills one optional string output. A null out means the caller does not want the text and counts
// as success. A null text stores null with S_OK, so an entry without help is no error.
HRESULT SetText(BSTR* out, const char* text) {
    if (!out) return S_OK;
    *out = NewBstr(text);
    return (text && !*out) ? E_OUTOFMEMORY : S_OK;
}

// Index of an interface or class inside its library: interfaces first.
UINT LibraryIndexOf(const TypeLibraryInfo& library, const void* entry) {
    // Entries are matched by address, so the pointer must come from the library's own tables; a
    // copy with equal contents would not match.
    for (UINT i = 0; i < library.interface_count; ++i) {
        if (library.interfaces[i] == entry) return i;
    }
    // Classes continue the numbering: with three interfaces, class 0 has index 3.
    for (UINT i = 0; i < library.coclass_count; ++i) {
        if (&library.coclasses[i] == entry) return library.interface_count + i;
    }
    return 0;
}

// Methods that take an index must split it the way LibraryIndexOf builds it, or
// GetContainingTypeLib would report an index that opens a different entry here.
class MetadataTypeLib final : public ComObject<ITypeLib> {
public:
    explicit MetadataTypeLib(const TypeLibraryInfo& library) : library_(library) {}

    UINT GetTypeInfoCount() override { return library_.interface_count + library_.coclass_count; }

    HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override {
        if (!info) return E_INVALIDARG;
        *info = nullptr;
        if (index < library_.interface_count) return CreateInterfaceTypeInfo(*library_.interfaces[index], info);
        // With three interfaces and one class, index 3 becomes 0 and finds the class, while 4
        // becomes 1 and is refused.
        index -= library_.interface_count;
        if (index < library_.coclass_count) return CreateCoClassTypeInfo(library_.coclasses[index], &library_, info);
        return TYPE_E_ELEMENTNOTFOUND;
    }

    HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override {
        if (!kind) return E_INVALIDARG;
        if (index < library_.interface_count) {
            *kind = library_.interfaces[index]->IsDispatchable() ? TKIND_DISPATCH : TKIND_INTERFACE;
            return S_OK;
        }
        // The unsigned subtraction cannot wrap, because smaller indexes have returned above.
        if (index - library_.interface_count < library_.coclass_count) {
            *kind = TKIND_COCLASS;
            return S_OK;
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }

    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override {
        if (!info) return E_INVALIDARG;
        *info = nullptr;
        // The guid is tried as an interface id first and as a class id second.
        if (const InterfaceInfo* itf = library_.FindInterface(guid)) return CreateInterfaceTypeInfo(*itf, info);
        if (const CoClassInfo* cls = library_.FindCoClass(guid)) return CreateCoClassTypeInfo(*cls, &library_, info);
        return TYPE_E_ELEMENTNOTFOUND;
    }

    // The block is allocated with new and has to come back through ReleaseTLibAttr, which deletes
    // it.
    HRESULT GetLibAttr(TLIBATTR** attributes) override {
        if (!attributes) return E_INVALIDARG;
        *attributes = new (std::nothrow) TLIBATTR{*library_.libid, library_.lcid, SYS_WIN32,
                                                  library_.major_version, library_.minor_version,
                                                  LIBFLAG_FHASDISKIMAGE};
        return *attributes ? S_OK : E_OUTOFMEMORY;
    }
    void ReleaseTLibAttr(TLIBATTR* attributes) override { delete attributes; }

    HRESULT GetDocumentation(INT index, BSTR* name, BSTR* docString, DWORD* helpContext, BSTR* helpFile) override {
        const char* entry_name = nullptr;
        const char* help = nullptr;
        // Index -1 stands for the library itself. Other negative values fail the sign tests below
        // before the cast to UINT could turn them into large positive numbers.
        if (index == -1) {
            entry_name = library_.name;
            help = library_.help;
        } else if (index >= 0 && static_cast<UINT>(index) < library_.interface_count) {
            entry_name = library_.interfaces[index]->name;
            help = library_.interfaces[index]->help;
        } else if (index >= 0 && static_cast<UINT>(index) - library_.interface_count < library_.coclass_count) {
            const CoClassInfo& cls = library_.coclasses[index - library_.interface_count];
            entry_name = cls.name;
            help = cls.help;
        } else {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        // The metadata has no help context or help file, so these outputs get fixed values instead
        // of staying unset.
        if (helpContext) *helpContext = 0;
        if (helpFile) *helpFile = nullptr;
        HRESULT hr = SetText(name, entry_name);
        if (SUCCEEDED(hr)) hr = SetText(docString, help);
        return hr;
    }

private:
    const TypeLibraryInfo& library_;
};

// Describes either an interface or a class: the constructor sets exactly one of interface_ and
// coclass_, and the methods use a null interface_ as the sign of a class. Code that dereferences
// coclass_ relies on that.
class MetadataTypeInfo final : public ComObject<ITypeInfo> {
public:
    explicit MetadataTypeInfo(const InterfaceInfo& info) : interface_(&info), library_(info.library) {}
    // The library is passed separately because CoClassInfo has no pointer to it, while
    // InterfaceInfo carries its own.
    MetadataTypeInfo(const CoClassInfo& info, const TypeLibraryInfo* library) : coclass_(&info), library_(library) {}

    HRESULT GetTypeAttr(TYPEATTR** attributes) override {
        if (!attributes) return E_INVALIDARG;
        // The empty braces zero the structure, so fields not set below, such as cFuncs and
        // cbSizeVft of a class, read as 0.
        auto* attr = new (std::nothrow) TYPEATTR{};
        if (!attr) return E_OUTOFMEMORY;
        attr->memidConstructor = MEMBERID_NIL;
        attr->memidDestructor = MEMBERID_NIL;
        if (library_) {
            attr->lcid = library_->lcid;
            attr->wMajorVerNum = library_->major_version;
            attr->wMinorVerNum = library_->minor_version;
        }
        if (interface_) {
            attr->guid = *interface_->iid;
            attr->typekind = interface_->IsDispatchable() ? TKIND_DISPATCH : TKIND_INTERFACE;
            // This count includes the inherited members of described bases, since the member table
            // lists them too.
            attr->cFuncs = static_cast<WORD>(interface_->member_count);
            attr->cImplTypes = 1;
            // The size is in bytes and covers the slots of IUnknown and IDispatch: 19 slots of
            // 8-byte pointers give 152.
            attr->cbSizeVft = static_cast<WORD>(interface_->slot_count * sizeof(void*));
            attr->wTypeFlags = interface_->type_flags;
        } else {
            attr->guid = *coclass_->clsid;
            attr->typekind = TKIND_COCLASS;
            attr->cImplTypes = static_cast<WORD>(coclass_->interface_count);
            attr->wTypeFlags = coclass_->type_flags;
        }
        *attributes = attr;
        return S_OK;
    }
    void ReleaseTypeAttr(TYPEATTR* attributes) override { delete attributes; }

    HRESULT GetNames(MEMBERID member, BSTR* names, UINT maxNames, UINT* count) override {
        if (!names || !count) return E_INVALIDARG;
        *count = 0;
        const MemberInfo* m = FindAnyMember(member);
        if (!m) return TYPE_E_ELEMENTNOTFOUND;
        // Checked after the lookup, so an unknown member is reported even when there is no room
        // for names.
        if (maxNames == 0) return S_OK;
        names[(*count)++] = NewBstr(m->name);
        // ArgumentCount leaves out an [out, retval] parameter. A member with arguments text and
        // times fills three entries when maxNames is 4, and two when it is 2.
        for (UINT p = 0; p < m->ArgumentCount() && *count < maxNames; ++p) {
            names[(*count)++] = NewBstr(m->params[p].name);
        }
        return S_OK;
    }

    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
        if (!interface_) return DISP_E_UNKNOWNNAME;
        // ITypeInfo's method has no interface id parameter, so IID_NULL fills the place of the one
        // IDispatch callers pass.
        return IdsOfNamesFromMetadata(*interface_, IID_NULL, names, count, ids);
    }

    HRESULT Invoke(PVOID instance, MEMBERID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argumentError) override {
        if (!interface_) return DISP_E_MEMBERNOTFOUND;
        if (!instance) return E_INVALIDARG;
        // The void pointer is cast without any adjustment, so instance must already be a pointer
        // to the described interface; the member thunks call through its vtable slots.
        return InvokeFromMetadata(*interface_, static_cast<IUnknown*>(instance), member, IID_NULL, flags, params,
                                  result, exception, argumentError);
    }

    HRESULT GetDocumentation(MEMBERID member, BSTR* name, BSTR* docString, DWORD* helpContext,
                             BSTR* helpFile) override {
        const char* entry_name = nullptr;
        const char* help = nullptr;
        // MEMBERID_NIL asks about the type itself. Members have no help text in the metadata, so
        // for them help stays null and docString is set to null.
        if (member == MEMBERID_NIL) {
            entry_name = interface_ ? interface_->name : coclass_->name;
            help = interface_ ? interface_->help : coclass_->help;
        } else if (const MemberInfo* m = FindAnyMember(member)) {
            entry_name = m->name;
        } else {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        if (helpContext) *helpContext = 0;
        if (helpFile) *helpFile = nullptr;
        HRESULT hr = SetText(name, entry_name);
        if (SUCCEEDED(hr)) hr = SetText(docString, help);
        return hr;
    }

    HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) override {
        if (library) *library = nullptr;
        if (!library_) return TYPE_E_ELEMENTNOTFOUND;
        // Both branches become const void* because LibraryIndexOf compares plain addresses for
        // interfaces and classes alike.
        if (index) *index = LibraryIndexOf(*library_, interface_ ? static_cast<const void*>(interface_) : coclass_);
        // A caller may ask for the index alone; no library object is created then.
        return library ? CreateTypeLib(*library_, library) : S_OK;
    }

private:
    const MemberInfo* FindAnyMember(MEMBERID member) const {
        // Members that IDispatch does not reach all carry DISPID_UNKNOWN, so a search for that
        // value would return an arbitrary one of them.
        if (!interface_ || member == DISPID_UNKNOWN) return nullptr;
        for (UINT i = 0; i < interface_->member_count; ++i) {
            // The kind is ignored: when a property's get and put share an id, the one in the lower
            // slot is found.
            if (interface_->members[i].dispid == member) return &interface_->members[i];
        }
        return nullptr;
    }

    const InterfaceInfo* interface_ = nullptr;
    const CoClassInfo* coclass_ = nullptr;
    const TypeLibraryInfo* library_ = nullptr;
};

// Shared creation path of the factories below. Allocation does not throw, so running out of memory
// becomes an HRESULT, and *out is null on that path. The AddRef is the reference the caller
// receives and must release.
template <class T, class Out, class... Args>
HRESULT Make(Out** out, Args&&... args) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    auto* object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!object) return E_OUTOFMEMORY;
    object->AddRef();
    *out = object;
    return S_OK;
}

}  // namespace

HRESULT CreateInterfaceTypeInfo(const InterfaceInfo& info, ITypeInfo** typeInfo) {
    return Make<MetadataTypeInfo>(typeInfo, info);
}

HRESULT CreateCoClassTypeInfo(const CoClassInfo& info, const TypeLibraryInfo* library, ITypeInfo** typeInfo) {
    return Make<MetadataTypeInfo>(typeInfo, info, library);
}

HRESULT CreateTypeLib(const TypeLibraryInfo& library, ITypeLib** typeLib) {
    return Make<MetadataTypeLib>(typeLib, library);
}

}  // namespace mv::atl
