#pragma once
// XlateFilterAdapter: stands in for the engine's source, sink and progress
// objects of one run started through the helper, and passes each call on to
// the client's filter: through IXlateHelperInfo when the filter answers it,
// else through the filter's own interface of that call, else the call
// succeeds and does nothing. Each call returns the filter's HRESULT
// unchanged. The five filter interfaces are let go of with the adapter.

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "interfaces/helper.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace mv::helper {

class XlateFilterAdapter final
    : public ComObject<atl::DispatchImpl<ITranslationSource>, atl::DispatchImpl<ITranslationSink>,
                       atl::DispatchImpl<IFancyTranslationSink>, atl::DispatchImpl<ISimpleTranslationProgress>> {
public:
    // Keeps the interfaces the filter answers (none for a null filter).
    explicit XlateFilterAdapter(IDispatch* filter);

    HRESULT QueryInterface(REFIID riid, void** out) override;

    // ITranslationSource
    HRESULT ReadCharacters(BSTR* data) override;
    // ITranslationSink
    HRESULT WriteCharacters(BSTR data) override;
    // IFancyTranslationSink
    HRESULT WriteSentence(VARIANT sharedWordEntryArray_DictID, VARIANT sharedWordEntryArray_DictWordLen,
                          VARIANT srcWordsArray_Start, VARIANT srcWordsArray_Length,
                          VARIANT srcWordsArray_PartOfSpeech, VARIANT srcWordsArray_WhichSharedWordEntry,
                          VARIANT trgWordsArray_Start, VARIANT trgWordsArray_Length,
                          VARIANT trgWordsArray_PartOfSpeech, VARIANT trgWordsArray_WhichSharedWordEntry,
                          INT inputTextConsumed, BSTR outputText) override;
    // ISimpleTranslationProgress
    HRESULT get_NotificationFrequency(FLOAT* frequency) override;
    HRESULT NoteBytesProcessed(INT nCharacters) override;
    HRESULT Done(LONG terminatedNormally) override;

private:
    ComPtr<IXlateHelperInfo> info_;
    ComPtr<ITranslationSource> source_;
    ComPtr<ITranslationSink> sink_;
    ComPtr<IFancyTranslationSink> fancySink_;
    ComPtr<ISimpleTranslationProgress> progress_;
};

}  // namespace mv::helper
