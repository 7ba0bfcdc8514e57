// "WindowPos" values of any type and length: only a 16-byte binary value is
// a rectangle, it reads back as written, and the placement stays on the
// work area's right and bottom edges.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "examples/editor/frame_settings.h"
#include "platform/win32/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mv::examples;
    if (size < 1) return 0;
    const DWORD type = data[0] % 12;
    const std::vector<BYTE> value(data + 1, data + size);
    const auto rect = DecodeWindowPos(type, value);
    if (rect.has_value() != (type == REG_BINARY && value.size() == 16)) std::abort();
    if (rect && EncodeWindowPos(*rect) != value) std::abort();
    const FrameRect work{0, 0, 1024, 738};
    for (DWORD productType : {0u, 1u}) {
        const FrameRect placed = PlaceFrame(work, productType, rect);
        if (placed.right > work.right || placed.bottom > work.bottom) std::abort();
        if (placed.left >= work.right || placed.top >= work.bottom) std::abort();
    }
    return 0;
}
