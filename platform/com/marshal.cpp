/*
 * Carries one interface reference from one thread to another inside a stream object. Marshalling
 * asks the object for the interface and parks that reference in a store behind a read-only byte
 * stream; unmarshalling finds the store again through the stream, takes the reference out and
 * queries it for the interface wanted. Taking the reference empties the store, so a second read
 * finds nothing.
 */
#include "platform/com/marshal.h"

#include <vector>

#include "platform/com/byte_stream.h"
#include "platform/com/storage.h"

namespace {

// The bytes of a marshal stream are the interface id, for anyone who looks;
// the reference travels beside them.
class MarshalStore final : public mv::com::ByteStore {
public:
    MarshalStore(REFIID riid, mv::ComPtr<IUnknown> object) : object_(std::move(object)) {
        const auto* begin = reinterpret_cast<const BYTE*>(&riid);
        bytes_.assign(begin, begin + sizeof riid);
    }

    ULONGLONG Size() const override { return bytes_.size(); }
    HRESULT Resize(ULONGLONG size) override {
        bytes_.resize(static_cast<std::size_t>(size));
        return S_OK;
    }
    BYTE* Data() override { return bytes_.data(); }

    // Moves the reference out under the store's mutex, so that of two threads reading the same
    // stream one gets it and the other gets null.
    mv::ComPtr<IUnknown> Take() {
        std::lock_guard lock(mutex);
        return std::move(object_);
    }

private:
    std::vector<BYTE> bytes_;
    mv::ComPtr<IUnknown> object_;
};

}  // namespace

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID riid, LPUNKNOWN object, LPSTREAM* stream) {
    if (!stream) return E_INVALIDARG;
    *stream = nullptr;
    if (!object) return E_INVALIDARG;
    mv::ComPtr<IUnknown> asked;
    const HRESULT hr = object->QueryInterface(riid, asked.ReleaseAndGetVoidAddressOf());
    if (FAILED(hr)) return hr;
    auto store = std::make_shared<MarshalStore>(riid, std::move(asked));
    *stream = mv::MakeComObject<mv::com::ByteStream>(store, std::u16string(), STGM_READ).Detach();
    return S_OK;
}

HRESULT CoGetInterfaceAndReleaseStream(LPSTREAM stream, REFIID riid, LPVOID* object) {
    if (object) *object = nullptr;
    if (!stream) return E_INVALIDARG;
    mv::ComPtr<IStream> owned;
    // Attach takes over the caller's reference without adding one, so each return from here on
    // releases the stream.
    owned.Attach(stream);
    if (!object) return E_INVALIDARG;
    auto* byteStream = dynamic_cast<mv::com::ByteStream*>(stream);
    auto* store = byteStream ? dynamic_cast<MarshalStore*>(byteStream->Store().get()) : nullptr;
    if (!store) return E_INVALIDARG;
    mv::ComPtr<IUnknown> carried = store->Take();
    if (!carried) return E_INVALIDARG;
    return carried->QueryInterface(riid, object);
}
