// XlateHelper: dictionary look-up. The engine delivers the results one by
// one to the helper's LookupResult while LookupXML waits, dispatching the
// thread's messages, for the end of the list.

#include "helper/trans_dict_results.h"
#include "helper/xlate_helper.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/string_arrays.h"
#include "platform/win32/messages.h"
#include "platform/win32/sync.h"

namespace mv::helper {

namespace {

void Check(HRESULT result) {
    if (FAILED(result)) throw result;
}

// Reaches the look-up interface in two steps: the engine is asked for its finder, and the finder
// for the browsing object that goes with these preferences. A null result means that look-up is
// not to be had; the callers test for it.
ComPtr<IDictionaryBrowsing_Lookup> LookupFacet(ITranslationEngine3* engine, IDispatch* preferences) {
    ComPtr<IDictionaryBrowsingFinder> finder;
    if (FAILED(engine->QueryInterface(IID_IDictionaryBrowsingFinder, finder.ReleaseAndGetVoidAddressOf())) || !finder)
        return {};
    ComPtr<IDispatch> browsing;
    if (FAILED(finder->GetDictionaryBrowsingInterface(preferences, browsing.ReleaseAndGetAddressOf())) || !browsing)
        return {};
    return browsing.As<IDictionaryBrowsing_Lookup>();
}

// A new BSTR copy of a text (a null text as an empty one).
Bstr CopyText(BSTR text) { return Bstr(BstrView(text)); }

// Asks the entry for the forms filed under one inflection name, on the source or the translation
// side. A failing call throws, which abandons the whole entry being built.
std::vector<std::u16string> InflectionTexts(IDictionaryLookupResultEntry* entry, bool source, const char16_t* name) {
    Variant texts;
    Bstr inflection{std::u16string_view(name)};
    Check(source ? entry->get_SourceInflection(inflection.Get(), &texts)
                 : entry->get_TranslationInflection(inflection.Get(), &texts));
    return SafeArrayToStringVector(texts);
}

// The texts of the given array, without throwing: empty when it holds none.
std::vector<std::u16string> TextsOf(const VARIANT& value) {
    if (V_VT(&value) == VT_EMPTY) return {};
    return SafeArrayToStringVector(value);
}

}  // namespace

// Tests only whether the engine offers the finder. The later step, getting the browsing object for
// the preferences, is not tried, so a look-up can still come back with S_FALSE after a 1 here.
HRESULT XlateHelper::IsLookupAvailable(LONG* bAvailable) {
    if (!bAvailable) return E_POINTER;
    ComPtr<IDictionaryBrowsingFinder> finder;
    *bAvailable = engine_ && SUCCEEDED(engine_->QueryInterface(IID_IDictionaryBrowsingFinder,
                                                               finder.ReleaseAndGetVoidAddressOf())) &&
                          finder
                      ? 1
                      : 0;
    return S_OK;
}

// Without an engine or a look-up interface, or when a call fails, the client gets an empty array
// and S_OK; only a failure to build the array is returned.
HRESULT XlateHelper::GetLookupMode(VARIANT* varModes) {
    if (!varModes) return E_POINTER;
    VariantInit(varModes);
    std::vector<std::u16string> modes;
    try {
        if (engine_) {
            ComPtr<IDispatch> preferences;
            Check(engine_->get_Preferences(preferences.ReleaseAndGetAddressOf()));
            if (auto lookup = LookupFacet(engine_.Get(), preferences.Get())) {
                Variant supported;
                Check(lookup->get_SupportedLookupModes(&supported));
                modes = SafeArrayToStringVector(supported);
            }
        }
    } catch (...) {
        modes.clear();
    }
    try {
        StringsToVariantArray(modes, varModes);
    } catch (HRESULT failure) {
        return failure;
    }
    return S_OK;
}

HRESULT XlateHelper::LookupString(BSTR, LONG, LONG*) { return E_NOTIMPL; }

HRESULT XlateHelper::LookupStringEx(BSTR, LONG, BSTR, LONG*) { return E_NOTIMPL; }

// Gathers the dictionary names needed for the output, runs the look-up, and writes what
// LookupResult collected in lookupEntries_ as XML. S_OK with an empty text means that nothing was
// found; S_FALSE means that no look-up was possible or that a step failed.
HRESULT XlateHelper::LookupXML(BSTR bstrIn, BSTR bstrMatchText, BSTR bstrMode, BSTR bstrLookupPOS,
                               BSTR* bstrResult) {
    if (!bstrResult) return E_POINTER;
    *bstrResult = SysAllocString(u"");
    // One look-up at a time: a call that arrives while one waits (through
    // the messages its wait dispatches) leaves that one's results alone.
    if (lookupEvent_) return S_FALSE;
    // Must come after the test above: a nested call that cleared the list would wipe out the
    // entries of the look-up still waiting.
    lookupEntries_.clear();
    try {
        if (!engine_) return S_FALSE;
        ComPtr<IDispatch> preferences;
        Check(engine_->get_Preferences(preferences.ReleaseAndGetAddressOf()));
        // The cast result is not kept; it only tests that the preferences support this interface.
        if (!preferences || !preferences.As<ITranslationPreferences2>()) return S_FALSE;

        const std::u16string pair = CurrentPair();
        // Only "English to Japanese" selects the EJ preferences; every other pair falls to the JE
        // ones.
        const char16_t* progId = pair == u"English to Japanese" ? u"PiloEJTransPref.EJPreferences"
                                                                 : u"PiloJETransPref.JEPreferences";
        CLSID clsid{};
        Check(CLSIDFromProgID(progId, &clsid));
        ComPtr<IPiloTransPrefDictionaries> pairPreferences;
        Check(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPiloTransPrefDictionaries,
                               pairPreferences.ReleaseAndGetVoidAddressOf()));
        if (!pairPreferences) return S_FALSE;

        // The display lists come from two places: user and technical names from the pair's
        // preference object, built-in names from the preferences of the held engine.
        DictionaryDisplayLists lists;
        {
            Variant displayNames, names;
            Check(pairPreferences->GetUserDictionaries(&displayNames, &names));
            lists.userDisplayNames = TextsOf(displayNames);
            lists.userNames = TextsOf(names);
        }
        {
            Variant displayNames, names;
            Check(pairPreferences->GetTechnicalDictionaries(&displayNames, &names));
            lists.technicalDisplayNames = TextsOf(displayNames);
            lists.technicalNames = TextsOf(names);
        }
        const PreferencesDictionaryList dictionaries(preferences.Get());
        for (const std::u16string& name : dictionaries.DictionaryNames()) {
            if (IsBuiltinDictionaryName(name)) lists.builtinNames.push_back(StripBuiltinPrefix(name));
        }

        // Returns after the engine has signalled the end of its list, so lookupEntries_ can be
        // read from here on.
        if (!Lookup(preferences.Get(), bstrIn, bstrMatchText, bstrMode, bstrLookupPOS)) return S_FALSE;
        if (lookupEntries_.empty()) return S_OK;

        const std::u16string xml = WriteTransDictResults(lookupEntries_, dictionaries, pair, lists);
        Bstr result{std::u16string_view(xml)};
        // The new text is allocated before the empty one is freed, so a failed allocation leaves
        // the client a valid string.
        SysFreeString(*bstrResult);
        *bstrResult = result.Detach();
        return S_OK;
    } catch (...) {
        SetErrorInfo(0, nullptr);
        return S_FALSE;
    }
}

// Starts the look-up and waits on the thread's message queue until LookupResult sets the event.
// True means that the event was set, which also happens when an entry could not be built; false
// means that the look-up could not be started or the wait failed.
bool XlateHelper::Lookup(IDispatch* preferences, BSTR text, BSTR lookupOn, BSTR lookupMode, BSTR lookupPOS) {
    ComPtr<IDictionaryBrowsing_Lookup> lookup = LookupFacet(engine_.Get(), preferences);
    if (!lookup) return false;

    // The event is auto-reset and starts unsignalled. If the engine delivers everything within the
    // Lookup call itself, the signal stays set until the first wait, which then returns at once.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!event) return false;
    // A non-null lookupEvent_ also marks a look-up as running, which LookupXML tests. The closer
    // below resets it on every way out, exceptions included; otherwise later look-ups would be
    // refused.
    lookupEvent_ = event;
    struct CloseEvent {
        XlateHelper* helper;
        ~CloseEvent() {
            CloseHandle(helper->lookupEvent_);
            helper->lookupEvent_ = nullptr;
        }
    } closer{this};
    ResetEvent(event);

    // The helper has two DispatchImpl bases, so the cast names the one through which the callback
    // pointer is taken.
    IDispatch* callback = static_cast<atl::DispatchImpl<IXlateHelper4>*>(this);
    // The copies are temporaries that live until the call returns. The engine gets an empty BSTR
    // in place of a null one.
    if (FAILED(lookup->Lookup(CopyText(text).Get(), CopyText(lookupOn).Get(), CopyText(lookupMode).Get(),
                              CopyText(lookupPOS).Get(), callback)))
        return false;

    for (;;) {
        // A plain wait would block calls that COM delivers to this apartment as messages,
        // LookupResult among them, and the event might never be set. With one handle,
        // WAIT_OBJECT_0 is the event and WAIT_OBJECT_0 + 1 is waiting input; anything else ends
        // the look-up.
        const DWORD waited = MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT);
        if (waited == WAIT_OBJECT_0) return true;
        if (waited != WAIT_OBJECT_0 + 1) return false;
        MSG message;
        // The queue is emptied before the next wait, because MsgWaitForMultipleObjects does not
        // wake for input that was already seen and left in the queue.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
            // A dispatched message may have brought the end of the list. This test consumes the
            // auto-reset signal, so it must return at once; another wait would find the event
            // unset.
            if (WaitForSingleObject(event, 0) == WAIT_OBJECT_0) return true;
        }
    }
}

// Called by the engine once per result, and with null at the end of the list. The event is set
// only while a look-up waits, as lookupEvent_ is null otherwise.
HRESULT XlateHelper::LookupResult(IDispatch* nextItem) {
    if (!nextItem) {
        if (lookupEvent_) SetEvent(lookupEvent_);
        return S_OK;
    }
    try {
        lookupEntries_.push_back(BuildLookupEntry(nextItem));
        return S_OK;
    } catch (...) {
        SetErrorInfo(0, nullptr);
        // No further results are wanted after a failed entry, so the wait is ended here. LookupXML
        // then writes the entries gathered before it.
        if (lookupEvent_) SetEvent(lookupEvent_);
        return E_ABORT;
    }
}

// Copies one result into a LookupEntry. An item without the expected interface yields an empty
// entry, which LookupResult still appends; a failing property throws instead.
LookupEntry XlateHelper::BuildLookupEntry(IDispatch* item) {
    LookupEntry entry;
    ComPtr<IDictionaryLookupResultEntry> result;
    if (FAILED(item->QueryInterface(IID_IDictionaryLookupResultEntry, result.ReleaseAndGetVoidAddressOf())) ||
        !result)
        return entry;

    Bstr text;
    Check(result->get_SourcePartOfSpeech(text.ReleaseAndGetAddressOf()));
    entry.sourcePOS = text.Str();
    Check(result->get_SourceSubPartOfSpeech(text.ReleaseAndGetAddressOf()));
    entry.sourceSubPOS = text.Str();

    const std::vector<std::u16string> sourceForms = InflectionTexts(result.Get(), true, u"Match Any Inflection");
    // The first form returned stands as the headword; with no forms the source stays empty.
    if (!sourceForms.empty()) entry.source = sourceForms.front();

    const std::u16string pair = CurrentPair();
    // Inflections are collected for these two pairs only, in a fixed order: five for a verb, two
    // for a noun, none for other parts of speech. Position therefore carries meaning: for a verb,
    // sourceInflections[1] is the past form.
    if (pair == u"English to Japanese" || pair == u"English to Spanish") {
        std::vector<const char16_t*> names;
        if (entry.sourcePOS == u"Verb") {
            names = {u"Infinitive", u"Past", u"Past Participle", u"3rd Person", u"Present Participle"};
        } else if (entry.sourcePOS == u"Noun") {
            names = {u"Singular", u"Plural"};
        }
        for (const char16_t* name : names) entry.sourceInflections.push_back(JoinTexts(InflectionTexts(result.Get(), true, name)));
    }

    entry.targetInflections = InflectionTexts(result.Get(), false, u"Match Any Inflection");
    // All target forms are kept, and the first also serves as the translation.
    if (!entry.targetInflections.empty()) entry.target = entry.targetInflections.front();

    Check(result->get_dictionaryName(text.ReleaseAndGetAddressOf()));
    entry.dictionaryName = text.Str();
    return entry;
}

}  // namespace mv::helper
