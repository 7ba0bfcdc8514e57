#pragma once
// Whether an engine offers a named service. Two features older engines show
// by the interfaces they serve rather than through IFeaturesSupported.

#include <string>

#include "interfaces/engine.h"
#include "platform/com/com_ptr.h"

namespace mv::client {

class IFeaturesSupportedHelper {
public:
    explicit IFeaturesSupportedHelper(IUnknown* engine);
    virtual ~IFeaturesSupportedHelper() = default;

    // "SupportAlternateSentence": the engine serves IAlternateTranslation or
    // IAlternateTranslation2. "SupportPOSSetting": it serves
    // IPOSSettingRegistry. Any other name goes to IFeaturesSupported: throws
    // E_NOINTERFACE without it, and the HRESULT of a failing call.
    virtual bool FeatureSupported(const std::u16string& name);

private:
    ComPtr<IUnknown> engine_;
    ComPtr<IFeaturesSupported> features_;
};

}  // namespace mv::client
