// XlateHelper: translation for the client, in the background through a
// filter adapter, or synchronously.

#include "helper/xlate_filter_adapter.h"
#include "helper/xlate_helper.h"
#include "platform/com/bstr.h"

namespace mv::helper {

namespace {

constexpr char16_t kStartFailed[] = u"非同期翻訳処理に失敗しました。";
constexpr char16_t kStopFailed[] = u"非同期翻訳の中断に失敗しました。";
constexpr char16_t kSyncFailed[] = u"同期翻訳処理に失敗しました。";

}  // namespace

// Replaces the run still held, if there is one: StopTranslate goes first, so the members describe
// one run at a time. Its result is not checked, so a failed stop does not keep the new run from
// starting. Without an engine nothing is touched and the answer is S_FALSE.
HRESULT XlateHelper::StartTranslate(IDispatch* dispFilter) {
    if (!engine_) return S_FALSE;
    StopTranslate();
    try {
        ComPtr<XlateFilterAdapter> adapter = MakeComObject<XlateFilterAdapter>(dispFilter);
        adapter_ = adapter.Get();
        // This reference outlasts the local adapter pointer and is held until StopTranslate resets
        // it.
        adapterReference_ = ComPtr<IUnknown>(static_cast<atl::DispatchImpl<ITranslationSource>*>(adapter.Get()));
        IDispatch* asDispatch = static_cast<atl::DispatchImpl<ITranslationSource>*>(adapter.Get());
        ComPtr<IDispatch> background;
        // One adapter object fills all three dispatch arguments. The run lands in a local first,
        // so background_ is set only after the engine has accepted the start.
        const HRESULT result = engine_->StartTranslation(asDispatch, asDispatch, asDispatch, nullptr,
                                                         background.ReleaseAndGetAddressOf());
        if (FAILED(result)) {
            background.Reset();
            return ReportError(kStartFailed, result);
        }
        background_ = std::move(background);
        return S_OK;
    } catch (HRESULT failure) {
        return ReportError(kStartFailed, failure);
    } catch (...) {
        return ReportError(kStartFailed, E_OUTOFMEMORY);
    }
}

HRESULT XlateHelper::StopTranslate() {
    HRESULT result = S_OK;
    if (background_) {
        HRESULT terminated = S_OK;
        // The second interface is asked for first; a run that offers neither counts as a failed
        // stop with E_NOINTERFACE.
        if (auto second = background_.As<IBackgroundTranslation2>()) {
            terminated = second->Terminate();
        } else if (auto first = background_.As<IBackgroundTranslation>()) {
            terminated = first->Terminate();
        } else {
            terminated = E_NOINTERFACE;
        }
        // No early return here: the references below must be dropped even when Terminate fails.
        if (FAILED(terminated)) result = ReportError(kStopFailed, terminated);
    }
    // Letting go of the run is what ends one that is still going.
    background_.Reset();
    adapterReference_.Reset();
    adapter_ = nullptr;
    return result;
}

HRESULT XlateHelper::SyncTranslate(BSTR bstrSrc, BSTR* bstrDst) { return SyncTranslateForWord(bstrSrc, bstrDst); }

HRESULT XlateHelper::SyncTranslateForWord(BSTR bstrSrc, BSTR* bstrDst) {
    if (!bstrDst) return E_POINTER;
    if (!engine_) return S_FALSE;
    *bstrDst = nullptr;
    // Every success code of the engine becomes S_OK, which keeps S_FALSE for the missing engine
    // above.
    const HRESULT result = engine_->TranslateOneSentence(bstrSrc, bstrDst);
    if (FAILED(result)) return ReportError(kSyncFailed, result);
    return S_OK;
}

}  // namespace mv::helper
