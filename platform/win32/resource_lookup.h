#pragma once
// Look-up shared by the resource functions and the string tables.

#include <string>
#include <vector>

#include "platform/win32/resources.h"

namespace mv::win32 {

// A resource type or name: a number or a text.
struct ResourceKey {
    WORD id = 0;
    std::string text;
    bool isText = false;

    bool Matches(WORD entryId, const char* entryText) const;
};

ResourceKey KeyFrom(LPCSTR text);
ResourceKey KeyFrom(LPCWSTR text);

// The module's entries of that type and name, best language first (see
// resources.h); empty with the error to report when there is none.
std::vector<const ResourceEntry*> FindResourceEntries(HMODULE module, const ResourceKey& type,
                                                      const ResourceKey& name, LANGID language, DWORD& error);

}  // namespace mv::win32
