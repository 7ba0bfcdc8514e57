/*
 * Loads resource strings as UTF-16 and hands them out in Shift_JIS, and passes Shift_JIS warnings
 * to an installed hook or, without one, to stderr in UTF-8. The hook is the one piece of shared
 * state, and g_hookLock guards it.
 */
#include "mailproxy/mail/mail_messages.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/win32/codepage.h"
#include "platform/win32/resources.h"

namespace mv::mail {
namespace {

std::mutex g_hookLock;
WarningBoxHook g_hook;

std::string Convert(UINT codePage, const std::u16string& text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    // The first call only measures and the second fills the buffer; a failed measurement yields an
    // empty string.
    const int size = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(codePage, 0, text.data(), length, out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace

bool LoadResourceString(HINSTANCE module, UINT id, std::string& text) {
    // Grow until at least five characters stay unused, so that nothing was cut.
    std::vector<char16_t> buffer(255);
    for (;;) {
        const int length = LoadStringW(module, id, buffer.data(), static_cast<int>(buffer.size()));
        if (length <= 0) return false;
        // LoadStringW cuts silently to fit: with 255 units a length of 250 is accepted, while 251
        // tries again with 511.
        if (static_cast<std::size_t>(length) + 5 <= buffer.size()) {
            text = Convert(CP_SJIS, std::u16string(buffer.data(), static_cast<std::size_t>(length)));
            return true;
        }
        buffer.resize(buffer.size() + 256);
    }
}

bool LoadResourceString(UINT id, std::string& text) { return LoadResourceString(nullptr, id, text); }

void SetWarningBoxHook(WarningBoxHook hook) {
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_hook = std::move(hook);
}

void WarningBox(const std::string& text) {
    WarningBoxHook hook;
    {
        std::lock_guard<std::mutex> guard(g_hookLock);
        // The hook is copied and runs after the lock is released, so an open box does not block
        // SetWarningBoxHook and a hook may itself call WarningBox without deadlock.
        hook = g_hook;
    }
    if (hook) {
        hook(text);
        return;
    }
    // One UTF-16 unit per Shift_JIS byte is always enough room; the surplus is cut below.
    std::u16string wide(static_cast<std::size_t>(text.size()), u'\0');
    const int n = MultiByteToWideChar(CP_SJIS, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                      static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    std::fprintf(stderr, "警告: %s\n", Convert(CP_UTF8, wide).c_str());
}

}  // namespace mv::mail
