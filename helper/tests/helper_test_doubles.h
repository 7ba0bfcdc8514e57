/*
 * Defines scripted COM objects whose public fields a test fills in beforehand and reads
 * afterwards. A FakeSpecification makes FakeEngine objects, which point back to it and take their
 * browsing object and alternates from it; the runs an engine starts write to that engine's log.
 * Where COM creates the objects, as with the pair preferences, the state sits in a shared script
 * instead. LocatorDouble leads from a language pair to engine names and from a name to
 * descriptions. The registration classes have to stay alive while a client creates objects by
 * ProgID.
 */
#pragma once
// Test doubles around the helper: an engine with its description, preferences
// and dictionary browsing; scripted look-up results; pair preference objects;
// filters that answer any mix of the five interfaces a run calls; editors
// that record their commands.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "interfaces/helper.h"
#include "interfaces/helper_dispatch.h"
#include "interfaces/ejprefs.h"
#include "interfaces/ejprefs_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/string_arrays.h"
#include "testsupport/stub_engine.h"

namespace mv::helper::testing {

using atl::DispatchImpl;
using atl::DispatchObject;

// The returned string is owned by whoever receives it, which matches the COM rule that the caller
// frees a BSTR out parameter.
inline BSTR NewText(std::u16string_view text) { return Bstr(text).Detach(); }

// ---------------------------------------------------------------- preferences

class FakePreferences final : public mv::testing::StubTranslationPreferences {
public:
    // Setting a name adds or replaces its entry; reading a name that is not here fails with
    // E_INVALIDARG and leaves the out parameter alone.
    std::map<std::u16string, std::u16string> values;
    // Names that the object calls user (system, technical) dictionaries.
    std::vector<std::u16string> userNames, systemNames, technicalNames;
    // Makes only the user dictionary question fail; the system and technical ones still answer.
    bool failUserQuestion = false;

    HRESULT get_Preference(BSTR name, BSTR* value) override {
        auto found = values.find(std::u16string(BstrView(name)));
        if (found == values.end()) return E_INVALIDARG;
        *value = NewText(found->second);
        return S_OK;
    }
    HRESULT put_Preference(BSTR name, BSTR value) override {
        values[std::u16string(BstrView(name))] = std::u16string(BstrView(value));
        return S_OK;
    }
    // The three name questions are independent, so a name placed in two lists is claimed by both.
    HRESULT IsSystemDictionaryName(BSTR name, LONG* valid) override { return Is(systemNames, name, valid); }
    HRESULT IsTechnicalDictionaryName(BSTR name, LONG* valid) override { return Is(technicalNames, name, valid); }
    HRESULT IsUserDictionaryName(BSTR name, LONG* valid) override {
        if (failUserQuestion) return E_FAIL;
        return Is(userNames, name, valid);
    }
    HRESULT IsTMADictionaryName(BSTR, LONG* valid) override {
        *valid = 0;
        return S_OK;
    }

private:
    // Compares exactly, including case. An unknown name is a successful answer with 0, not an
    // error.
    static HRESULT Is(const std::vector<std::u16string>& names, BSTR name, LONG* valid) {
        *valid = 0;
        for (const auto& n : names) {
            if (n == BstrView(name)) *valid = 1;
        }
        return S_OK;
    }
};

// ---------------------------------------------------------------- look-up

class ScriptedResult final : public DispatchObject<DispatchImpl<IDictionaryLookupResultEntry>> {
public:
    std::u16string dictionary, pos, subPos;
    // Keyed by inflection name, each with its list of forms, for the source and the translation
    // side.
    std::map<std::u16string, std::vector<std::u16string>> sourceForms, targetForms;
    // Lets a test hand over an entry that fails when asked for its dictionary but still answers
    // the other questions.
    bool failDictionaryName = false;

    HRESULT get_dictionaryName(BSTR* name) override {
        if (failDictionaryName) return E_FAIL;
        *name = NewText(dictionary);
        return S_OK;
    }
    HRESULT get_SourcePartOfSpeech(BSTR* text) override {
        *text = NewText(pos);
        return S_OK;
    }
    HRESULT get_SourceSubPartOfSpeech(BSTR* text) override {
        *text = NewText(subPos);
        return S_OK;
    }
    HRESULT get_SourceInflection(BSTR inflection, VARIANT* texts) override { return Forms(sourceForms, inflection, texts); }
    HRESULT get_SourceInflectionPattern(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_SourceGender(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_SourceDialect(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_TranslationPartOfSpeech(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_TranslationSubPartOfSpeech(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_TranslationInflection(BSTR inflection, VARIANT* texts) override {
        return Forms(targetForms, inflection, texts);
    }
    HRESULT get_TranslationInflectionPattern(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_TranslationGender(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_TranslationDialect(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_SemanticSlot(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_MiscelaneousAttribute(BSTR, BSTR*) override { return E_NOTIMPL; }

private:
    // An inflection without an entry gives an empty list and S_OK, so a client cannot tell it from
    // an entry with no forms.
    static HRESULT Forms(const std::map<std::u16string, std::vector<std::u16string>>& forms, BSTR name,
                         VARIANT* texts) {
        // The out variant may hold anything on entry, so it is initialised without being cleared.
        VariantInit(texts);
        auto found = forms.find(std::u16string(BstrView(name)));
        StringsToVariantArray(found == forms.end() ? std::vector<std::u16string>() : found->second, texts);
        return S_OK;
    }
};

// How a scripted look-up hands its results back.
enum class Delivery { Inline, FromAnotherThread, Never };

class ScriptedBrowsing final : public DispatchObject<DispatchImpl<IDictionaryBrowsing_Lookup>> {
public:
    // Handed to the callback in this order; the vector is read at delivery time, so with a posted
    // delivery duringWait can still change it.
    std::vector<ComPtr<IDispatch>> results;
    std::vector<std::u16string> modes = {u"Exact", u"Prefix"};
    Delivery delivery = Delivery::Inline;
    // A failure code here makes Lookup return it without calling the callback.
    HRESULT lookupResult = S_OK;
    // One entry for each call of the callback, including the closing null item; it is not cleared
    // between look-ups.
    std::vector<HRESULT> callbackAnswers;
    // The text, look-up field, mode and part of speech of the latest Lookup, in that order.
    std::vector<std::u16string> lastArguments;
    // Runs on the client's thread while the helper waits (Delivery::FromAnotherThread).
    std::function<void()> duringWait;

    HRESULT get_TranslationPreferencesObject(IDispatch**) override { return E_NOTIMPL; }
    HRESULT get_DictionaryBrowsingSchema(IDispatch**) override { return E_NOTIMPL; }
    HRESULT get_SupportedLookupOns(VARIANT*) override { return E_NOTIMPL; }
    // Modes are the one list of supported values that this object reports; the other such queries
    // answer E_NOTIMPL.
    HRESULT get_SupportedLookupModes(VARIANT* value) override {
        VariantInit(value);
        StringsToVariantArray(modes, value);
        return S_OK;
    }
    HRESULT get_SupportedLookupPOSes(VARIANT*) override { return E_NOTIMPL; }
    HRESULT Lookup(BSTR text, BSTR lookupOn, BSTR lookupMode, BSTR lookupPOS, IDispatch* callback) override;

private:
    // Called directly or from the posted call, and in both cases on the thread that called Lookup.
    void Deliver(IDictionaryBrowsingLookupResultCallback* callback);
};

// ---------------------------------------------------------------- engine

class FakeEngine;

// One alternate: its text, and the text it inflects to (empty: inflecting fails).
struct ScriptedAlternate {
    std::u16string text;
    std::u16string inflected;
};

class AlternatesDouble final : public DispatchObject<DispatchImpl<IAlternateWordsInfo2>> {
public:
    // The items are this object's own copy, while the learned list is shared with the description,
    // so choices stay visible after this object is gone.
    AlternatesDouble(std::vector<ScriptedAlternate> items, std::shared_ptr<std::vector<int>> learned)
        : items_(std::move(items)), learned_(std::move(learned)) {}
    HRESULT get_count(UINT* count) override {
        *count = static_cast<UINT>(items_.size());
        return S_OK;
    }
    HRESULT GetSrcText(INT, BSTR* text) override { return Give(u"src", text); }
    // The index has to lie from 0 to count - 1; at() throws for others instead of giving an
    // HRESULT.
    HRESULT GetTrgText(INT i, BSTR* text) override { return Give(items_.at(static_cast<std::size_t>(i)).text, text); }
    HRESULT GetSrcPOS(INT, UINT* v) override { return Zero(v); }
    HRESULT GetTrgPOS(INT, UINT* v) override { return Zero(v); }
    HRESULT GetDictID(INT, UINT* v) override { return Zero(v); }
    HRESULT GetDictWordLen(INT, UINT* v) override { return Zero(v); }
    // Every alternate reports as enabled, whatever the index.
    HRESULT GetEnabled(INT, LONG* v) override {
        *v = 1;
        return S_OK;
    }
    // Gives the inflected text of one alternate. An index out of range gives E_INVALIDARG and an
    // empty inflection E_FAIL, in both cases before an out parameter is written.
    HRESULT SimpleGenerateChosenInflection(BSTR, UINT, BSTR, UINT, UINT, INT idx, BSTR* text, UINT* srcPOS,
                                           UINT* trgPOS, UINT* wordLen, UINT* dictID) override {
        if (idx < 0 || static_cast<std::size_t>(idx) >= items_.size()) return E_INVALIDARG;
        const ScriptedAlternate& item = items_[static_cast<std::size_t>(idx)];
        if (item.inflected.empty()) return E_FAIL;
        *text = NewText(item.inflected);
        *srcPOS = 1;
        *trgPOS = 2;
        *wordLen = 3;
        *dictID = 4;
        return S_OK;
    }
    HRESULT FancyGenerateChosenInflection(BSTR, INT, INT, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                          INT idx, BSTR* sentence, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override {
        if (idx < 0 || static_cast<std::size_t>(idx) >= items_.size()) return E_INVALIDARG;
        // Copied before the old string is freed, because the new one is built from it.
        std::u16string text(BstrView(*sentence));
        SysFreeString(*sentence);
        *sentence = NewText(text + u"<" + items_[static_cast<std::size_t>(idx)].inflected + u">");
        return S_OK;
    }
    HRESULT CheckWordMatches(BSTR, UINT, BSTR, UINT, UINT, LONG, LONG, LONG*) override { return E_NOTIMPL; }
    // Records the index as given, without a range check, so the list shows exactly what the client
    // sent and in what order.
    HRESULT LearnChoice(INT idx) override {
        learned_->push_back(idx);
        return S_OK;
    }
    HRESULT EnableAlternate(INT, LONG) override { return E_NOTIMPL; }

private:
    static HRESULT Give(std::u16string_view text, BSTR* out) {
        *out = NewText(text);
        return S_OK;
    }
    static HRESULT Zero(UINT* v) {
        *v = 0;
        return S_OK;
    }
    std::vector<ScriptedAlternate> items_;
    std::shared_ptr<std::vector<int>> learned_;
};

class FakeSpecification final : public DispatchObject<DispatchImpl<ITranslationEngineSpecification>> {
public:
    // The name queries answer from these fields, so a test changes the engine's identity by
    // assigning them before the client asks.
    std::u16string fullName = u"Fake Engine 5.0", pair = u"English to Japanese", source = u"English",
                   target = u"Japanese", version = u"5.0";
    // A failure code makes GetRemoteTranslationEngine return it before an engine is counted or
    // made.
    HRESULT startFailure = S_OK;
    // The request then succeeds but hands out null, which differs from a failing start.
    bool answerNoEngine = false;
    // Counts requests that got past startFailure, including those answered with no engine.
    int enginesMade = 0;
    // The browsing object of the engines this description makes.
    ComPtr<ScriptedBrowsing> browsing;
    // The alternates every word has, the lessons they were taught, and the
    // spans asked for ("start-end").
    std::vector<ScriptedAlternate> alternates;
    // Made together with the description and shared with each AlternatesDouble, so the indices
    // from all words and engines of this description gather in one list.
    std::shared_ptr<std::vector<int>> learned = std::make_shared<std::vector<int>>();
    std::vector<std::string> spans;

    HRESULT get_FullName(BSTR* t) override { return Give(fullName, t); }
    // The same text as get_FullName, so the version-independent name still carries the version
    // unless a test changes fullName.
    HRESULT get_VersionIndependentFullName(BSTR* t) override { return Give(fullName, t); }
    HRESULT get_FamilyName(BSTR* t) override { return Give(u"Fake", t); }
    HRESULT get_MajorVersionName(BSTR* t) override { return Give(version, t); }
    HRESULT get_DetailedVersionInfo(BSTR* t) override { return Give(u"", t); }
    HRESULT get_LanguagePair(BSTR* t) override { return Give(pair, t); }
    HRESULT get_SourceLanguage(BSTR* t) override { return Give(source, t); }
    HRESULT get_TargetLanguage(BSTR* t) override { return Give(target, t); }
    HRESULT get_TranslationEngineProgID(BSTR* t) override { return Give(u"", t); }
    HRESULT get_PreferencesEditorProgID(BSTR* t) override { return Give(u"", t); }
    HRESULT get_DictionaryBrowserProgID(BSTR* t) override { return Give(u"", t); }
    HRESULT get_UserDictionaryEditorProgID(BSTR* t) override { return Give(u"", t); }
    HRESULT get_TMAEditorProgID(BSTR* t) override { return Give(u"", t); }
    HRESULT get_FuzzyMatchEditorProgID(BSTR* t) override { return Give(u"", t); }
    HRESULT GetRemoteTranslationEngine(IDispatch** engine) override;

private:
    static HRESULT Give(std::u16string_view text, BSTR* out) {
        *out = NewText(text);
        return S_OK;
    }
};

class FakeBackground final : public DispatchObject<DispatchImpl<IBackgroundTranslation2>> {
public:
    explicit FakeBackground(std::shared_ptr<std::vector<std::string>> log) : log_(std::move(log)) {}
    // Written before the members are destroyed, so a run dropped without Terminate logs this line
    // first and lets go of its objects afterwards.
    ~FakeBackground() override { log_->push_back("background released"); }
    // Logs before letting go of the objects, so anything their release causes comes after
    // "terminate".
    HRESULT Terminate() override {
        log_->push_back("terminate");
        // The engine lets go of the run's objects once it has stopped.
        objects.clear();
        return S_OK;
    }
    HRESULT get_Progress(INT*) override { return E_NOTIMPL; }
    HRESULT get_Running(LONG*) override { return E_NOTIMPL; }
    HRESULT Start(IDispatch*, IDispatch*, IDispatch*, IDispatch*, IDispatch*, IDispatch*) override { return E_NOTIMPL; }
    HRESULT get_TranslationContextResult(IDispatch**) override { return E_NOTIMPL; }

    // The references a run holds on its source, sink and progress objects, in that order, until
    // Terminate or its destruction.
    std::vector<ComPtr<IDispatch>> objects;

private:
    // Shared with the engine, so the closing entry can be written even when the engine is already
    // gone.
    std::shared_ptr<std::vector<std::string>> log_;
};

class FakeEngine final
    : public DispatchObject<DispatchImpl<ITranslationEngine3>, DispatchImpl<IDictionaryBrowsingFinder>,
                            DispatchImpl<IAlternateWord3>> {
public:
    explicit FakeEngine(ComPtr<FakeSpecification> specification) : specification_(std::move(specification)) {}

    // Events of this engine and its runs in one sequence, such as "start", "terminate",
    // "background released", so a test can check their order.
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    ComPtr<IDispatch> preferences;
    // Counts every put, including one that sets the same object or null again.
    int preferencesSet = 0;
    // A failure code makes StartTranslation fail after it has logged "start".
    HRESULT startResult = S_OK;
    HRESULT translateResult = S_OK;
    // The engine's own reference to the latest run. While it is held, "background released" is not
    // logged, even if the client has let go.
    ComPtr<FakeBackground> lastRun;
    // A second reference to the source, which Terminate does not drop. The source therefore stays
    // alive until the next successful start, the end of the engine, or a reset by the test.
    ComPtr<IDispatch> lastSource;

    HRESULT get_TranslationEngineSpecification(IDispatch** out) override {
        if (!specification_) return E_FAIL;
        return specification_.As<IDispatch>().CopyTo(out);
    }
    HRESULT ShallowClone(IDispatch**) override { return E_NOTIMPL; }
    // Having no preferences is a success with null, so the client has to check the pointer as well
    // as the result.
    HRESULT get_Preferences(IDispatch** out) override {
        *out = nullptr;
        if (preferences) preferences.CopyTo(out);
        return S_OK;
    }
    HRESULT put_Preferences(IDispatch* value) override {
        preferences = ComPtr<IDispatch>(value);
        ++preferencesSet;
        return S_OK;
    }
    HRESULT get_ErrorInterface(IDispatch**) override { return E_NOTIMPL; }
    HRESULT put_ErrorInterface(IDispatch*) override { return E_NOTIMPL; }
    HRESULT GetDefaultPreferences(IDispatch**) override { return E_NOTIMPL; }
    HRESULT Translate(BSTR, BSTR*) override { return E_NOTIMPL; }
    // The brackets mark text that went through the engine: "Hi" becomes "[Hi]".
    HRESULT TranslateOneSentence(BSTR source, BSTR* translated) override {
        if (FAILED(translateResult)) return translateResult;
        *translated = NewText(u"[" + std::u16string(BstrView(source)) + u"]");
        return S_OK;
    }
    HRESULT StartTranslation(IDispatch* source, IDispatch* sink, IDispatch* progress, IDispatch*,
                             IDispatch** background) override {
        // Logged before the failure check, so the log counts attempts, not runs.
        log->push_back("start");
        if (FAILED(startResult)) return startResult;
        // Replacing the pointer drops the previous run; if the client no longer holds that one,
        // its release is logged after this "start".
        lastRun = MakeComObject<FakeBackground>(log);
        // The fourth argument of StartTranslation is not kept, so a test cannot find it among the
        // run's objects.
        lastRun->objects = {ComPtr<IDispatch>(source), ComPtr<IDispatch>(sink), ComPtr<IDispatch>(progress)};
        lastSource = ComPtr<IDispatch>(source);
        return lastRun.As<IDispatch>().CopyTo(background);
    }
    HRESULT GetDictionaryBrowsingInterface(IDispatch* prefs, IDispatch** result) override {
        // Kept before the checks, so the preferences can be examined even when no browsing object
        // is offered.
        browsingPreferences = ComPtr<IDispatch>(prefs);
        *result = nullptr;
        if (!specification_ || !specification_->browsing) return E_NOINTERFACE;
        return specification_->browsing.As<IDispatch>().CopyTo(result);
    }

    HRESULT GenerateAlternateWords(BSTR, UINT start, UINT end, UINT, BSTR, UINT, UINT, IDispatch** info) override {
        // A request from 4 to 9 is stored as "4-9"; the word itself is not used, so every span
        // gets the same alternates.
        specification_->spans.push_back(std::to_string(start) + "-" + std::to_string(end));
        return MakeComObject<AlternatesDouble>(specification_->alternates, specification_->learned)
            .As<IDispatch>()
            .CopyTo(info);
    }

    ComPtr<IDispatch> browsingPreferences;

private:
    ComPtr<FakeSpecification> specification_;
};

// ---------------------------------------------------------------- pair preferences

class PairPreferencesDouble final
    : public DispatchObject<DispatchImpl<IPiloTransPreferences>, DispatchImpl<IPiloTransPrefDictionaries>> {
public:
    // The state behind all instances made over it. The test keeps a pointer to it because COM, not
    // the test, creates the instances.
    struct Script {
        ComPtr<IDispatch> translationPreferences;
        // Counts requests through either getter, including those that fail because no object is
        // set.
        int preferencesHandedOut = 0;
        // Display texts and names are paired by position, so a test should fill both lists of a
        // kind to the same length.
        std::vector<std::u16string> userDisplay, userNames, technicalDisplay, technicalNames;
    };
    explicit PairPreferencesDouble(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    // Unlike FakeEngine, which reports success with null, a missing object is a failure here.
    HRESULT GetTranslationPreferences(IDispatch** out) override {
        ++script_->preferencesHandedOut;
        *out = nullptr;
        if (!script_->translationPreferences) return E_FAIL;
        return script_->translationPreferences.CopyTo(out);
    }
    HRESULT get_LanguagePair(BSTR* pair) override {
        *pair = NewText(u"");
        return S_OK;
    }
    HRESULT Reload() override { return S_OK; }
    HRESULT SetTechnicalDictionaries(VARIANT, VARIANT) override { return E_NOTIMPL; }
    HRESULT SetUserDictionaries(VARIANT, VARIANT) override { return E_NOTIMPL; }
    HRESULT AddUserDictionary(BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT RemoveUserDictionary(BSTR) override { return E_NOTIMPL; }
    HRESULT GetTechnicalDictionaries(VARIANT* display, VARIANT* names) override {
        VariantInit(display);
        VariantInit(names);
        StringsToVariantArray(script_->technicalDisplay, display);
        StringsToVariantArray(script_->technicalNames, names);
        return S_OK;
    }
    HRESULT GetUserDictionaries(VARIANT* display, VARIANT* names) override {
        VariantInit(display);
        VariantInit(names);
        StringsToVariantArray(script_->userDisplay, display);
        StringsToVariantArray(script_->userNames, names);
        return S_OK;
    }
    HRESULT GetPreferences(IDispatch** out) override { return GetTranslationPreferences(out); }
    // The count is taken from the names, not from the display texts.
    HRESULT get_TechnicalDictionaryCount(LONG* count) override {
        *count = static_cast<LONG>(script_->technicalNames.size());
        return S_OK;
    }
    HRESULT get_UserDictionaryCount(LONG* count) override {
        *count = static_cast<LONG>(script_->userNames.size());
        return S_OK;
    }
    HRESULT ResetPreferences() override { return S_OK; }
    HRESULT SetPreferences(IDispatch*) override { return S_OK; }

private:
    std::shared_ptr<Script> script_;
};

// Registers the double under both pair ProgIDs for this process; revoked
// when the returned registration is destroyed.
class PairPreferencesRegistration {
public:
    explicit PairPreferencesRegistration(std::shared_ptr<PairPreferencesDouble::Script> script);
    ~PairPreferencesRegistration();
    // A copy would carry the same cookies and revoke each registration twice.
    PairPreferencesRegistration(const PairPreferencesRegistration&) = delete;
    PairPreferencesRegistration& operator=(const PairPreferencesRegistration&) = delete;

private:
    // One cookie for each registered class, needed to revoke it in the destructor.
    std::vector<DWORD> cookies_;
};

// ---------------------------------------------------------------- the engine locator

// The add-in line's locator as a client sees it through IDispatch: engines
// by pair, descriptions by engine name (the last one listed is the latest).
class LocatorDouble final : public ComObject<IDispatch> {
public:
    // A pair without an entry gives an empty list of names rather than an error.
    std::map<std::u16string, std::vector<std::u16string>> enginesOfPair;
    std::map<std::u16string, std::vector<ComPtr<FakeSpecification>>> versions;
    // Descriptions by name that are not doubles (checked first).
    std::map<std::u16string, ComPtr<IDispatch>> byName;

    // No type information is offered, so clients have to find members by name through
    // GetIDsOfNames.
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        // Only the first name is looked up; names of parameters passed after it are ignored.
        const std::u16string name(names[0]);
        *ids = name == u"EngineNamesForLanguagePair" ? 5 : name == u"EngineSpecifications" ? 8
               : name == u"EngineSpecificationByName" ? 9 : DISPID_UNKNOWN;
        return *ids == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        // The result is written without a null check, so callers have to pass a variant for it.
        VariantInit(result);
        // IDispatch passes arguments in reverse order, so the last array element is the first
        // argument: with two arguments it is rgvarg[1]. It has to be present and a BSTR, the pair
        // or engine name.
        const VARIANT& last = params->rgvarg[params->cArgs - 1];
        const std::u16string text(BstrView(V_BSTR(&last)));
        if (member == 5) {
            StringsToVariantArray(enginesOfPair[text], result);
            return S_OK;
        }
        // Asking with count() keeps an unknown name from being added to the map, so it falls
        // through to the listed versions.
        if (member == 9 && byName.count(text)) {
            V_VT(result) = VT_DISPATCH;
            return byName[text].CopyTo(&V_DISPATCH(result));
        }
        // Indexing adds an empty list for an unknown name, which the code below treats as no
        // versions.
        auto& list = versions[text];
        if (member == 9) {
            V_VT(result) = VT_DISPATCH;
            // Set before the list is checked, so an unknown name gives a null object with S_OK.
            V_DISPATCH(result) = nullptr;
            if (!list.empty()) list.back().As<IDispatch>().CopyTo(&V_DISPATCH(result));
            return S_OK;
        }
        // Reached by ids other than 5 and 9, of which GetIDsOfNames gives out 8. An empty list
        // gives an array of length 0.
        SAFEARRAY* array = SafeArrayCreateVector(VT_DISPATCH, 0, static_cast<ULONG>(list.size()));
        for (LONG i = 0; i < static_cast<LONG>(list.size()); ++i)
            SafeArrayPutElement(array, &i, list[static_cast<std::size_t>(i)].As<IDispatch>().Get());
        // The array now belongs to the result; SafeArrayPutElement took a reference for each
        // description, and the caller's VariantClear releases them.
        V_VT(result) = VT_ARRAY | VT_DISPATCH;
        V_ARRAY(result) = array;
        return S_OK;
    }
};

class LocatorFactory final : public ComObject<IClassFactory> {
public:
    explicit LocatorFactory(ComPtr<LocatorDouble> locator) : locator_(std::move(locator)) {}
    HRESULT CreateInstance(IUnknown*, REFIID riid, void** object) override {
        // Hands out the one existing locator instead of a new object, so every client sees the
        // entries the test makes, even those added later.
        return locator_->QueryInterface(riid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ComPtr<LocatorDouble> locator_;
};

// Registers a locator under "TenzoEngineLocator.Locator" for this process;
// revoked when the registration is destroyed.
class LocatorRegistration {
public:
    explicit LocatorRegistration(ComPtr<LocatorDouble> locator);
    ~LocatorRegistration();
    // A copy would revoke the same cookie a second time.
    LocatorRegistration(const LocatorRegistration&) = delete;
    LocatorRegistration& operator=(const LocatorRegistration&) = delete;

private:
    DWORD cookie_ = 0;
};

// ---------------------------------------------------------------- filters

// Which of the five interfaces a filter answers.
enum FilterFacet : unsigned {
    // The values are single bits, so they combine: kInfo | kSink is 5, and testing 5 against
    // kSource gives 0.
    kInfo = 1,
    kSource = 2,
    kSink = 4,
    kFancySink = 8,
    kProgress = 16,
};

// Shared by the test, the filter and its separate interface objects, so the order of calls holds
// across interfaces.
struct FilterRecord {
    std::vector<std::string> calls;  // "<facet>.<member>"
    // Output from WriteCharacters and WriteSentence together, in the order of the calls; the
    // matching entry in calls tells which one it was.
    std::vector<std::u16string> written;
    std::u16string text = u"The cat sleeps. The dog runs.";
    // Set by the first read. A test that reuses the record for a second run has to reset it to get
    // the text again.
    bool textGiven = false;
    // Set by the filter's destructor, so it shows whether the client has dropped its last
    // reference.
    bool released = false;
    // Lets a test run a message loop until the translation reports Done through either progress
    // interface.
    bool quitOnDone = false;
};

// A filter of the given facets; calls through IXlateHelperInfo are recorded
// as "info.…", the others by their own interface's name.
ComPtr<IDispatch> MakeFilter(unsigned facets, std::shared_ptr<FilterRecord> record);

}  // namespace mv::helper::testing
