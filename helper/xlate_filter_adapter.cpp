/*
 * Forwards an engine's reading, writing and progress calls to a client's filter object. The
 * constructor asks the filter once for each interface it may serve, and from then on each method
 * only picks a pointer. The IXlateHelperInfo pointer comes first in every method, so the others
 * matter only for filters without it. The adapter keeps no state between calls, and a failure from
 * the chosen interface is returned without trying the next one.
 */
#include "helper/xlate_filter_adapter.h"

namespace mv::helper {

using atl::DispatchImpl;

XlateFilterAdapter::XlateFilterAdapter(IDispatch* filter) {
    // With a null filter all five pointers stay null, so each forwarding method returns S_OK and
    // does nothing.
    if (!filter) return;
    ComPtr<IDispatch> object(filter);
    info_ = object.As<IXlateHelperInfo>();
    source_ = object.As<ITranslationSource>();
    sink_ = object.As<ITranslationSink>();
    fancySink_ = object.As<IFancyTranslationSink>();
    progress_ = object.As<ISimpleTranslationProgress>();
}

HRESULT XlateFilterAdapter::QueryInterface(REFIID riid, void** out) {
    using Default = DispatchImpl<ITranslationSource>;
    // Several bases derive from IDispatch, so Via names the one that answers for it,
    // ITranslationSource.
    return QueryInterfaceTable<Default, Via<IDispatch, Default>, DispatchImpl<ITranslationSink>,
                               DispatchImpl<IFancyTranslationSink>, DispatchImpl<ISimpleTranslationProgress>>(
        this, riid, out);
}

HRESULT XlateFilterAdapter::ReadCharacters(BSTR* data) {
    if (info_) return info_->ReadCharacters(data);
    if (source_) return source_->ReadCharacters(data);
    // Nothing is stored here, so data keeps whatever value the caller gave it.
    return S_OK;
}

HRESULT XlateFilterAdapter::WriteCharacters(BSTR data) {
    if (info_) return info_->WriteCharacters(data);
    if (sink_) return sink_->WriteCharacters(data);
    return S_OK;
}

HRESULT XlateFilterAdapter::WriteSentence(VARIANT sharedWordEntryArray_DictID, VARIANT sharedWordEntryArray_DictWordLen,
                                          VARIANT srcWordsArray_Start, VARIANT srcWordsArray_Length,
                                          VARIANT srcWordsArray_PartOfSpeech,
                                          VARIANT srcWordsArray_WhichSharedWordEntry, VARIANT trgWordsArray_Start,
                                          VARIANT trgWordsArray_Length, VARIANT trgWordsArray_PartOfSpeech,
                                          VARIANT trgWordsArray_WhichSharedWordEntry, INT inputTextConsumed,
                                          BSTR outputText) {
    // Sentences do not fall back to sink_: a filter that serves only ITranslationSink gets the
    // WriteCharacters calls but no sentence data.
    if (info_)
        return info_->WriteSentence(sharedWordEntryArray_DictID, sharedWordEntryArray_DictWordLen, srcWordsArray_Start,
                                    srcWordsArray_Length, srcWordsArray_PartOfSpeech,
                                    srcWordsArray_WhichSharedWordEntry, trgWordsArray_Start, trgWordsArray_Length,
                                    trgWordsArray_PartOfSpeech, trgWordsArray_WhichSharedWordEntry, inputTextConsumed,
                                    outputText);
    if (fancySink_)
        return fancySink_->WriteSentence(sharedWordEntryArray_DictID, sharedWordEntryArray_DictWordLen,
                                         srcWordsArray_Start, srcWordsArray_Length, srcWordsArray_PartOfSpeech,
                                         srcWordsArray_WhichSharedWordEntry, trgWordsArray_Start,
                                         trgWordsArray_Length, trgWordsArray_PartOfSpeech,
                                         trgWordsArray_WhichSharedWordEntry, inputTextConsumed, outputText);
    return S_OK;
}

HRESULT XlateFilterAdapter::get_NotificationFrequency(FLOAT* frequency) {
    // The two interfaces name this member differently, but the frequency is passed through
    // unscaled from either.
    if (info_) return info_->NotificationFrequency(frequency);
    if (progress_) return progress_->get_NotificationFrequency(frequency);
    return S_OK;
}

HRESULT XlateFilterAdapter::NoteBytesProcessed(INT nCharacters) {
    if (info_) return info_->NoteBytesProcessed(nCharacters);
    if (progress_) return progress_->NoteBytesProcessed(nCharacters);
    return S_OK;
}

HRESULT XlateFilterAdapter::Done(LONG terminatedNormally) {
    if (info_) return info_->Done(terminatedNormally);
    // The pointers are kept after Done.
    if (progress_) return progress_->Done(terminatedNormally);
    return S_OK;
}

}  // namespace mv::helper
