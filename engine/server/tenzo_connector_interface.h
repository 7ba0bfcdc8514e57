#pragma once
// The interface of the optional connector component outside the suite, as far
// as the engine calls it. The component is not ours; only its vtable layout
// matters here.

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"

struct ITenzoConnector : IDispatch {
    // Non-zero when the connector's installation is usable.
    virtual HRESULT IsTenzoAvailable(LONG* available) = 0;
    // Fills the preferences object with the connector's defaults.
    virtual HRESULT SetupDefaultPreferences(IDispatch* preferences) = 0;
    // An array of strings: the built-in dictionaries' locations.
    virtual HRESULT GetBuitinDicts(VARIANT* dictionaries) = 0;
    // A member the engine never calls.
    virtual HRESULT UnusedByTheEngine() = 0;
    // Arrays of strings; the details are not used.
    virtual HRESULT GetEnableTechDictsWithDetail(VARIANT* names, VARIANT* paths, VARIANT* details) = 0;
};
inline constexpr IID IID_ITenzoConnector = mv::MakeGuid("D898CA8E-A79D-4CC3-9DCA-D69F61FD5EB3");
MV_INTERFACE_ID(ITenzoConnector, "D898CA8E-A79D-4CC3-9DCA-D69F61FD5EB3")
