/*
 * Gets the version texts out of a program file's version block and hands texts over as BSTRs.
 * AnswerVersion runs the chain: ProgramFilePath finds the file, ReadVersionStrings fills two
 * strings from its block, and AnsiBstr turns them into results the COM caller owns. The pointers
 * VerQueryValueA returns lie inside the loaded block, so texts are copied out while that vector
 * lives.
 */
#include "examples/applet/version_strings.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win32/codepage.h"
#include "platform/win32/module.h"
#include "platform/win32/version_info.h"

namespace mv::applet {

namespace {

// Leaves `text` alone on failure, which is how the "--" set by the caller survives a missing
// value.
bool QueryText(const std::vector<unsigned char>& block, const char* path, std::string& text) {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), path, &value, &length) || !value) return false;
    // The copy stops at the first null or at `length`, whichever comes first, so a value without a
    // terminator is not overrun.
    text.assign(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), length));
    return true;
}

}  // namespace

void ReadVersionStrings(const std::string& path, std::string& version, std::string& description) {
    version = "--";
    description = "--";
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0) return;
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data())) return;
    void* translation = nullptr;
    UINT length = 0;
    // One language and code page pair takes two 16-bit words, hence the minimum of 4 bytes.
    // Further pairs are ignored.
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &translation, &length) || length < 4) return;
    unsigned short pair[2];
    std::memcpy(pair, translation, sizeof pair);
    char name[64];
    // The pair 0x0411, 0x04b0 gives \StringFileInfo\041104b0\FileVersion. The longer
    // FileDescription path needs 41 bytes with its terminator, so 64 are enough.
    std::snprintf(name, sizeof name, "\\StringFileInfo\\%04x%04x\\FileVersion", pair[0], pair[1]);
    QueryText(block, name, version);
    std::snprintf(name, sizeof name, "\\StringFileInfo\\%04x%04x\\FileDescription", pair[0], pair[1]);
    QueryText(block, name, description);
}

std::string ProgramFilePath() {
    std::vector<char> path(4096);
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A path that does not fit fills the whole buffer and is answered as empty rather than cut
    // short.
    return length < path.size() ? std::string(path.data(), length) : std::string();
}

HRESULT AnswerVersion(BSTR* title, BSTR* path, BSTR* version) {
    if (!title || !path || !version) return E_POINTER;
    const std::string program = ProgramFilePath();
    std::string fileVersion;
    std::string description;
    ReadVersionStrings(program, fileVersion, description);
    *title = AnsiBstr(description);
    *path = AnsiBstr(program);
    *version = AnsiBstr(fileVersion);
    return S_OK;
}

BSTR AnsiBstr(const std::string& text) {
    const std::u16string wide = ToWide(text, CP_ACP);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// Takes the length from the BSTR itself, so embedded nulls do not end the text early.
std::string AnsiText(BSTR text) {
    if (!text) return {};
    return ToNarrow(std::u16string_view(text, SysStringLen(text)), CP_ACP);
}

}  // namespace mv::applet
