#pragma once
// What the table of open user dictionaries asks of a user-dictionary file
// object. The table holds no reference, so it must never hand out an object
// whose final release has already begun on another thread.

#include "platform/com/unknown.h"

namespace mv {

class TableListedFile {
public:
    // As QueryInterface, except that an object whose reference count has
    // reached zero adds no reference and answers CO_E_OBJNOTCONNECTED.
    virtual HRESULT QueryInterfaceIfAlive(REFIID riid, void** out) = 0;
    // Loads the file (the persistence load of the file object); mode holds
    // STGM flags, of which STGM_CREATE (0x1000) asks for a new file. A
    // successful load lists the object in the table under fileName before it
    // returns.
    virtual HRESULT LoadFile(const char16_t* fileName, DWORD mode) = 0;
    // The object's identity; adds no reference.
    virtual IUnknown* Unknown() = 0;

protected:
    ~TableListedFile() = default;
};

}  // namespace mv
