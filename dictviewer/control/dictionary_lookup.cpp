/*
 * Looks a text up through the engine's dictionary browsing interface and hands the outcome to a
 * completion callback. StartDictionaryLookup gets the look-up manager from the engine, chooses a
 * list of passes by the script of the text and starts the first. The manager then delivers items
 * one by one to LookupResult, with a null item as the end of the pass. A pass that kept nothing
 * starts the next in the list, so later passes run only when the earlier ones came up empty.
 * Failures to start reach the same callback with their error code.
 */
#include "dictviewer/control/dictionary_lookup.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <span>

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/bstr.h"
#include "platform/com/string_arrays.h"
#include "platform/com/variant.h"

namespace mv::dictviewer {

namespace {

constexpr char16_t kAnyInflection[] = u"Match Any Inflection";

// Returns the first inflected form of the head word or, with source false, of the translation. A
// failed call, an empty variant, an empty array and a failed conversion all give an empty string,
// so no exception gets out into the manager's callback.
std::u16string FirstForm(IDictionaryLookupResultEntry* entry, bool source) {
    Variant forms;
    Bstr name{std::u16string_view(kAnyInflection)};
    const HRESULT result = source ? entry->get_SourceInflection(name.Get(), &forms)
                                  : entry->get_TranslationInflection(name.Get(), &forms);
    if (FAILED(result) || V_VT(&forms) == VT_EMPTY) return {};
    try {
        const std::vector<std::u16string> texts = SafeArrayToStringVector(forms);
        return texts.empty() ? std::u16string() : texts.front();
    } catch (...) {
        return {};
    }
}

// Fills the entry and tells whether it is worth showing: a head word or a translation is enough. A
// part of speech or dictionary name that cannot be read stays empty and does not reject the item.
bool ReadEntry(IDispatch* item, DictEntry& entry) {
    ComPtr<IDictionaryLookupResultEntry> result;
    if (FAILED(item->QueryInterface(IID_IDictionaryLookupResultEntry, result.ReleaseAndGetVoidAddressOf())) || !result)
        return false;
    entry.headWord = FirstForm(result.Get(), true);
    entry.translation = FirstForm(result.Get(), false);
    Bstr text;
    if (SUCCEEDED(result->get_SourcePartOfSpeech(text.ReleaseAndGetAddressOf()))) entry.partOfSpeech = text.Str();
    if (SUCCEEDED(result->get_dictionaryName(text.ReleaseAndGetAddressOf()))) entry.dictionaryName = text.Str();
    return !entry.headWord.empty() || !entry.translation.empty();
}

struct Pass {
    const char16_t* on;
    const char16_t* mode;
};

// Order is priority. These arrays have static lifetime, which the passes need because they keep
// only a span into them.
constexpr Pass kHeadwordPasses[] = {{u"SourceText", u"ExactMatch"}, {u"SourceText", u"RoughMatch"}};
// Japanese text is tried as a head word first and then as a translation, so "犬" can still be found
// in a dictionary whose head words are English.
constexpr Pass kJapanesePasses[] = {{u"SourceText", u"ExactMatch"},
                                    {u"SourceText", u"RoughMatch"},
                                    {u"TranslationText", u"ExactMatch"},
                                    {u"TranslationText", u"StartsWith"}};

// Receives the manager's results of one pass; at the end of a pass without
// results it starts the next one, else it completes the look-up.
class LookupPass final : public atl::DispatchObject<atl::DispatchImpl<IDictionaryBrowsingLookupResultCallback>> {
public:
    // The list of passes must not be empty, as Start reads its first element.
    LookupPass(ComPtr<IDictionaryBrowsing_Lookup> manager, std::u16string text, std::span<const Pass> passes,
               DictLookupCompletion completion)
        : manager_(std::move(manager)), text_(std::move(text)), passes_(passes), completion_(std::move(completion)) {}

    HRESULT Start() {
        Bstr text{std::u16string_view(text_)};
        Bstr on{std::u16string_view(passes_.front().on)};
        Bstr mode{std::u16string_view(passes_.front().mode)};
        Bstr pos{std::u16string_view(u"AnyPOS")};
        return manager_->Lookup(text.Get(), on.Get(), mode.Get(), pos.Get(),
                                static_cast<IDictionaryBrowsingLookupResultCallback*>(this));
    }

    // The lock guards done_ and entries_. Once the end has been seen, further calls are refused,
    // so the completion cannot run twice for one pass.
    HRESULT LookupResult(IDispatch* nextItem) override {
        std::unique_lock<std::mutex> hold(lock_);
        if (done_) return E_ABORT;
        // Refusing an item at the limit leaves done_ false, so the closing null still delivers
        // what was collected.
        if (nextItem) {
            // Enough: the manager stops and ends the list.
            if (entries_.size() >= kMaxLookupEntries) return E_ABORT;
            DictEntry entry;
            // One sense reached through two dictionaries or two word forms
            // is shown once.
            if (ReadEntry(nextItem, entry) &&
                std::none_of(entries_.begin(), entries_.end(), [&](const DictEntry& kept) {
                    // The dictionary name is left out of the comparison; the entry that arrived
                    // first keeps its own.
                    return kept.headWord == entry.headWord && kept.partOfSpeech == entry.partOfSpeech &&
                           kept.translation == entry.translation;
                }))
                entries_.push_back(std::move(entry));
            // Also returned for a duplicate or unreadable item, which is skipped without stopping
            // the pass.
            return S_OK;
        }
        done_ = true;
        std::vector<DictEntry> entries = std::move(entries_);
        // Released before foreign code runs: the mutex is not recursive, so a completion that led
        // back into this object would otherwise deadlock.
        hold.unlock();
        // With four passes the next object gets three, and so on; a pass that is the last reports
        // its empty list as a success.
        if (entries.empty() && passes_.size() > 1) {
            // A new object is needed because this one is marked done and would refuse the new
            // results.
            auto next = MakeComObject<LookupPass>(manager_, text_, passes_.subspan(1), completion_);
            const HRESULT started = next->Start();
            if (SUCCEEDED(started)) return S_OK;
            // The caller of StartDictionaryLookup has its return already, so a later pass that
            // cannot start is reported here. The manager still gets S_OK, since its item was
            // handled.
            completion_(DictLookupOutcome{started, {}});
            return S_OK;
        }
        completion_(DictLookupOutcome{S_OK, std::move(entries)});
        return S_OK;
    }

private:
    ComPtr<IDictionaryBrowsing_Lookup> manager_;
    const std::u16string text_;
    const std::span<const Pass> passes_;
    DictLookupCompletion completion_;
    std::mutex lock_;
    bool done_ = false;
    std::vector<DictEntry> entries_;
};

// Asks the engine for its preferences and its finder, then has the finder make the browsing object
// for those preferences. The first failure is returned as it is, and manager is requested only in
// the last step.
HRESULT LookupManager(IDispatch* engine, ComPtr<IDictionaryBrowsing_Lookup>& manager) {
    if (!engine) return E_POINTER;
    ComPtr<ITranslationEngine3> translationEngine;
    HRESULT result = engine->QueryInterface(IID_ITranslationEngine3, translationEngine.ReleaseAndGetVoidAddressOf());
    if (FAILED(result)) return result;
    ComPtr<IDispatch> preferences;
    result = translationEngine->get_Preferences(preferences.ReleaseAndGetAddressOf());
    if (FAILED(result)) return result;
    ComPtr<IDictionaryBrowsingFinder> finder;
    result = engine->QueryInterface(IID_IDictionaryBrowsingFinder, finder.ReleaseAndGetVoidAddressOf());
    if (FAILED(result)) return result;
    ComPtr<IDispatch> browsing;
    result = finder->GetDictionaryBrowsingInterface(preferences.Get(), browsing.ReleaseAndGetAddressOf());
    if (FAILED(result)) return result;
    // A call can succeed and still leave the pointer null; this turns that into an error before it
    // is used.
    if (!browsing) return E_NOINTERFACE;
    return browsing->QueryInterface(IID_IDictionaryBrowsing_Lookup, manager.ReleaseAndGetVoidAddressOf());
}

}  // namespace

// One matching character is enough: "Tシャツ" counts as Japanese through its katakana. Full-width
// Latin letters lie outside these ranges and do not count.
bool HasJapaneseLetters(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) {
        return (c >= 0x3040 && c <= 0x30FF) ||  // hiragana, katakana
               (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||  // kanji
               (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF66 && c <= 0xFF9F);   // compatibility kanji, half-width kana
    });
}

void StartDictionaryLookup(IDispatch* engine, const std::u16string& text, DictLookupCompletion completion) {
    // Answered before the engine is touched, so the completion runs inside this call, as it also
    // does for the failure at the end.
    if (text.empty()) {
        completion(DictLookupOutcome{S_OK, {}});
        return;
    }
    ComPtr<IDictionaryBrowsing_Lookup> manager;
    HRESULT result = LookupManager(engine, manager);
    if (SUCCEEDED(result)) {
        const std::span<const Pass> passes =
            HasJapaneseLetters(text) ? std::span<const Pass>(kJapanesePasses) : std::span<const Pass>(kHeadwordPasses);
        // The completion is copied into the pass, not moved, because it is needed below if the
        // start fails.
        auto pass = MakeComObject<LookupPass>(manager, text, passes, completion);
        result = pass->Start();
    }
    // Covers both a manager that could not be obtained and a first pass that could not start.
    if (FAILED(result)) completion(DictLookupOutcome{result, {}});
}

}  // namespace mv::dictviewer
