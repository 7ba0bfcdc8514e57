#pragma once
// BSTR: a UTF-16 string with its length in bytes in the four bytes before the
// first character and a terminating zero after the last. A null BSTR is the
// empty string everywhere a BSTR is read.

#include <string>
#include <string_view>

#include "platform/com/guid.h"

using BSTR = OLECHAR*;
using LPBSTR = BSTR*;

BSTR SysAllocString(const OLECHAR* text);
// length characters from text (may hold zeros); text may be null, leaving
// the characters uninitialised but terminated.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// length bytes from bytes (may be null), terminated; for byte data kept in a BSTR.
BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length);
INT SysReAllocString(BSTR* target, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

namespace mv {

// Owner of one BSTR.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::u16string_view text);
    explicit Bstr(const OLECHAR* text) : Bstr(text ? std::u16string_view(text) : std::u16string_view()) {}
    // From UTF-8.
    explicit Bstr(std::string_view utf8);
    Bstr(const Bstr& other);
    Bstr(Bstr&& other) noexcept : text_(other.Detach()) {}
    Bstr& operator=(const Bstr& other);
    Bstr& operator=(Bstr&& other) noexcept;
    ~Bstr() { SysFreeString(text_); }

    // Takes ownership of a BSTR the caller owns.
    static Bstr Attach(BSTR text) {
        Bstr b;
        b.text_ = text;
        return b;
    }
    BSTR Detach() {
        BSTR t = text_;
        text_ = nullptr;
        return t;
    }
    // For out-parameters: frees the current text first.
    BSTR* ReleaseAndGetAddressOf() {
        Reset();
        return &text_;
    }
    void Reset() {
        SysFreeString(text_);
        text_ = nullptr;
    }
    // A new copy for an out-parameter or a VARIANT.
    BSTR Copy() const;

    BSTR Get() const { return text_; }
    UINT Length() const { return SysStringLen(text_); }
    bool Empty() const { return Length() == 0; }
    std::u16string_view View() const { return text_ ? std::u16string_view(text_, Length()) : std::u16string_view(); }
    std::u16string Str() const { return std::u16string(View()); }
    std::string Utf8() const;

private:
    BSTR text_ = nullptr;
};

inline bool operator==(const Bstr& a, const Bstr& b) { return a.View() == b.View(); }
inline bool operator==(const Bstr& a, std::u16string_view b) { return a.View() == b; }

// The characters of a BSTR as a view (empty for null).
std::u16string_view BstrView(BSTR text);

}  // namespace mv
