/*
 * Stands in for a translation engine behind COM interfaces, with an EngineScript shared between
 * the test and the objects made here. The test sets results and answers in the script, the code
 * under test calls the engine, and the calls leave their counts, arguments and interface pointers
 * in the same script. Starting a translation translates nothing: it stores the source and sink,
 * after which the test pulls text with ReadAll and pushes sentences with WriteSentence. The
 * engine, runs, preferences and alternates hold the script by reference, so it must outlive them;
 * the specification keeps its own strings.
 */
#include "quick/tests/scripted_engine.h"

#include <gtest/gtest.h>

#include "engine/pipeline/client/word_entry_arrays.h"
#include "interfaces/engine_dispatch.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace mv::quick {

// Only the ranges and the dictionary number vary between entries; 3, 11 and 22 are fixed, so a
// test can expect the same three values back from any entry built here.
DictSourceInfo Entry(std::vector<TextRange> source, std::vector<TextRange> target, std::uint32_t dictID) {
    return DictSourceInfo(source, target, SharedWordEntryInfo{dictID, 3, 11, 22});
}

namespace {

// A run terminates as the engine does: with its cancellation notice.
class ScriptedRun final : public atl::DispatchObject<atl::DispatchImpl<IBackgroundTranslation2>> {
public:
    // The error object is taken when the run is made. Replacing the engine's error object later
    // does not redirect the notice of a run already started.
    ScriptedRun(EngineScript& script, ComPtr<ITranslationError> errors) : script_(script), errors_(errors) {}
    HRESULT Terminate() override {
        // Counted before the notice goes out, because LogError is called from inside Terminate: a
        // handler that looks at the script during the notice already sees this termination.
        // Without an error object the call is only counted.
        ++script_.terminations;
        if (errors_) {
            Variant empty;
            errors_->LogError(2, 7, empty, empty, empty, empty, nullptr);
        }
        return S_OK;
    }
    HRESULT get_Progress(int* progress) override {
        *progress = 0;
        return S_OK;
    }
    // A run reports itself as not running from the start, so nothing that polls it will wait for
    // the test's sentences.
    HRESULT get_Running(LONG* running) override {
        *running = 0;
        return S_OK;
    }
    HRESULT Start(IDispatch*, IDispatch*, IDispatch*, IDispatch*, IDispatch*, IDispatch*) override { return E_NOTIMPL; }
    HRESULT get_TranslationContextResult(IDispatch** context) override {
        *context = nullptr;
        return S_OK;
    }

private:
    EngineScript& script_;
    ComPtr<ITranslationError> errors_;
};

class ScriptedPreferences final : public atl::DispatchObject<atl::DispatchImpl<ITranslationPreferences2>> {
public:
    explicit ScriptedPreferences(EngineScript& script) : script_(script) {}
    HRESULT get_Preference(BSTR name, BSTR* value) override {
        *value = nullptr;
        // Searched from the back because put_Preference appends and never replaces: after writing
        // "a"="1" and then "a"="2", the list holds both pairs and this returns "2". A name never
        // written gives E_INVALIDARG with a null value.
        for (auto it = script_.preferences.rbegin(); it != script_.preferences.rend(); ++it) {
            if (it->first == BstrView(name)) {
                *value = Bstr(std::u16string_view(it->second)).Detach();
                return S_OK;
            }
        }
        return E_INVALIDARG;
    }
    HRESULT put_Preference(BSTR name, BSTR value) override {
        // Appending keeps the whole history of writes in order, which a test can read from the
        // script; get_Preference relies on the newest pair being last.
        script_.preferences.emplace_back(std::u16string(BstrView(name)), std::u16string(BstrView(value)));
        return S_OK;
    }
    // Clearing succeeds but leaves the script's pairs in place, so a value written earlier can
    // still be read afterwards.
    HRESULT ClearPreference(BSTR) override { return S_OK; }
    HRESULT ClearAllPreferences() override { return S_OK; }
    HRESULT get_PreferenceTags(VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_ChangeCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT IncrementChangeCount() override { return S_OK; }
    HRESULT Clone(IDispatch**) override { return E_NOTIMPL; }
    HRESULT MergeInPreferences(IDispatch*) override { return S_OK; }
    HRESULT Validate(IDispatch* errors) override {
        ++script_.validations;
        // Each validation overwrites the error object of the one before; the count tells how many
        // there were. Nothing is logged here, so a test that wants validation errors reports them
        // through this pointer itself.
        script_.validationErrors = ComPtr<IDispatch>(errors).As<ITranslationError>();
        return S_OK;
    }
    // A dictionary whose name says it is broken does not load.
    HRESULT ValidateDictionary(BSTR name, IDispatch*) override {
        // S_FALSE is a success code: SUCCEEDED accepts it, while a comparison with S_OK does not.
        // The search is case-sensitive and matches anywhere in the name, so "my broken.dic" fails
        // and "Broken.dic" does not.
        return BstrView(name).find(u"broken") == std::u16string_view::npos ? S_FALSE : E_FAIL;
    }
    HRESULT get_DictionarySuffixes(VARIANT*) override { return E_NOTIMPL; }
    HRESULT IsSystemDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT IsTechnicalDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
    // The ending is compared with its case: "words.MVU" counts as a user dictionary, "words.mvu"
    // does not.
    HRESULT IsUserDictionaryName(BSTR name, LONG* user) override {
        *user = BstrView(name).ends_with(u".MVU") ? 1 : 0;
        return S_OK;
    }
    HRESULT IsTMADictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }

private:
    EngineScript& script_;
};

class ScriptedAlternates final : public atl::DispatchObject<atl::DispatchImpl<IAlternateWordsInfo>> {
public:
    explicit ScriptedAlternates(EngineScript& script) : script_(script) {}
    // Read from the script at each call, so changing the list after the object was handed out
    // changes the count too.
    HRESULT get_count(UINT* count) override {
        *count = static_cast<UINT>(script_.alternates.size());
        return S_OK;
    }
    HRESULT GetSrcText(INT, BSTR* text) override { return Give(u"", text); }
    // The text is built from the index alone, with no range check: index 1 gives "alternate 1"
    // whatever the script holds. The script's own texts come out only through
    // GenerateChosenInflection.
    HRESULT GetTrgText(INT idx, BSTR* text) override { return Give(std::string("alternate ") + std::to_string(idx), text); }
    HRESULT GetSrcPOS(INT, UINT* v) override { return Zero(v); }
    HRESULT GetTrgPOS(INT, UINT* v) override { return Zero(v); }
    HRESULT GetDictID(INT, UINT* v) override { return Zero(v); }
    HRESULT GetDictWordLen(INT, UINT* v) override { return Zero(v); }
    HRESULT GetEnabled(INT, LONG* v) override {
        *v = 1;
        return S_OK;
    }
    // The four numbers differ from one another so that a caller that mixes up the out parameters
    // gets a visibly wrong value. On failure none of the outputs is written.
    HRESULT GenerateChosenInflection(BSTR, UINT, BSTR, UINT, UINT, INT idx, BSTR* text, UINT* srcPOS, UINT* trgPOS,
                                     UINT* wordLen, UINT* dictID) override {
        // With two alternates, indexes 0 and 1 pass, while -1 and 2 give E_INVALIDARG. The sign is
        // tested before the cast to an unsigned type.
        if (idx < 0 || static_cast<std::size_t>(idx) >= script_.alternates.size()) return E_INVALIDARG;
        const std::u16string& inflected = script_.alternates[static_cast<std::size_t>(idx)];
        if (inflected.empty()) return E_FAIL;
        *text = Bstr(std::u16string_view(inflected)).Detach();
        *srcPOS = 1;
        *trgPOS = 2;
        *wordLen = 3;
        *dictID = 4;
        return S_OK;
    }
    HRESULT CheckWordMatches(BSTR, UINT, BSTR, UINT, UINT, LONG, LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT LearnChoice(INT idx) override {
        // The index is recorded as given, without a range check, so a test sees exactly what the
        // caller chose.
        script_.learned.push_back(idx);
        return S_OK;
    }
    HRESULT EnableAlternate(INT, LONG) override { return E_NOTIMPL; }

private:
    // Two overloads, because GetTrgText builds a narrow string with std::to_string while the
    // source text is a UTF-16 literal. Detach passes the new BSTR to the caller, who must free it.
    static HRESULT Give(std::string_view text, BSTR* out) {
        *out = Bstr(text).Detach();
        return S_OK;
    }
    static HRESULT Give(std::u16string_view text, BSTR* out) {
        *out = Bstr(text).Detach();
        return S_OK;
    }
    static HRESULT Zero(UINT* v) {
        *v = 0;
        return S_OK;
    }
    EngineScript& script_;
};

class ScriptedEngine final
    : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngine3>, atl::DispatchImpl<IAlternateWord3>,
                                 atl::DispatchImpl<IFeaturesSupported>, atl::DispatchImpl<IFinePOSInfo>,
                                 atl::DispatchImpl<IDictionaryBrowsingFinder>> {
public:
    explicit ScriptedEngine(EngineScript& script) : script_(script) {}
    HRESULT get_TranslationEngineSpecification(IDispatch** specification) override {
        *specification = nullptr;
        return S_OK;
    }
    HRESULT ShallowClone(IDispatch**) override { return E_NOTIMPL; }
    HRESULT get_Preferences(IDispatch** preferences) override {
        *preferences = nullptr;
        return S_OK;
    }
    // Accepted but not recorded, and get_Preferences still answers null afterwards.
    HRESULT put_Preferences(IDispatch*) override { return S_OK; }
    HRESULT get_ErrorInterface(IDispatch** errors) override {
        *errors = nullptr;
        return S_OK;
    }
    HRESULT put_ErrorInterface(IDispatch* errors) override {
        // StartTranslation hands this pointer to the new run, so it has to be set before the start
        // for Terminate to send its notice.
        script_.errors = ComPtr<IDispatch>(errors).As<ITranslationError>();
        return S_OK;
    }
    HRESULT GetDefaultPreferences(IDispatch** preferences) override {
        *preferences = nullptr;
        if (!script_.defaultPreferences) return E_NOTIMPL;
        return script_.defaultPreferences.CopyTo(preferences);
    }
    HRESULT GetDictionaryBrowsingInterface(IDispatch* preferences, IDispatch** browsing) override {
        // Stored before the check below, so a test can see which preferences were offered even
        // when no browsing object is scripted.
        script_.browsingPreferences = ComPtr<IDispatch>(preferences);
        *browsing = nullptr;
        if (!script_.browsing) return E_NOINTERFACE;
        return script_.browsing.CopyTo(browsing);
    }
    HRESULT Translate(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT TranslateOneSentence(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT StartTranslation(IDispatch* source, IDispatch* sink, IDispatch* progress, IDispatch*,
                             IDispatch** background) override {
        // Failed starts count as well. A scripted failure returns before anything is stored, so
        // the script keeps the source, sink and progress of an earlier start, and background is
        // left unwritten.
        ++script_.starts;
        if (FAILED(script_.startResult)) return script_.startResult;
        script_.source = ComPtr<IDispatch>(source).As<ITranslationSource>();
        // The same sink object is asked for both of its interfaces, so a test can write through
        // either one.
        script_.sink = ComPtr<IDispatch>(sink).As<IFancyTranslationSink>();
        script_.plainSink = ComPtr<IDispatch>(sink).As<ITranslationSink>();
        script_.progress = ComPtr<IDispatch>(progress).As<ISimpleTranslationProgress>();
        ComPtr<ScriptedRun> run = MakeComObject<ScriptedRun>(script_, script_.errors);
        *background = static_cast<IDispatch*>(static_cast<atl::DispatchImpl<IBackgroundTranslation2>*>(run.Detach()));
        return S_OK;
    }

    HRESULT GenerateAlternateWords(BSTR, UINT start, UINT end, UINT, BSTR, UINT, UINT, IDispatch** info) override {
        // The span is noted before the scripted failure is returned, so refused requests show up
        // in the list too.
        script_.alternateSpans.emplace_back(start, end);
        if (FAILED(script_.alternatesResult)) return script_.alternatesResult;
        ComPtr<ScriptedAlternates> alternates = MakeComObject<ScriptedAlternates>(script_);
        *info = static_cast<IDispatch*>(static_cast<atl::DispatchImpl<IAlternateWordsInfo>*>(alternates.Detach()));
        return S_OK;
    }
    HRESULT FeatureSupported(BSTR name, LONG* supported) override {
        if (FAILED(script_.featuresResult)) return script_.featuresResult;
        // A name that is missing and a name mapped to false both answer 0 with S_OK; find is used
        // so that asking does not add the name to the map.
        const auto found = script_.features.find(std::u16string(BstrView(name)));
        *supported = found != script_.features.end() && found->second ? 1 : 0;
        return S_OK;
    }
    HRESULT GetHighLevelPOSName(UINT partOfSpeech, BSTR* name) override {
        // The number is only recorded: every part of speech gets the same scripted name.
        script_.partOfSpeechAsked.push_back(partOfSpeech);
        *name = Bstr(std::u16string_view(script_.partOfSpeechName)).Detach();
        return S_OK;
    }

private:
    EngineScript& script_;
};

class ScriptedSpecification final : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngineSpecification>> {
public:
    ScriptedSpecification(std::u16string target, std::u16string browser)
        : target_(std::move(target)), browser_(std::move(browser)) {}
    HRESULT get_FullName(BSTR* t) override { return Give(u"Scripted Engine 1.0", t); }
    HRESULT get_VersionIndependentFullName(BSTR* t) override { return Give(u"Scripted Engine", t); }
    HRESULT get_FamilyName(BSTR* t) override { return Give(u"Scripted", t); }
    HRESULT get_MajorVersionName(BSTR* t) override { return Give(u"1.0", t); }
    HRESULT get_DetailedVersionInfo(BSTR* t) override { return Give(u"1.0", t); }
    // With the target "French" this gives "English to French". The joined string is a temporary,
    // which lives until Give has made its BSTR.
    HRESULT get_LanguagePair(BSTR* t) override { return Give(u"English to " + target_, t); }
    HRESULT get_SourceLanguage(BSTR* t) override { return Give(u"English", t); }
    HRESULT get_TargetLanguage(BSTR* t) override { return Give(target_, t); }
    HRESULT get_TranslationEngineProgID(BSTR* t) override { return Give(u"", t); }
    HRESULT get_PreferencesEditorProgID(BSTR* t) override { return Give(u"", t); }
    HRESULT get_DictionaryBrowserProgID(BSTR* t) override { return Give(browser_, t); }
    HRESULT get_UserDictionaryEditorProgID(BSTR* t) override { return Give(u"", t); }
    HRESULT get_TMAEditorProgID(BSTR* t) override { return Give(u"", t); }
    HRESULT get_FuzzyMatchEditorProgID(BSTR* t) override { return Give(u"", t); }
    HRESULT GetRemoteTranslationEngine(IDispatch** engine) override {
        *engine = nullptr;
        return E_NOTIMPL;
    }

private:
    static HRESULT Give(std::u16string_view text, BSTR* out) {
        *out = Bstr(text).Detach();
        return S_OK;
    }
    std::u16string target_;
    std::u16string browser_;
};

}  // namespace

ComPtr<IDispatch> MakeScriptedPreferences(EngineScript& script) {
    ComPtr<ScriptedPreferences> preferences = MakeComObject<ScriptedPreferences>(script);
    // The local pointer drops its reference on return, so the returned ComPtr must hold one of its
    // own; hence Get here, where StartTranslation uses Detach.
    return ComPtr<IDispatch>(static_cast<atl::DispatchImpl<ITranslationPreferences2>*>(preferences.Get()));
}

ComPtr<IDispatch> MakeScriptedEngine(EngineScript& script) {
    ComPtr<ScriptedEngine> engine = MakeComObject<ScriptedEngine>(script);
    // The engine has five DispatchImpl bases, so a direct cast to IDispatch would be ambiguous;
    // this picks the one for ITranslationEngine3.
    return ComPtr<IDispatch>(static_cast<atl::DispatchImpl<ITranslationEngine3>*>(engine.Get()));
}

ComPtr<IDispatch> MakeScriptedSpecification(std::u16string targetLanguage, std::u16string dictionaryBrowser) {
    ComPtr<ScriptedSpecification> spec =
        MakeComObject<ScriptedSpecification>(std::move(targetLanguage), std::move(dictionaryBrowser));
    return ComPtr<IDispatch>(static_cast<atl::DispatchImpl<ITranslationEngineSpecification>*>(spec.Get()));
}

std::vector<std::u16string> ReadAll(ITranslationSource* source) {
    std::vector<std::u16string> chunks;
    // The bound keeps a source that never returns an empty chunk from hanging the test: reading
    // stops after 1000 chunks, without a failure of its own.
    for (int guard = 0; guard < 1000; ++guard) {
        Bstr chunk;
        EXPECT_EQ(S_OK, source->ReadCharacters(chunk.ReleaseAndGetAddressOf()));
        // The empty chunk ends the reading and is not kept: "One.", "Two.", "" gives two chunks.
        // SysStringLen returns 0 for a null BSTR, so a read that yields none ends the loop as
        // well.
        if (SysStringLen(chunk.Get()) == 0) break;
        chunks.emplace_back(BstrView(chunk.Get()));
    }
    return chunks;
}

HRESULT WriteSentence(IFancyTranslationSink* sink, const std::vector<DictSourceInfo>& entries, int consumed,
                      const char16_t* output) {
    Variant v[10];
    // The ten variants are filled and passed on in the same order, so the two argument lists must
    // change together. They and the output BSTR live only until the sink returns; a sink that
    // needs them later has to copy them.
    PackDictSourceInfoToVariants(entries, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]);
    return sink->WriteSentence(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], consumed,
                               Bstr(output).Get());
}


}  // namespace mv::quick
