#pragma once
// What the engine server relies on from dictionary browsing: a new browsing
// manager over a preferences object, handed to the client as IDispatch. The
// browsing layer implements this; the engine is given an instance.

#include "platform/com/dispatch.h"
#include "platform/win32/types.h"

namespace mv {

class DictionaryBrowsingServices {
public:
    virtual ~DictionaryBrowsingServices() = default;

    // A new manager that keeps a reference on the preferences and browses the
    // dictionaries they load; its IDispatch with one reference for the caller.
    virtual HRESULT CreateDictionaryBrowsingManager(IDispatch* preferences, IDispatch** manager) = 0;
};

}  // namespace mv
