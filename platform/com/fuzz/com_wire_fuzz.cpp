// Feeds arbitrary bytes to the message reader: values of every type a call
// carries, and whole frames through a socket pair.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "platform/com/remote/endpoint.h"
#include "platform/com/remote/wire.h"

namespace {

constexpr VARTYPE kTypes[] = {VT_VARIANT, VT_BSTR, VT_I4, VT_R8, VT_BOOL, VT_UNKNOWN,
                              VT_ARRAY | VT_BSTR, VT_ARRAY | VT_VARIANT, VT_ARRAY | VT_UI4};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    mv::com::wire::NoInterfaces none;
    mv::com::wire::Reader reader(data + 1, size - 1);
    const VARTYPE type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    try {
        while (reader.Left() > 0) {
            VARIANT value;
            VariantInit(&value);
            mv::com::wire::ReadValue(reader, type, type == VT_VARIANT ? static_cast<void*>(&value) : &value.llVal,
                                     none);
            if (type != VT_VARIANT) value.vt = type;
            VariantClear(&value);
        }
    } catch (const mv::com::wire::Malformed&) {
    }
    // The same bytes as a stream of frames.
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
    if (size <= 65536) {
        static_cast<void>(write(pair[1], data, size));
        shutdown(pair[1], SHUT_WR);
        std::vector<std::uint8_t> frame;
        while (mv::com::ReceiveFrame(pair[0], frame)) {
        }
    }
    close(pair[0]);
    close(pair[1]);
    return 0;
}
