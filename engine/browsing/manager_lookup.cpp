// The manager's look-up facet: what it supports, and asynchronous look-ups,
// each on a thread of its own with its own set of reported results. Once the
// callback answers its interface, a request ends with exactly one null.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "engine/base/escaped_cp932_text.h"
#include "engine/base/string_conversions.h"
#include "engine/browsing/browsing_conversions.h"
#include "engine/browsing/browsing_pos_names.h"
#include "engine/browsing/dictionary_browsing_manager.h"
#include "engine/browsing/lookup_matching.h"
#include "engine/browsing/result_entry_inflections.h"
#include "engine/browsing/ud_dictionary_browsing_single_entry.h"
#include "engine/browsing/ud_standalone_entry.h"
#include "engine/dictionary/dictionary_interface.h"
#include "engine/server/com_entry_point.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"

namespace mv {

namespace {

// Running requests, so that a process (or a test) can wait for them.
struct RunningRequests {
    // Guards count, and is the mutex that waiters on idle hold.
    std::mutex lock;
    std::condition_variable idle;
    // Raised in Lookup before the thread starts and lowered by the thread as its last step.
    int count = 0;
};

RunningRequests& Running() {
    // Allocated once and never deleted: detached threads may still lower the count while the
    // process destroys its static objects.
    static auto* running = new RunningRequests;
    return *running;
}

// Orders the set of reported results; keys of which neither is less count as the same result.
struct KeyLess {
    bool operator()(const LookupResultKey& a, const LookupResultKey& b) const { return LookupResultKeyLess(a, b); }
};

// Thrown when the callback refuses a result: the request ends.
struct CallbackFailed {};

// Uses fixed ranges instead of the C library, which keeps the result independent of the locale. In
// each range the small letter lies 32 higher: 0x41 becomes 0x61, 0xC0 becomes 0xE0 and 0xFF21
// becomes 0xFF41.
char16_t FoldCase(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    // 0xD7 is the multiplication sign; raised by 32 it would become 0xF7, the division sign, and
    // the two would match.
    if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return static_cast<char16_t>(c + 32);
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 32);  // full-width letters
    return c;
}

// One look-up from start to end. It holds its own copies of the texts, since it outlives the call
// that made it, and after construction just one thread uses it, so its members need no lock.
class LookupRequest {
public:
    LookupRequest(IDispatch* preferences, IDispatch* callback, std::u16string text, std::u16string lookupOn,
                  std::u16string lookupMode, std::u16string lookupPOS)
        : preferences_(preferences),
          callbackObject_(callback),
          text_(std::move(text)),
          lookupOn_(std::move(lookupOn)),
          lookupMode_(std::move(lookupMode)),
          lookupPOS_(std::move(lookupPOS)) {}

    void Run();

private:
    // Fills context_ and dictionaries_; false means that the callback is not even asked for its
    // interface.
    bool ReadPreferences();
    void Search();
    void SearchSourceText(bool exact);
    void SearchRough();
    void SearchAllEntries();
    // Examines one entry; a failure other than the callback's is thrown.
    void ReportEntryMatches(const Entry_EX& entry, bool rough);
    LookupResultKey MakeLookupResultKey(const Dictionary_EX& dictionary, const Paraphrase_EX& paraphrase);
    void Report(IDispatch* item);

    ComPtr<IDispatch> preferences_;
    ComPtr<IDispatch> callbackObject_;
    // Null until Run has queried it. Whether it is set decides if the closing null is sent.
    ComPtr<IDictionaryBrowsingLookupResultCallback> callback_;
    std::u16string text_;
    std::u16string lookupOn_;
    std::u16string lookupMode_;
    std::u16string lookupPOS_;
    LookupResultContext context_;
    std::vector<Dictionary_EX> dictionaries_;
    // Kept for the whole request, across shortened texts, dictionaries and both passes of a rough
    // search.
    std::set<LookupResultKey, KeyLess> reported_;
};

// A failure code from the client is its way to stop. The exception leaves all the nested loops at
// once and is caught in Search.
void LookupRequest::Report(IDispatch* item) {
    if (FAILED(callback_->LookupResult(item))) throw CallbackFailed{};
}

// The thread's whole work. If COM cannot be initialised, or the preferences cannot be read, the
// callback hears nothing, not even the null.
void LookupRequest::Run() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
    if (callbackObject_ && ReadPreferences()) {
        callbackObject_->QueryInterface(IidOf<IDictionaryBrowsingLookupResultCallback>(),
                                        callback_.ReleaseAndGetVoidAddressOf());
    }
    if (callback_) {
        try {
            Search();
        } catch (...) {
            // Ends like the end of the list.
        }
        // The one end of the list, whatever happened before it.
        try {
            callback_->LookupResult(nullptr);
        } catch (...) {
        }
    }
    // Everything that may hold interface pointers is let go before CoUninitialize, because
    // releasing them afterwards would call into COM objects whose apartment is gone.
    callback_ = nullptr;
    callbackObject_ = nullptr;
    preferences_ = nullptr;
    reported_.clear();
    context_.reset();
    dictionaries_.clear();
    CoUninitialize();
}

bool LookupRequest::ReadPreferences() {
    try {
        context_ = std::make_shared<const DecorePrefsAccess>(preferences_.Get(), nullptr, true);
        TranslationSettings settings;
        context_->GetTranslationSettings(settings);
        dictionaries_ = settings.dictionaries;
        return true;
    } catch (...) {
        return false;  // the request ends without a call
    }
}

// Chooses the way to candidates. Headword searches from the start or for the whole text use the
// dictionaries' look-ups; the other combinations, such as "EndsWith" or a search in translations,
// walk through all entries.
void LookupRequest::Search() {
    try {
        if (lookupOn_ == u"SourceText" && lookupMode_ == u"StartsWith") {
            SearchSourceText(false);
        } else if (lookupOn_ == u"SourceText" && lookupMode_ == u"ExactMatch") {
            SearchSourceText(true);
        } else if (lookupOn_ == u"SourceText" && lookupMode_ == u"RoughMatch") {
            SearchRough();
            // Adds exact headwords after the rough ones; reported_ keeps a translation found by
            // both passes from being sent twice.
            SearchSourceText(true);
        } else {
            SearchAllEntries();
        }
    } catch (const CallbackFailed&) {
        // The client wants no more.
    }
}

// Cuts at the last blank: "take off now" gives "take off", then "take", then an empty text. Each
// result is shorter, which ends the loop in SearchSourceText.
static std::u16string DropLastWord(const std::u16string& text) {
    const std::size_t blank = text.rfind(u' ');
    return blank == std::u16string::npos ? std::u16string() : text.substr(0, blank);
}

// Looks up the text and then its ever shorter beginnings. Shortening widens just the candidates,
// as ReportEntryMatches still compares with the full text_. An empty text finds nothing.
void LookupRequest::SearchSourceText(bool exact) {
    for (std::u16string t = text_; !t.empty(); t = DropLastWord(t)) {
        // As the translator looks words up: characters code page 932 lacks escaped, never '?'.
        const std::string narrow = EscapedCp932FromWide(t);
        for (const Dictionary_EX& dictionary : dictionaries_) {
            ForwardIterator<Entry_EX> it =
                exact ? dictionary.LookupCString(narrow.c_str()) : dictionary.LookupPrefix(narrow);
            for (; !it.AtEnd(); it.Next()) ReportEntryMatches(it.Current(), false);
        }
    }
}

void LookupRequest::SearchRough() {
    const std::string narrow = EscapedCp932FromWide(text_);
    const Dictionary_EX composite = Dictionary_EX::MakeRewritingComposite(dictionaries_);
    // Turned on before the look-up, whose entries FindSourceEntry is then asked to trace back.
    composite.SetEntrySourceTracking(true);
    for (ForwardIterator<Entry_EX> it = composite.Lookup(narrow); !it.AtEnd(); it.Next()) {
        // Reports the source entry, not the composite's, because the dictionary in the key and in
        // the result is taken from the entry. The flag skips the headword test, since a rough hit
        // need not equal the text.
        ReportEntryMatches(composite.FindSourceEntry(it.Current()), true);
    }
}

void LookupRequest::SearchAllEntries() {
    for (const Dictionary_EX& dictionary : dictionaries_) {
        for (BidirectionalIterator<Entry_EX> it = dictionary.AllEntries(); !it.AtEnd(); it.Next()) {
            ReportEntryMatches(it.Current(), false);
        }
    }
}

// Says when two translations are the same result. Outside user dictionaries the dictionary number
// and translation key decide; in a user dictionary the entry itself does.
LookupResultKey LookupRequest::MakeLookupResultKey(const Dictionary_EX& dictionary, const Paraphrase_EX& paraphrase) {
    LookupResultKey key;
    key.dictionaryNumber = dictionary.DictionaryNumber();
    if (!IsUserDictionaryNumber(key.dictionaryNumber)) {
        key.paraphraseKey = paraphrase.TranslationKey();
        return key;
    }
    auto* browsing = dynamic_cast<UDBrowsingAndEditingInterface_*>(
        dictionary.GetInterfaceByName(interface_names::kUDBrowsingAndEditing));
    // Not a CallbackFailed, so it passes Search and ends the request in Run, which still sends the
    // null.
    if (!browsing) throw HRESULT{E_FAIL};
    ComPtr<IUnknown> group;
    // Attach takes over the reference that EntryGroupOf hands out, without adding another.
    group.Attach(browsing->EntryGroupOf(paraphrase));
    key.entry = UDStandaloneEntry::Create(group.Get());
    return key;
}

// Filters the readings of one entry, then the translations of each reading's base form, and
// reports what is left. A translation enters reported_ only after passing the filters, so one
// refused for this reading can still be reported through another.
void LookupRequest::ReportEntryMatches(const Entry_EX& entry, bool rough) {
    const Dictionary_EX dictionary = entry.GetDictionary();
    // Lifts the text tests alone; excluded codes, hidden forms and the part of speech still count.
    const bool allEntries = lookupMode_ == u"AllEntries";
    for (ForwardIterator<FinePOS_EX> fps = entry.FinePOSes(); !fps.AtEnd(); fps.Next()) {
        const FinePOS_EX fp = fps.Current();
        const std::u16string key = SourceTextOfFinePOS(fp);
        if (!allEntries && lookupOn_ == u"SourceText" && !rough && !MatchesLookupMode(key, text_, lookupMode_)) continue;
        if (IsExcludedPOSCode(POSCodeName(fp))) continue;
        if (fp.IsHiddenForm()) continue;
        // The headword is tested on the form found, but part of speech and translations come from
        // its base form, so an inflected form leads to the base form's translations.
        const FinePOS_EX base = fp.BaseForm();
        const std::u16string posName = BrowsingPOSName(POSCodeName(base));
        // "Special" passes whatever part of speech was asked for.
        if (lookupPOS_ != u"AnyPOS" && lookupPOS_ != posName && posName != u"Special") continue;
        for (ForwardIterator<Paraphrase_EX> pps = base.Paraphrases(); !pps.AtEnd(); pps.Next()) {
            const Paraphrase_EX pp = pps.Current();
            const std::u16string translation = ToWideString(pp.Translation().c_str());
            if (translation.empty()) continue;
            if (!allEntries) {
                if (lookupOn_ == u"TranslationText" && !MatchesLookupMode(translation, text_, lookupMode_)) continue;
                if (lookupOn_ == u"AnyText" && !rough && !MatchesLookupMode(key, text_, lookupMode_) &&
                    !MatchesLookupMode(translation, text_, lookupMode_)) {
                    continue;
                }
            }
            // The key leaves out the reading, so two forms sharing a base form give one report,
            // for the form met first. It also stops repeats when the shortened text "take" finds
            // an entry that "take off" already found.
            if (!reported_.insert(MakeLookupResultKey(dictionary, pp)).second) continue;
            // One translation may make several result objects; a refusal of one stops the rest.
            for (const ComPtr<IDispatch>& item : MakeLookupResultEntry(context_, dictionary, fp, pp)) {
                Report(item.Get());
            }
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- matching

bool MatchesLookupMode(std::u16string_view candidate, std::u16string_view text, std::u16string_view mode) {
    // Compares unit by unit after folding; texts of different length are never the same.
    const auto same = [](std::u16string_view a, std::u16string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (FoldCase(a[i]) != FoldCase(b[i])) return false;
        }
        return true;
    };
    // The size test comes first so that the cut has the text's full length. "Take off" and "take"
    // compare the first 4 units; an empty text matches any candidate.
    if (mode == u"StartsWith") return candidate.size() >= text.size() && same(candidate.substr(0, text.size()), text);
    if (mode == u"EndsWith") {
        // For "Take off" and "off" the cut starts at 8 - 3 = 5.
        return candidate.size() >= text.size() && same(candidate.substr(candidate.size() - text.size()), text);
    }
    // "RoughMatch" is tested like an exact match, which is what the second pass of a rough search
    // relies on.
    if (mode == u"ExactMatch" || mode == u"RoughMatch") return same(candidate, text);
    return false;
}

bool IsExcludedPOSCode(std::string_view name) {
    return name.starts_with("VT31") || name.starts_with("VI16") || name.starts_with("VI19");
}

void WaitForLookupRequests() {
    RunningRequests& running = Running();
    std::unique_lock<std::mutex> hold(running.lock);
    // The count is tested under the lock before and after each wait, so it returns at once when
    // nothing runs, and a stray wake-up does no harm. Requests begun later are not covered.
    running.idle.wait(hold, [&] { return running.count == 0; });
}

// ---------------------------------------------------------------- the facet

HRESULT DictionaryBrowsingManager::get_SupportedLookupOns(VARIANT* lookupOns) {
    return ReturnTextArray({u"SourceText", u"TranslationText", u"AnyText"}, lookupOns);
}

HRESULT DictionaryBrowsingManager::get_SupportedLookupModes(VARIANT* lookupModes) {
    return ReturnTextArray({u"StartsWith", u"EndsWith", u"ExactMatch", u"RoughMatch", u"AllEntries"}, lookupModes);
}

HRESULT DictionaryBrowsingManager::get_SupportedLookupPOSes(VARIANT* lookupPOSes) {
    // Apart from "AnyPOS", which switches the filter off, these are compared exactly with the
    // names from BrowsingPOSName.
    return ReturnTextArray({u"AnyPOS", u"Noun", u"Verb", u"Adjective", u"Adverb", u"Preposition", u"Conjunction",
                            u"Prepositional Phrase"},
                           lookupPOSes);
}

// Starts the request and returns without waiting for results. S_OK says only that the thread was
// started; the names are not checked here.
HRESULT DictionaryBrowsingManager::Lookup(BSTR text, BSTR lookupOn, BSTR lookupMode, BSTR lookupPOS,
                                          IDispatch* lookupResultCallback) {
    return MappingEntryPoint([&]() -> HRESULT {
        // The texts are copied because the caller may free its BSTRs as soon as this call returns,
        // while the thread is still reading.
        auto request = std::make_unique<LookupRequest>(
            preferences_.Get(), lookupResultCallback, std::u16string(BstrView(text)), std::u16string(BstrView(lookupOn)),
            std::u16string(BstrView(lookupMode)), std::u16string(BstrView(lookupPOS)));
        RunningRequests& running = Running();
        {
            const std::lock_guard<std::mutex> hold(running.lock);
            // Counted before the thread exists; counted inside it, a WaitForLookupRequests right
            // after this call could find 0 and return too early.
            ++running.count;
        }
        const auto finished = [&running] {
            const std::lock_guard<std::mutex> hold(running.lock);
            if (--running.count == 0) running.idle.notify_all();
        };
        try {
            std::thread([request = std::move(request), finished]() mutable {
                request->Run();
                // Destroyed before the count goes down, so that a waiter wakes only after the
                // request's objects are gone.
                request.reset();
                finished();
            }).detach();
        } catch (const std::system_error&) {
            // No thread will lower the count now; without this, WaitForLookupRequests would wait
            // forever. The callback is not called in this case.
            finished();
            return E_OUTOFMEMORY;
        }
        return S_OK;
    });
}

}  // namespace mv
