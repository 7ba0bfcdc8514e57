/*
 * Answers a message request by binary search in a table of codes and texts, then copies the text
 * with CR LF and a NUL into the caller's buffer.
 */
#include "platform/win32/system_messages.h"

#include <cstring>
#include <string>

#include "platform/win32/errors.h"
#include "platform/win32/last_error.h"

namespace mv::win32::system_messages {
struct Row {
    std::uint32_t value;
    const char* text;
};
// Rows must ascend by unsigned value, or the binary search misses some of them.
extern const Row kRows[];
extern const int kRowCount;
}  // namespace mv::win32::system_messages

namespace {

constexpr DWORD kMessageNotFound = 317;  // ERROR_MR_MID_NOT_FOUND

const char* SystemText(DWORD code) {
    using mv::win32::system_messages::kRowCount;
    using mv::win32::system_messages::kRows;
    auto find = [](DWORD value) -> const char* {
        int low = 0;
        int high = kRowCount;
        while (low < high) {
            const int middle = (low + high) / 2;
            if (kRows[middle].value < value) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        // low is now the first row not below value, or kRowCount when all are smaller, so the
        // bound is tested before the row is read.
        return low < kRowCount && kRows[low].value == value ? kRows[low].text : nullptr;
    };
    // The whole code goes first, so an HRESULT with its own row keeps its own text; 0x80070005
    // without one is looked up as 5.
    if (const char* text = find(code)) return text;
    // HRESULT_FROM_WIN32 of a Win32 code has the Win32 code's text.
    if ((code & 0xFFFF0000u) == 0x80070000u) return find(code & 0xFFFFu);
    return nullptr;
}

}  // namespace

DWORD FormatMessageA(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD /*languageId*/, LPSTR buffer, DWORD size,
                     void* /*arguments*/) {
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* text = SystemText(messageId);
    if (!text) {
        SetLastError(kMessageNotFound);
        return 0;
    }
    const std::string message = std::string(text) + "\r\n";
    // The NUL needs room too: a 10-character text becomes 12 with CR LF and needs a size of 13.
    if (message.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, message.c_str(), message.size() + 1);
    return static_cast<DWORD>(message.size());
}
