// The A and W registry functions: argument checks, text conversion and the
// buffer contracts, over the UTF-8 operations of key_operations.h.

#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/win32/registry.h"
#include "platform/win32/registry/hive_database.h"
#include "platform/win32/registry/key_operations.h"
#include "platform/win32/registry/registry_error.h"
#include "platform/win32/registry/registry_store.h"
#include "platform/win32/registry/registry_text.h"

namespace {

using mv::registry::RegistryError;

// One text per thread, written by Guard. Argument checks that return before Guard runs leave the
// text of the earlier call in place.
thread_local std::string lastErrorText;

// Codes that are an ordinary answer, such as ERROR_NO_MORE_ITEMS, are thrown without text, so the
// thread's error text becomes empty.
[[noreturn]] void Fail(DWORD code, const char* text = "") { throw RegistryError{static_cast<LONG>(code), text}; }

// Runs one API call's work and turns exceptions into the error number to return, so that C-style
// callers do not meet them. Success clears the thread's text, which therefore describes the latest
// guarded call. Outputs written before a throw stay written, so the order of writes inside work
// matters to callers.
template <class Work>
LONG Guard(Work&& work) {
    try {
        work();
        lastErrorText.clear();
        return ERROR_SUCCESS;
    } catch (const RegistryError& error) {
        lastErrorText = error.text;
        // RegistryError has no base class, so the std::exception handler below would not catch it.
        return error.code;
    } catch (const std::bad_alloc&) {
        // This handler has to come before the one for std::exception, which is a base of bad_alloc
        // and would report an I/O failure instead.
        lastErrorText = "registry: out of memory";
        return static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
    } catch (const std::exception& error) {
        lastErrorText = std::string("registry: ") + error.what();
        return static_cast<LONG>(ERROR_REGISTRY_IO_FAILED);
    }
}

// The types whose data is text and is converted for the A functions. Data of other types passes
// through byte for byte, even if it happens to hold text.
bool IsString(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// What differs between the A and the W functions: the text of names and the
// bytes of string data.
template <class Char>
struct Text;

// Names are converted between UTF-16 and UTF-8, but data is not touched: string data is stored as
// UTF-16 bytes, which is already what W callers pass and expect. A null name becomes the empty
// name.
template <>
struct Text<WCHAR> {
    static std::string NameIn(const WCHAR* name) {
        return name ? mv::registry::Utf16ToUtf8(std::u16string_view(name)) : std::string();
    }
    static std::u16string NameOut(const std::string& name) { return mv::registry::Utf8ToUtf16(name); }
    static std::string DataIn(DWORD, std::string_view bytes) { return std::string(bytes); }
    static std::string DataOut(DWORD, const std::string& bytes) { return bytes; }
};

// Two conversions meet here: names go between ANSI and UTF-8, while string data goes between ANSI
// and the UTF-16 bytes that are stored. Both families can thus read what the other wrote.
template <>
struct Text<char> {
    static std::string NameIn(const char* name) {
        return name ? mv::registry::AnsiToUtf8(std::string_view(name)) : std::string();
    }
    static std::string NameOut(const std::string& name) { return mv::registry::Utf8ToAnsi(name); }
    // The length comes from the caller's byte count, not from a NUL, so the separators inside a
    // REG_MULTI_SZ are kept. "ab" with its NUL is 3 bytes in and 6 bytes stored.
    static std::string DataIn(DWORD type, std::string_view bytes) {
        if (!IsString(type)) return std::string(bytes);
        return mv::registry::UnitsToBytes(mv::registry::AnsiToUtf16(bytes));
    }
    // The reverse of DataIn: those 6 stored bytes come out as 3. Sizes given to A callers must be
    // taken from this result, not from the stored data.
    static std::string DataOut(DWORD type, const std::string& bytes) {
        if (!IsString(type)) return bytes;
        return mv::registry::Utf16ToAnsi(mv::registry::BytesToUnits(bytes));
    }
};

// Writes data by the platform's rules: with no buffer only the size; a
// buffer that is too small gives ERROR_MORE_DATA and the size needed.
void PutData(const std::string& bytes, LPBYTE data, LPDWORD dataSize) {
    // Both callers have refused a buffer without a size, so here the caller wants neither the data
    // nor its length.
    if (!dataSize) return;
    if (data) {
        // For a value of 10 bytes and a buffer of 4, the size is set to 10 and nothing is copied.
        // The size must be stored before Fail, which throws and skips the rest.
        if (*dataSize < bytes.size()) {
            *dataSize = static_cast<DWORD>(bytes.size());
            Fail(ERROR_MORE_DATA, "registry: the buffer is too small");
        }
        std::memcpy(data, bytes.data(), bytes.size());
    }
    *dataSize = static_cast<DWORD>(bytes.size());
}

// Names go out with their NUL; sizes are in characters, NUL included on the
// way in and excluded on the way out.
template <class Char>
void PutName(const std::basic_string<Char>& name, Char* buffer, LPDWORD size) {
    // Unlike value data, a name has no size-only form: both pointers are required.
    if (!buffer || !size) Fail(ERROR_INVALID_PARAMETER);
    // Equality also fails, because the NUL needs a place: a name of 5 characters needs a size of
    // at least 6. The caller's size is left as it was, so it does not learn the length needed from
    // this call.
    if (*size <= name.size()) Fail(ERROR_MORE_DATA, "registry: the name buffer is too small");
    // The size counts characters while memcpy counts bytes: 5 characters are 10 bytes for the W
    // functions.
    std::memcpy(buffer, name.data(), name.size() * sizeof(Char));
    buffer[name.size()] = Char(0);
    *size = static_cast<DWORD>(name.size());
}

// Splits the 64-bit time into the two halves of a FILETIME, low half first: 0x0000000100000002
// gives 2 and then 1. A null pointer means the caller does not want the time.
void PutTime(std::int64_t written, PFILETIME time) {
    if (!time) return;
    const DWORD parts[2] = {static_cast<DWORD>(written & 0xFFFFFFFF), static_cast<DWORD>(written >> 32)};
    std::memcpy(static_cast<void*>(time), parts, sizeof parts);
}

// Drops the bits that choose a 32-bit or 64-bit view. There is one set of keys, so both views
// reach the same key and the handle's mask holds rights alone.
DWORD Access(REGSAM access) { return access & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY); }

// A null subKey becomes the empty path, which gives a new handle to the same key. On failure
// *result keeps its former content, unlike in OpenKeyImpl.
template <class Char>
LONG CreateKeyImpl(HKEY key, const Char* subKey, REGSAM access, PHKEY result, LPDWORD disposition) {
    if (!result) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    return Guard([&] {
        *result = mv::registry::CreateKey(key, Text<Char>::NameIn(subKey), Access(access), disposition);
    });
}

// The result is cleared before the work starts, so a failed open leaves a null handle and not
// whatever the caller's variable held.
template <class Char>
LONG OpenKeyImpl(HKEY key, const Char* subKey, REGSAM access, PHKEY result) {
    if (!result) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    return Guard([&] { *result = mv::registry::OpenKey(key, Text<Char>::NameIn(subKey), Access(access)); });
}

template <class Char>
LONG QueryValueImpl(HKEY key, const Char* name, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    // Without a size there is no telling how much the buffer holds.
    if (data && !dataSize) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    return Guard([&] {
        const auto value = mv::registry::QueryValue(key, Text<Char>::NameIn(name));
        // Written before PutData, which may throw: a caller whose buffer is too small still learns
        // the type along with the size needed.
        if (type) *type = value.type;
        PutData(Text<Char>::DataOut(value.type, value.data), data, dataSize);
    });
}

template <class Char>
LONG SetValueImpl(HKEY key, const Char* name, DWORD type, const BYTE* data, DWORD dataSize) {
    // A null pointer with size 0 is accepted and stores an empty value.
    if (!data && dataSize) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    return Guard([&] {
        // Refused before any copy is made.
        if (dataSize > mv::registry::MaxValueSize())
            throw RegistryError{static_cast<LONG>(ERROR_INVALID_PARAMETER),
                                "registry: a value of " + std::to_string(dataSize) +
                                    " bytes is larger than the registry holds (" +
                                    std::to_string(mv::registry::MaxValueSize()) + " bytes)"};
        // The bytes are taken as counted by the caller: no NUL is added if the count left it out.
        const std::string_view bytes(reinterpret_cast<const char*>(data), data ? dataSize : 0);
        // SetValue tests the size again, this time on the converted data: ANSI text that passed
        // the test above can exceed the limit once it is UTF-16.
        mv::registry::SetValue(key, Text<Char>::NameIn(name), type, Text<Char>::DataIn(type, bytes));
    });
}

template <class Char>
LONG DeleteValueImpl(HKEY key, const Char* name) {
    return Guard([&] { mv::registry::DeleteValue(key, Text<Char>::NameIn(name)); });
}

template <class Char>
LONG DeleteKeyImpl(HKEY key, const Char* subKey) {
    // Elsewhere a null name stands for the empty one. Here that would name the handle's own key
    // and delete it, so null is refused; an explicit empty string still goes through.
    if (!subKey) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    return Guard([&] { mv::registry::DeleteKey(key, Text<Char>::NameIn(subKey)); });
}

template <class Char>
LONG DeleteTreeImpl(HKEY key, const Char* subKey) {
    return Guard([&] {
        // Null must reach DeleteTree as null and not as an empty name, since the two have
        // different effects there.
        if (!subKey) return mv::registry::DeleteTree(key, nullptr);
        const std::string name = Text<Char>::NameIn(subKey);
        mv::registry::DeleteTree(key, &name);
    });
}

template <class Char>
LONG EnumKeyImpl(HKEY key, DWORD index, Char* name, LPDWORD nameSize, Char* keyClass, LPDWORD classSize,
                 PFILETIME lastWriteTime) {
    return Guard([&] {
        const auto row = mv::registry::EnumKey(key, index);
        // The normal end of an enumeration loop that counts index up from 0.
        if (!row) Fail(ERROR_NO_MORE_ITEMS);
        // Comes first, so when the name does not fit neither the class nor the time is written.
        PutName(Text<Char>::NameOut(row->name), name, nameSize);
        // Keys have no class here, so the answer is an empty string, which still needs room for
        // its NUL. Without a class buffer the class size is left alone.
        if (keyClass && classSize) {
            if (*classSize == 0) Fail(ERROR_MORE_DATA);
            keyClass[0] = Char(0);
            *classSize = 0;
        }
        PutTime(row->written, lastWriteTime);
    });
}

template <class Char>
LONG EnumValueImpl(HKEY key, DWORD index, Char* valueName, LPDWORD valueNameSize, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize) {
    if (data && !dataSize) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    return Guard([&] {
        const auto value = mv::registry::EnumValue(key, index);
        if (!value) Fail(ERROR_NO_MORE_ITEMS);
        // The name is delivered before type and data. If the name does not fit, the caller gets
        // nothing else; if just the data does not fit, name, type and needed size have been set.
        PutName(Text<Char>::NameOut(value->name), valueName, valueNameSize);
        if (type) *type = value->type;
        PutData(Text<Char>::DataOut(value->type, value->data), data, dataSize);
    });
}

template <class Char>
LONG QueryInfoKeyImpl(HKEY key, Char* keyClass, LPDWORD classSize, LPDWORD subKeys, LPDWORD maxSubKeyLength,
                      LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                      LPDWORD securityDescriptorSize, PFILETIME lastWriteTime) {
    return Guard([&] {
        // The key is looked up even when lastWriteTime is null too, so a call with no outputs
        // still reports a bad handle or a deleted key.
        if (!keyClass && !classSize && !subKeys && !maxSubKeyLength && !maxClassLength && !values &&
            !maxValueNameLength && !maxValueLength && !securityDescriptorSize) {
            // Only the time: asked for every request by settings kept in memory.
            PutTime(mv::registry::QueryWriteTime(key), lastWriteTime);
            return;
        }
        // Loads every sub-key and value of the key, since the maxima are computed here from the
        // converted text.
        const auto contents = mv::registry::QueryContents(key);
        DWORD longestKey = 0, longestName = 0, largestValue = 0;
        // Lengths are in the caller's own characters and leave out the NUL. A longest name of 5 is
        // reported as 5, and the caller must allow 6 for PutName to accept the buffer.
        for (const auto& row : contents.subKeys)
            longestKey = std::max(longestKey, static_cast<DWORD>(Text<Char>::NameOut(row.name).size()));
        for (const auto& value : contents.values) {
            longestName = std::max(longestName, static_cast<DWORD>(Text<Char>::NameOut(value.name).size()));
            // Measured after conversion, so a string stored in 6 bytes may count as 3 for an A
            // caller. This is the size PutData will ask for.
            largestValue =
                std::max(largestValue, static_cast<DWORD>(Text<Char>::DataOut(value.type, value.data).size()));
        }
        if (keyClass && classSize) {
            if (*classSize == 0) Fail(ERROR_MORE_DATA);
            keyClass[0] = Char(0);
        }
        // Set even when no class buffer was given, unlike in EnumKeyImpl.
        if (classSize) *classSize = 0;
        if (subKeys) *subKeys = static_cast<DWORD>(contents.subKeys.size());
        if (maxSubKeyLength) *maxSubKeyLength = longestKey;
        if (maxClassLength) *maxClassLength = 0;
        if (values) *values = static_cast<DWORD>(contents.values.size());
        if (maxValueNameLength) *maxValueNameLength = longestName;
        if (maxValueLength) *maxValueLength = largestValue;
        if (securityDescriptorSize) *securityDescriptorSize = 0;
        PutTime(contents.written, lastWriteTime);
    });
}

}  // namespace

// The unnamed parameters here and in the functions below are accepted and ignored; for key
// creation these include class, options and security attributes. Char is deduced from the string
// arguments, which picks the matching Text conversions.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                     PHKEY result, LPDWORD disposition) {
    return CreateKeyImpl(key, subKey, access, result, disposition);
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                     PHKEY result, LPDWORD disposition) {
    return CreateKeyImpl(key, subKey, access, result, disposition);
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    return OpenKeyImpl(key, subKey, access, result);
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
    return OpenKeyImpl(key, subKey, access, result);
}

// Closing a predefined root succeeds without doing anything.
LONG RegCloseKey(HKEY key) {
    return Guard([&] { mv::registry::CloseKey(key); });
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    return QueryValueImpl(key, valueName, type, data, dataSize);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    return QueryValueImpl(key, valueName, type, data, dataSize);
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
    return SetValueImpl(key, valueName, type, data, dataSize);
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
    return SetValueImpl(key, valueName, type, data, dataSize);
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) { return DeleteValueImpl(key, valueName); }

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName) { return DeleteValueImpl(key, valueName); }

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) { return DeleteKeyImpl(key, subKey); }

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) { return DeleteKeyImpl(key, subKey); }

LONG RegDeleteTreeA(HKEY key, LPCSTR subKey) { return DeleteTreeImpl(key, subKey); }

LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey) { return DeleteTreeImpl(key, subKey); }

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPSTR keyClass, LPDWORD classSize,
                   PFILETIME lastWriteTime) {
    return EnumKeyImpl(key, index, name, nameSize, keyClass, classSize, lastWriteTime);
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPWSTR keyClass,
                   LPDWORD classSize, PFILETIME lastWriteTime) {
    return EnumKeyImpl(key, index, name, nameSize, keyClass, classSize, lastWriteTime);
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize) {
    return EnumValueImpl(key, index, valueName, valueNameSize, type, data, dataSize);
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameSize, LPDWORD, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize) {
    return EnumValueImpl(key, index, valueName, valueNameSize, type, data, dataSize);
}

LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyLength,
                      LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                      LPDWORD securityDescriptorSize, PFILETIME lastWriteTime) {
    return QueryInfoKeyImpl(key, keyClass, classSize, subKeys, maxSubKeyLength, maxClassLength, values,
                            maxValueNameLength, maxValueLength, securityDescriptorSize, lastWriteTime);
}

LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classSize, LPDWORD, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueLength, LPDWORD securityDescriptorSize, PFILETIME lastWriteTime) {
    return QueryInfoKeyImpl(key, keyClass, classSize, subKeys, maxSubKeyLength, maxClassLength, values,
                            maxValueNameLength, maxValueLength, securityDescriptorSize, lastWriteTime);
}

// Any non-zero BOOL counts as true. With asynchronous FALSE the call does not return until the
// wait in NotifyChange ends.
LONG RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD notifyFilter, HANDLE event, BOOL asynchronous) {
    return Guard([&] {
        mv::registry::NotifyChange(key, watchSubtree != FALSE, notifyFilter, event, asynchronous != FALSE);
    });
}

namespace mv::registry {

std::string Folder() { return RegistryStore::Instance().Folder().string(); }

// Runs outside Guard, so an exception would reach the caller and the thread's error text is not
// changed. The new folder is not created until a hive is next opened.
void UseFolder(const std::string& folder) { RegistryStore::Instance().MoveTo(folder); }

// Returns a copy of the calling thread's text; failures on other threads do not show here.
std::string LastErrorText() { return lastErrorText; }

}  // namespace mv::registry
