/*
 * Answers whether an engine has a named feature from two sources: the interfaces the engine itself
 * serves for two fixed names, and an IFeaturesSupported pointer, queried once at construction, for
 * the rest.
 */
#include "clientbase/engine/features_supported_helper.h"

#include "platform/com/bstr.h"

namespace mv::client {

namespace {

bool Serves(IUnknown* object, REFIID iid) {
    if (!object) return false;
    ComPtr<IUnknown> answer;
    return SUCCEEDED(object->QueryInterface(iid, answer.ReleaseAndGetVoidAddressOf())) && answer;
}

}  // namespace

IFeaturesSupportedHelper::IFeaturesSupportedHelper(IUnknown* engine) : engine_(engine) {
    if (engine_) features_ = engine_.As<IFeaturesSupported>();
}

// With a null engine the two interface names answer false, while any other name throws
// E_NOINTERFACE. Any nonzero answer counts as support.
bool IFeaturesSupportedHelper::FeatureSupported(const std::u16string& name) {
    if (name == u"SupportAlternateSentence") {
        return Serves(engine_.Get(), IidOf<IAlternateTranslation>()) ||
               Serves(engine_.Get(), IidOf<IAlternateTranslation2>());
    }
    if (name == u"SupportPOSSetting") return Serves(engine_.Get(), IidOf<IPOSSettingRegistry>());
    if (!features_) throw E_NOINTERFACE;
    LONG supported = 0;
    const HRESULT result = features_->FeatureSupported(Bstr(std::u16string_view(name)).Get(), &supported);
    if (FAILED(result)) throw result;
    return supported != 0;
}

}  // namespace mv::client
