#pragma once
// The byte form of calls between processes: frames of at most kMaxFrameBytes
// (a 32-bit little-endian length, then the message), and inside a message
// fixed-width little-endian numbers, UTF-16 texts, VARIANTs, one-dimensional
// SAFEARRAYs and interface references. Every read is checked against the
// bytes that are left, and every length against those bytes before anything
// is allocated, so a damaged message fails cleanly (kMalformed) and never
// reads outside its buffer or allocates more than it carries.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace mv::com::wire {

// Large enough for a text of several million characters.
inline constexpr std::uint32_t kMaxFrameBytes = 64u << 20;
// How deeply VARIANT arrays of VARIANTs may nest.
inline constexpr int kMaxNesting = 8;

enum class MessageKind : std::uint8_t {
    kCall = 1,           // call id, object id, IID, member index, [in] values
    kReply = 2,          // call id, HRESULT, error info, [out] values
    kQueryInterface = 3, // call id, object id, IID
    kRelease = 4,        // object id, references
    kCreateInstance = 5, // call id, CLSID, IID
    kLockServer = 6,     // call id, lock (1) or unlock (0)
    kRunningObject = 7,  // call id, moniker name (UTF-8)
};

class Malformed {};

// Orders GUIDs as keys of maps.
struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
};

class Writer {
public:
    Writer() = default;
    // Writes into the caller's buffer (emptied first), so that its capacity is reused.
    explicit Writer(std::vector<std::uint8_t>& buffer) : bytes_(&buffer) { buffer.clear(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void U8(std::uint8_t value) { bytes_->push_back(value); }
    void U16(std::uint16_t value) { Raw(&value, sizeof value); }
    void U32(std::uint32_t value) { Raw(&value, sizeof value); }
    void U64(std::uint64_t value) { Raw(&value, sizeof value); }
    void Guid(const GUID& guid) { Raw(&guid, sizeof guid); }
    void Raw(const void* data, std::size_t size) {
        const auto* begin = static_cast<const std::uint8_t*>(data);
        bytes_->insert(bytes_->end(), begin, begin + size);
    }
    // A BSTR, null kept apart from empty.
    void Text(BSTR text);

    std::vector<std::uint8_t>& Bytes() { return *bytes_; }

private:
    std::vector<std::uint8_t> own_;
    std::vector<std::uint8_t>* bytes_ = &own_;
};

// Throws Malformed on any read past the end or any inconsistent length.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    std::uint64_t U64();
    GUID Guid();
    void Raw(void* out, std::size_t size);
    // A new BSTR (null when null was sent); the caller frees it.
    BSTR Text();
    std::size_t Left() const { return size_ - offset_; }
    // A count of items of at least itemBytes each that must still fit.
    std::uint32_t Count(std::size_t itemBytes);

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// How interface pointers cross: the connection that carries the message
// turns them into references and back.
class InterfaceMarshaller {
public:
    virtual void WriteInterface(Writer& writer, IUnknown* object, REFIID iid) = 0;
    // A new reference, or null; throws Malformed for a reference that cannot be.
    virtual IUnknown* ReadInterface(Reader& reader, REFIID iid) = 0;

protected:
    ~InterfaceMarshaller() = default;
};

// Whether values of this type cross (VT_BYREF, records and unknown types do not).
bool IsMarshallable(VARTYPE vt);

// A value of type vt stored at value (a VARIANT for VT_VARIANT, the field
// itself otherwise). Writing returns DISP_E_BADVARTYPE for a value that
// cannot cross.
HRESULT WriteValue(Writer& writer, VARTYPE vt, const void* value, InterfaceMarshaller& marshaller);
// Reads into value, which holds nothing yet; on Malformed nothing is left allocated.
void ReadValue(Reader& reader, VARTYPE vt, void* value, InterfaceMarshaller& marshaller, int depth = 0);
// Releases what a value of type vt owns and zeroes it.
void ClearValue(VARTYPE vt, void* value);

// Refuses every interface reference; for readers that must not make proxies.
class NoInterfaces final : public InterfaceMarshaller {
public:
    void WriteInterface(Writer& writer, IUnknown* object, REFIID iid) override;
    IUnknown* ReadInterface(Reader& reader, REFIID iid) override;
};

}  // namespace mv::com::wire
