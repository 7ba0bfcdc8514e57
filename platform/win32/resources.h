#pragma once
// Resources compiled into a program or shared library (see
// cmake/MvResources.cmake) and their look-up by type, name and language.
// Types and names are numbers (MAKEINTRESOURCE) or text compared without
// regard to ASCII case. Without a language, the thread's user-interface
// language is looked for first, then its primary language, then the neutral
// language, then English, then any.

#include <cstddef>
#include <cstdint>

#include "platform/win32/language.h"
#include "platform/win32/last_error.h"
#include "platform/win32/types.h"

struct GlobalMemoryObject;
using HGLOBAL = GlobalMemoryObject*;
struct ResourceInfoObject;
using HRSRC = ResourceInfoObject*;

inline LPSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(id)); }
inline LPWSTR MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<LPWSTR>(static_cast<std::uintptr_t>(id)); }
inline bool IS_INTRESOURCE(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) >> 16) == 0; }

inline constexpr WORD RT_CURSOR_ID = 1;
inline constexpr WORD RT_BITMAP_ID = 2;
inline constexpr WORD RT_ICON_ID = 3;
inline constexpr WORD RT_MENU_ID = 4;
inline constexpr WORD RT_DIALOG_ID = 5;
inline constexpr WORD RT_STRING_ID = 6;
inline constexpr WORD RT_ACCELERATOR_ID = 9;
inline constexpr WORD RT_RCDATA_ID = 10;
inline constexpr WORD RT_GROUP_ICON_ID = 14;
inline constexpr WORD RT_VERSION_ID = 16;
inline constexpr WORD RT_HTML_ID = 23;
inline constexpr WORD RT_MANIFEST_ID = 24;
inline const LPCSTR RT_BITMAP = MAKEINTRESOURCEA(RT_BITMAP_ID);
inline const LPCSTR RT_ICON = MAKEINTRESOURCEA(RT_ICON_ID);
inline const LPCSTR RT_MENU = MAKEINTRESOURCEA(RT_MENU_ID);
inline const LPCSTR RT_DIALOG = MAKEINTRESOURCEA(RT_DIALOG_ID);
inline const LPCSTR RT_STRING = MAKEINTRESOURCEA(RT_STRING_ID);
inline const LPCSTR RT_ACCELERATOR = MAKEINTRESOURCEA(RT_ACCELERATOR_ID);
inline const LPCSTR RT_RCDATA = MAKEINTRESOURCEA(RT_RCDATA_ID);
inline const LPCSTR RT_GROUP_ICON = MAKEINTRESOURCEA(RT_GROUP_ICON_ID);
inline const LPCSTR RT_VERSION = MAKEINTRESOURCEA(RT_VERSION_ID);
inline const LPCSTR RT_HTML = MAKEINTRESOURCEA(RT_HTML_ID);
inline const LPCSTR RT_MANIFEST = MAKEINTRESOURCEA(RT_MANIFEST_ID);

// A null module means the program itself.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// A language of 0 looks up as FindResource does; any other is looked for
// first, then falls back the same way.
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The resource's bytes: read-only, valid for the life of the module.
LPVOID LockResource(HGLOBAL resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL resource);

// Strings of the string tables, in the thread's user-interface language with
// the fallback above, string by string. LoadStringW with a size of 0 stores
// a pointer to the read-only text (not NUL-terminated) in the buffer.
// LoadStringA gives UTF-8 and never cuts a character in two.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);

namespace mv::win32 {

// One compiled resource, as the generated sources describe it. A type or
// name is a number when its text is null.
struct ResourceEntry {
    WORD typeId;
    const char* typeName;
    WORD nameId;
    const char* nameText;
    LANGID language;
    const unsigned char* data;
    std::size_t size;
};

// The resources of one binary. Blocks are registered by the generated code
// before any ordinary static initialiser runs, and live as long as their
// binary; they form a list without any dynamic initialisation of its own.
struct ResourceBlock {
    const ResourceEntry* entries;
    std::size_t count;
    ResourceBlock* next;
};

void RegisterResourceBlock(ResourceBlock* block);
void UnregisterResourceBlock(ResourceBlock* block);

}  // namespace mv::win32
