#pragma once
// "PiloJETransEngine.TranslationEngine": the Japanese-to-English stand-in
// engine. It answers the add-in line's engine interfaces the touch window
// uses: runs in the background into a client's sink, word-by-word
// translation over the word list, no alternate words, and sentence ends.

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/com_ptr.h"

namespace mv::jetrans {

// {738F2F7B-B0D7-49BC-A145-53F6E2D358F0}
inline constexpr CLSID CLSID_JETranslationEngine = {
    0x738F2F7B, 0xB0D7, 0x49BC, {0xA1, 0x45, 0x53, 0xF6, 0xE2, 0xD3, 0x58, 0xF0}};

// A one-dimensional VT_UI4 array of the numbers, lower bound 0, in a VARIANT.
HRESULT MakeNumberArray(const std::vector<unsigned>& numbers, VARIANT* out);

class JETranslationEngine final
    : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngine3>, atl::DispatchImpl<IAlternateWord>,
                                 atl::DispatchImpl<ISentenceEndFinder3>> {
public:
    // ITranslationEngine3
    HRESULT get_TranslationEngineSpecification(IDispatch** specification) override;
    HRESULT ShallowClone(IDispatch** clone) override;
    HRESULT get_Preferences(IDispatch** preferences) override;
    HRESULT put_Preferences(IDispatch* preferences) override;
    HRESULT get_ErrorInterface(IDispatch** errorInterface) override;
    HRESULT put_ErrorInterface(IDispatch* errorInterface) override;
    HRESULT GetDefaultPreferences(IDispatch** preferences) override;
    HRESULT Translate(BSTR sourceText, BSTR* translatedText) override;
    HRESULT TranslateOneSentence(BSTR sourceText, BSTR* translatedText) override;
    HRESULT StartTranslation(IDispatch* translationSource, IDispatch* translationSink, IDispatch* translationProgress,
                             IDispatch* startContext, IDispatch** backgroundTranslation) override;

    // IAlternateWord: the stand-in knows no alternates.
    HRESULT GenerateAlternateWords(BSTR, UINT, BSTR, UINT, UINT, VARIANT* texts, VARIANT* srcPOSes,
                                   VARIANT* trgPOSes, VARIANT* dictWordLens, VARIANT* dictIDs,
                                   VARIANT* enabledFlags) override;
    HRESULT GenerateChosenInflection(BSTR, UINT, BSTR, UINT, UINT, int, LONG, BSTR*, UINT*, UINT*, UINT*,
                                     UINT*) override {
        return E_INVALIDARG;
    }
    HRESULT EnableAlternate(BSTR, UINT, BSTR, UINT, UINT, int, UINT) override { return E_INVALIDARG; }

    // ISentenceEndFinder3
    HRESULT FindNextEnd(IDispatch* translationSource, UINT startFrom, IDispatch* errorInterface,
                        UINT* sentenceEnd) override;
    HRESULT FindNextEndsTimed(IDispatch* translationSource, UINT startFrom, IDispatch* errorInterface, UINT millisec,
                              VARIANT* sentenceEnds) override;

private:
    atl::ServerLock lock_;
    std::mutex mutex_;
    ComPtr<IDispatch> preferences_;
    ComPtr<IDispatch> errorInterface_;
};

}  // namespace mv::jetrans
