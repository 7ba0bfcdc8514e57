/*
 * Declares a COM object whose many interfaces work on one pair of stored pointers, the current
 * preferences and the error interface, guarded by one mutex. Several operations come as overloads:
 * the older take IUnknown pointers, the newer IDispatch pointers, and some take an error interface
 * for the one call in place of the stored one. Private helpers read the pair under the lock and
 * load default preferences when none are set. The reference count governs the object's life, and
 * its members are ordered so that the server's lock is given up last.
 */
#pragma once
// TranslationEngine: the one class the engine server offers. It translates
// (Translate, StartTranslation), keeps the preferences and error interface
// of later calls, hands out default preferences (from the line's outside
// component when there is one, else built in), describes itself, and serves the facet
// interfaces that share its preferences. Every live engine holds the
// server's lock.

#include <memory>
#include <mutex>

#include "engine/server/engine_server_module.h"
#include "engine/server/default_preferences_source.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/error_info.h"

namespace mv {

// The base list and the table in QueryInterface must stay in step: an interface added here cannot
// be obtained by clients until it is listed there as well.
class TranslationEngine final
    : public ComObject<atl::DispatchImpl<ITranslationEngine3>, atl::DispatchImpl<ITranslationEngine2>,
                       atl::DispatchImpl<ITranslationEngine>, atl::DispatchImpl<IAlternateWord>,
                       atl::DispatchImpl<IAlternateWord2>, atl::DispatchImpl<IAlternateWord3>,
                       atl::DispatchImpl<IAlternateTranslation>, atl::DispatchImpl<IAlternateTranslation2>,
                       atl::DispatchImpl<IScanForUndefinedWords>, atl::DispatchImpl<IPOSSettingRegistry>,
                       atl::DispatchImpl<IFinePOSInfo>, atl::DispatchImpl<ISentenceEndFinder>,
                       atl::DispatchImpl<ISentenceEndFinder2>, atl::DispatchImpl<ISentenceEndFinder3>,
                       atl::DispatchImpl<IFeaturesSupported>, atl::DispatchImpl<ITranslationContextProducer>,
                       atl::DispatchImpl<IMerovanceFileAnalyzer>, atl::DispatchImpl<IDictionaryBrowsingFinder>,
                       ISupportErrorInfo> {
public:
    // A new engine has neither preferences nor an error interface stored.
    TranslationEngine();

    HRESULT QueryInterface(REFIID riid, void** out) override;

    // ITranslationEngine3
    HRESULT get_TranslationEngineSpecification(IDispatch** specification) override;
    // Returns E_NOTIMPL and leaves the out pointer untouched.
    HRESULT ShallowClone(IDispatch** clone) override;
    // Reading can change state: with no preferences set, the defaults are created and kept for
    // later calls.
    HRESULT get_Preferences(IDispatch** preferences) override;  // also ITranslationEngine2
    // Null is accepted and brings back lazy loading of the defaults.
    HRESULT put_Preferences(IDispatch* preferences) override;   // also ITranslationEngine2
    // Unlike the preferences, this has no default, so it can be null until one is set.
    HRESULT get_ErrorInterface(IDispatch** errorInterface) override;
    HRESULT put_ErrorInterface(IDispatch* errorInterface) override;
    // Builds a separate object on each call; edits to it affect the engine only after it is passed
    // to put_Preferences.
    HRESULT GetDefaultPreferences(IDispatch** preferences) override;
    // Synchronous: returns when the whole run has ended.
    HRESULT Translate(BSTR sourceText, BSTR* translatedText) override;  // all three interfaces
    HRESULT TranslateOneSentence(BSTR sourceText, BSTR* translatedText) override;
    // Uses the stored preferences and error interface. It hands back the background object without
    // waiting here for the run to end.
    HRESULT StartTranslation(IDispatch* translationSource, IDispatch* translationSink,
                             IDispatch* translationProgress, IDispatch* startContext,
                             IDispatch** backgroundTranslation) override;

    // ITranslationEngine2 (and ITranslationEngine, which shares these)
    HRESULT get_ShortVersionString(BSTR* version) override;
    HRESULT get_LongVersionString(BSTR* version) override;
    HRESULT get_SourceLanguageName(BSTR* name) override;
    HRESULT get_TargetLanguageName(BSTR* name) override;
    // The same new object as from the IDispatch overload, seen as IUnknown.
    HRESULT GetDefaultPreferences(IUnknown** preferences) override;
    // Carries the work of Translate and TranslateOneSentence, which call it with a null error
    // interface. The wait is alertable, so queued calls may run on the caller's thread meanwhile.
    HRESULT Translate1(BSTR sourceText, IUnknown* errorInterface, BSTR* translatedText) override;
    HRESULT StartTranslation(IUnknown* translationSource, IUnknown* translationSink, IUnknown* translationProgress,
                             IUnknown* errorInterface, IDispatch** backgroundTranslation) override;

    // ITranslationEngine
    HRESULT GetPreferences(IUnknown** preferences) override;
    HRESULT SetPreferences(IUnknown* preferences) override;

    // Alternate words and translations and part-of-speech settings:
    // translation_engine_facets.cpp. Sentence ends, undefined words,
    // contexts and file analysis: translation_engine_scanning.cpp.
    HRESULT GenerateAlternateWords(BSTR srcWord, UINT srcPOS, BSTR trgWord, UINT trgPOS, UINT dictWordLen,
                                   VARIANT* alternatesTexts, VARIANT* alternatesSrcPOSes, VARIANT* alternatesTrgPOSes,
                                   VARIANT* alternatesDictWordLens, VARIANT* alternatesDictIDs,
                                   VARIANT* alternatesEnabledFlags) override;
    // chosenIdx is zero-based and counts in the list rebuilt from the same word arguments, so pass
    // exactly those that produced the list shown to the user. A nonzero learnThis also records the
    // choice.
    HRESULT GenerateChosenInflection(BSTR srcWord, UINT srcPOS, BSTR trgWord, UINT trgPOS, UINT dictWordLen,
                                     INT chosenIdx, LONG learnThis, BSTR* alternateText, UINT* alternateSrcPOS,
                                     UINT* alternateTrgPOS, UINT* alternatesDictWordLen,
                                     UINT* alternateDictID) override;
    // Takes chosenIdx as GenerateChosenInflection does; a nonzero enablex enables the entry, zero
    // disables it.
    HRESULT EnableAlternate(BSTR srcWord, UINT srcPOS, BSTR trgWord, UINT trgPOS, UINT dictWordLen, INT chosenIdx,
                            UINT enablex) override;
    HRESULT GenerateAlternateWords(BSTR srcWord, UINT srcPOS, BSTR trgWord, UINT trgPOS, UINT dictWordLen,
                                   IDispatch** alternateWordsInfo) override;
    // The word runs from srcWordStart up to but not including srcWordEnd, both counted in UTF-16
    // units.
    HRESULT GenerateAlternateWords(BSTR origSrcSentence, UINT srcWordStart, UINT srcWordEnd, UINT srcPOS,
                                   BSTR trgWord, UINT trgPOS, UINT dictWordLen,
                                   IDispatch** alternateWordsInfo) override;
    // Forwards to the overload below with a null translation context.
    HRESULT GenerateAlternates(IUnknown* translationSrc, IUnknown* translationSink, UINT maxAlternates,
                               UINT selStart, UINT selEnd, IUnknown* errorInterface) override;
    // Source and sink are required; null for either gives E_INVALIDARG. maxAlternates has no
    // effect on the run.
    HRESULT GenerateAlternates(IDispatch* translationSrc, IDispatch* translationSink, IDispatch* translationContext,
                               UINT maxAlternates, UINT selStart, UINT selEnd, IDispatch* errorInterface) override;
    HRESULT GetNextUndefinedWord(IUnknown* translationSrc, UINT* wordOffset, UINT* wordLen,
                                 IUnknown* errorInterface) override;
    HRESULT GuessPossibleMisspellings(BSTR srcWord, VARIANT* suggestions) override;
    HRESULT GetSettablePOSNames(VARIANT* posNames) override;
    HRESULT AdjustPOSes(BSTR sentenceText, VARIANT* posSettingsArray_Start, VARIANT* posSettingsArray_Length,
                        VARIANT* posSettingsArray_POS) override;
    HRESULT GetHighLevelPOSName(UINT fineSrcPosID, BSTR* name) override;
    HRESULT FindNextEnd(IDispatch* translationSource, UINT startFrom, UINT* sentenceEnd) override;
    HRESULT FindNextEnd(IUnknown* translationSource, UINT startFrom, IUnknown* errorInterface,
                        UINT* sentenceEnd) override;
    HRESULT FindNextEnd(IDispatch* translationSource, UINT startFrom, IDispatch* errorInterface,
                        UINT* sentenceEnd) override;
    HRESULT FindNextEndsTimed(IDispatch* translationSource, UINT startFrom, IDispatch* errorInterface, UINT millisec,
                              VARIANT* sentenceEnds) override;
    HRESULT HasContext(LONG* result) override;
    HRESULT BuildContext(IDispatch* initialContext, IDispatch* translationSource, IDispatch** resultContext) override;
    HRESULT AnalyzeFile(BSTR fileName, IDispatch* translationSrc, IDispatch** docTypeObject) override;

    // IFeaturesSupported
    HRESULT FeatureSupported(BSTR featureName, LONG* supported) override;

    // IDictionaryBrowsingFinder: a new browsing manager over the given preferences.
    HRESULT GetDictionaryBrowsingInterface(IDispatch* translationPreferneces, IDispatch** result) override;

    // ISupportErrorInfo: ITranslationEngine only.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

private:
    // Private, so code outside cannot delete an engine or put one on the stack; its life ends
    // through the reference count.
    ~TranslationEngine() override = default;

    // The cast names one of the many IDispatch bases; an implicit conversion would be ambiguous.
    IDispatch* AsDispatch() { return static_cast<atl::DispatchImpl<ITranslationEngine3>*>(this); }
    // Returns an owning copy, which is null when nothing is set. It takes mutex_, so do not call
    // it with the lock held.
    ComPtr<IDispatch> Preferences();
    ComPtr<IDispatch> ErrorInterface();
    // Makes the default preferences when none are set; failures leave none.
    void LoadDefaultPreferencesIfUnset(IUnknown* errorInterface);
    // For methods without an error interface argument; call it before reading Preferences(), which
    // does not load anything itself.
    void EnsurePreferences();
    // A hook of the product line: true when it set the defaults itself.
    bool ApplyProductDefaultPreferences(IDispatch* preferences);

    // Declared first: the server's lock goes last.
    EngineServerLock serverLock_;
    // Set in the constructor before other methods can run, so GetDefaultPreferences uses it
    // without taking mutex_.
    std::shared_ptr<DefaultPreferencesSource> defaults_;
    // Not recursive: a method that holds it must not call the getters or loaders above.
    std::mutex mutex_;  // guards the two pointers below
    // Null means unset and makes the next operation that needs preferences load the defaults.
    ComPtr<IDispatch> preferences_;
    ComPtr<IDispatch> errorInterface_;
};

}  // namespace mv
