/*
 * Gives the platform layer its integer names, opaque handles, small structs and word-packing
 * helpers. DWORD and LONG stay 32 bits even where the native long has 64, while WPARAM, LPARAM and
 * the _PTR types follow the pointer size. WCHAR is char16_t rather than wchar_t, so wide literals
 * are written u"".
 */
#pragma once
// Basic Windows-style types of our platform layer. Sizes follow the 32-bit
// data model the suite's file formats and interfaces were written for.

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using INT = int;
using UINT = unsigned int;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using BOOL = int;
using BOOLEAN = BYTE;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using HRESULT = std::int32_t;
using SCODE = HRESULT;
using LCID = DWORD;
using LANGID = WORD;
using ATOM = WORD;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using SIZE_T = std::size_t;
using DWORD_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;

using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;

// Every kernel object (event, thread, mutex, file mapping…) and window is
// reached through an opaque handle.
struct HandleObject;
using HANDLE = HandleObject*;
// Each kind of handle points to its own incomplete type, so passing a window where a kernel handle
// is expected does not compile.
struct WindowObject;
using HWND = WindowObject*;
struct ModuleObject;
using HMODULE = ModuleObject*;
using HINSTANCE = HMODULE;
struct RegistryKeyObject;
using HKEY = RegistryKeyObject*;

// 100-nanosecond intervals since 1601-01-01 (UTC).
struct FILETIME {
    // The full value is high * 2^32 + low, and one second is 10,000,000 units.
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;
using LPFILETIME = FILETIME*;

// BOOL is an int and any non-zero value counts as true, so test results against 0 rather than for
// equality with TRUE.
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
// Has the same value, -1, as kCurrentProcessPseudoHandle. It is const because reinterpret_cast is
// not allowed in a constant expression.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr UINT MAX_PATH = 260;

constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(WORD v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(WORD v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
// The high word is widened before the shift; as a promoted int, 0x8000 and above would run into
// the sign bit. MAKELONG(0x5678, 0x1234) is 0x12345678.
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
// The primary language takes the low ten bits and the sublanguage the six above: primary 0x11 with
// sub 1 gives 0x0411.
constexpr LANGID MAKELANGID(WORD primary, WORD sub) { return static_cast<LANGID>((sub << 10) | primary); }
constexpr WORD PRIMARYLANGID(LANGID id) { return id & 0x3FF; }
constexpr WORD SUBLANGID(LANGID id) { return id >> 10; }

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct POINT {
    LONG x;
    LONG y;
};
using ULONG_PTR = std::uintptr_t;
