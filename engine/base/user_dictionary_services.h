#pragma once
// What the engine server relies on from the user-dictionary files: opening a
// file through the table of open user dictionaries and reading the
// dictionary list of a preferences object. The user-dictionary layer
// implements this; the engine is given an instance.

#include <string>
#include <vector>

#include "platform/com/dispatch.h"

namespace mv {

class UserDictionaryServices {
public:
    // Open modes of OpenUserDictionaryDispatch.
    static constexpr int kCreate = 0;
    static constexpr int kRead = 1;

    virtual ~UserDictionaryServices() = default;

    // The file's dispatch interface with one reference for the caller; a
    // failure is thrown as its HRESULT.
    virtual IDispatch* OpenUserDictionaryDispatch(const std::u16string& path, int mode) = 0;

    // The locations "Dictionary_0", "Dictionary_1", ... of the preferences
    // object, in order, as narrow ANSI texts; reading stops at the first empty
    // or unset value. The i-th entry is client dictionary number i.
    virtual std::vector<std::string> GetDictionaryListFromPreferences(IUnknown* preferences) = 0;

    // Whether one entry of that list is a translation-memory archive. A
    // failing query of the preferences object is thrown as its HRESULT.
    virtual bool IsTMADictionaryItem(IUnknown* preferences, const std::string& item) = 0;
};

}  // namespace mv
