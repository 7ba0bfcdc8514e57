// Lengths, copies and comparisons. Case folding is ASCII only, as in the
// "C" locale; other characters compare by code unit.

#include <cstring>
#include <type_traits>

#include "platform/win32/text.h"

namespace {

// Gives 'q' for 'Q' and passes units outside A to Z unchanged, so bytes of UTF-8 sequences stay
// intact.
template <class C>
C FoldAscii(C c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<C>(c - 'A' + 'a') : c;
}

// Makes bytes above 0x7F sort after ASCII even where char is signed: 0xC3 counts as 195, not -61.
template <class C>
using Unsigned = std::conditional_t<sizeof(C) == 1, unsigned char, char16_t>;

// Gives -1 or 1 at the first differing unit, and 0 at a shared NUL or after count equal units.
// Folding goes to lower case, which decides the order too: '_' (95) comes before 'A' folded to 97,
// but after a plain 'A' (65).
template <class C, bool Fold>
int Compare(const C* a, const C* b, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        auto x = static_cast<Unsigned<C>>(a[i]);
        auto y = static_cast<Unsigned<C>>(b[i]);
        if constexpr (Fold) {
            x = FoldAscii(x);
            y = FoldAscii(y);
        }
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
    return 0;
}

constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);

// Lets null stand for an empty string, so that null and "" compare equal.
template <class C>
const C* OrEmpty(const C* text) {
    static const C empty[1] = {0};
    return text ? text : empty;
}

template <class C>
C* CopyBounded(C* destination, const C* source, int size) {
    if (!destination || size <= 0) return destination;
    source = OrEmpty(source);
    int i = 0;
    // Leaves room for the NUL: with size 4, "hello" becomes "hel".
    for (; i < size - 1 && source[i] != 0; ++i) destination[i] = source[i];
    destination[i] = 0;
    return destination;
}

}  // namespace

int lstrlenA(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

int lstrlenW(LPCWSTR text) { return text ? static_cast<int>(mv::WideLength(text)) : 0; }

// Counts code units, so a surrogate pair adds 2. The text must not be null, which lstrlenW checks
// first.
std::size_t mv::WideLength(const WCHAR* text) {
    std::size_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

int lstrcmpA(LPCSTR a, LPCSTR b) { return Compare<char, false>(OrEmpty(a), OrEmpty(b), kUnbounded); }
int lstrcmpW(LPCWSTR a, LPCWSTR b) { return Compare<WCHAR, false>(OrEmpty(a), OrEmpty(b), kUnbounded); }
int lstrcmpiA(LPCSTR a, LPCSTR b) { return Compare<char, true>(OrEmpty(a), OrEmpty(b), kUnbounded); }
int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return Compare<WCHAR, true>(OrEmpty(a), OrEmpty(b), kUnbounded); }

LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int size) { return CopyBounded(destination, source, size); }
LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int size) { return CopyBounded(destination, source, size); }

// Unlike the lstrcmp functions, these four pass the pointers on unchanged, so null is not accepted
// as an empty string.
int _stricmp(const char* a, const char* b) { return Compare<char, true>(a, b, kUnbounded); }
int _strnicmp(const char* a, const char* b, std::size_t count) { return Compare<char, true>(a, b, count); }
int _wcsicmp(const WCHAR* a, const WCHAR* b) { return Compare<WCHAR, true>(a, b, kUnbounded); }
int _wcsnicmp(const WCHAR* a, const WCHAR* b, std::size_t count) { return Compare<WCHAR, true>(a, b, count); }

// Changes the text in place, so it must be writable and NUL-terminated.
char* _strlwr(char* text) {
    for (char* p = text; *p; ++p) *p = FoldAscii(*p);
    return text;
}

char* _strupr(char* text) {
    for (char* p = text; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    return text;
}
