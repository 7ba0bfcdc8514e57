/*
 * Gives callers one set of engine operations over three interface generations that differ in
 * signatures. The constructor keeps at most one generation's pointer, and each operation branches
 * on which one is set. Differences are evened out here: IUnknown results are turned into
 * IDispatch, and the error object is held back for engines that take it only when a translation
 * starts. For those engines SetErrorInterface must therefore be called before StartTranslation.
 */
#include "clientbase/engine/engine_interface_set.h"

namespace mv::client {

namespace {

void Check(HRESULT result) {
    if (FAILED(result)) throw result;
}

ComPtr<IDispatch> DispatchOf(IUnknown* object) {
    ComPtr<IDispatch> dispatch;
    // The result is not checked: an object without IDispatch comes back as null, just like a null
    // object.
    if (object) object->QueryInterface(IidOf<IDispatch>(), dispatch.ReleaseAndGetVoidAddressOf());
    return dispatch;
}

}  // namespace

EngineInterfaceSet::EngineInterfaceSet(IDispatch* engine) : engine_(engine) {
    if (!engine_) return;
    newest_ = engine_.As<ITranslationEngine3>();
    if (!newest_) second_ = engine_.As<ITranslationEngine2>();
    // Older interfaces are asked for only when the newer ones are missing, so the order of tests
    // in the methods cannot pick an older one by mistake.
    if (!newest_ && !second_) oldest_ = engine_.As<ITranslationEngine>();
}

ComPtr<IDispatch> EngineInterfaceSet::Preferences() const {
    ComPtr<IDispatch> preferences;
    if (newest_) {
        Check(newest_->get_Preferences(preferences.ReleaseAndGetAddressOf()));
    } else if (second_) {
        Check(second_->get_Preferences(preferences.ReleaseAndGetAddressOf()));
    } else if (oldest_) {
        ComPtr<IUnknown> unknown;
        Check(oldest_->GetPreferences(unknown.ReleaseAndGetAddressOf()));
        preferences = DispatchOf(unknown.Get());
    } else {
        throw E_NOINTERFACE;
    }
    return preferences;
}

void EngineInterfaceSet::SetPreferences(IDispatch* preferences) const {
    if (newest_) Check(newest_->put_Preferences(preferences));
    else if (second_) Check(second_->put_Preferences(preferences));
    else if (oldest_) Check(oldest_->SetPreferences(preferences));
    else throw E_NOINTERFACE;
}

ComPtr<IDispatch> EngineInterfaceSet::GetDefaultPreferences() const {
    ComPtr<IDispatch> preferences;
    if (newest_) {
        Check(newest_->GetDefaultPreferences(preferences.ReleaseAndGetAddressOf()));
    } else if (second_ || oldest_) {
        // The middle generation returns its defaults as IUnknown, although its current preferences
        // come as IDispatch, so here it shares the oldest one's path.
        ComPtr<IUnknown> unknown;
        Check(second_ ? second_->GetDefaultPreferences(unknown.ReleaseAndGetAddressOf())
                      : oldest_->GetDefaultPreferences(unknown.ReleaseAndGetAddressOf()));
        preferences = DispatchOf(unknown.Get());
    } else {
        throw E_NOINTERFACE;
    }
    return preferences;
}

ComPtr<IDispatch> EngineInterfaceSet::Specification() const {
    ComPtr<IDispatch> specification;
    // An older engine is not an error here, unlike in the other getters; callers must test for
    // null.
    if (newest_) Check(newest_->get_TranslationEngineSpecification(specification.ReleaseAndGetAddressOf()));
    return specification;
}

void EngineInterfaceSet::SetErrorInterface(IDispatch* errors) {
    if (newest_) Check(newest_->put_ErrorInterface(errors));
    else errors_ = ComPtr<IDispatch>(errors);
}

ComPtr<IDispatch> EngineInterfaceSet::StartTranslation(IDispatch* source, IDispatch* sink, IDispatch* progress,
                                                       IDispatch* startContext) const {
    ComPtr<IDispatch> background;
    if (newest_) {
        Check(newest_->StartTranslation(source, sink, progress, startContext, background.ReleaseAndGetAddressOf()));
    } else if (second_) {
        // The fourth argument changes meaning: older engines take the error object there, null if
        // none was set, and startContext is dropped.
        Check(second_->StartTranslation(source, sink, progress, errors_.Get(), background.ReleaseAndGetAddressOf()));
    } else if (oldest_) {
        Check(oldest_->StartTranslation(source, sink, progress, errors_.Get(), background.ReleaseAndGetAddressOf()));
    } else {
        throw E_NOINTERFACE;
    }
    return background;
}

}  // namespace mv::client
