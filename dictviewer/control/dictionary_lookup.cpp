#include "dictviewer/control/dictionary_lookup.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/bstr.h"
#include "platform/com/string_arrays.h"
#include "platform/com/variant.h"

namespace mv::dictviewer {

namespace {

constexpr char16_t kAnyInflection[] = u"Match Any Inflection";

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

// Receives the manager's results of one pass; at the end of an exact pass
// without results it starts the rough pass, else it completes the look-up.
class LookupPass final : public atl::DispatchObject<atl::DispatchImpl<IDictionaryBrowsingLookupResultCallback>> {
public:
    LookupPass(ComPtr<IDictionaryBrowsing_Lookup> manager, std::u16string text, bool exact,
               DictLookupCompletion completion)
        : manager_(std::move(manager)), text_(std::move(text)), exact_(exact), completion_(std::move(completion)) {}

    HRESULT Start() {
        Bstr text{std::u16string_view(text_)};
        Bstr on{std::u16string_view(u"SourceText")};
        Bstr mode{std::u16string_view(exact_ ? u"ExactMatch" : u"RoughMatch")};
        Bstr pos{std::u16string_view(u"AnyPOS")};
        return manager_->Lookup(text.Get(), on.Get(), mode.Get(), pos.Get(),
                                static_cast<IDictionaryBrowsingLookupResultCallback*>(this));
    }

    HRESULT LookupResult(IDispatch* nextItem) override {
        std::unique_lock<std::mutex> hold(lock_);
        if (done_) return E_ABORT;
        if (nextItem) {
            DictEntry entry;
            // One sense reached through two dictionaries or two word forms
            // is shown once.
            if (ReadEntry(nextItem, entry) &&
                std::none_of(entries_.begin(), entries_.end(), [&](const DictEntry& kept) {
                    return kept.headWord == entry.headWord && kept.partOfSpeech == entry.partOfSpeech &&
                           kept.translation == entry.translation;
                }))
                entries_.push_back(std::move(entry));
            return S_OK;
        }
        done_ = true;
        std::vector<DictEntry> entries = std::move(entries_);
        hold.unlock();
        if (exact_ && entries.empty()) {
            auto rough = MakeComObject<LookupPass>(manager_, text_, false, completion_);
            const HRESULT started = rough->Start();
            if (SUCCEEDED(started)) return S_OK;
            completion_(DictLookupOutcome{started, {}});
            return S_OK;
        }
        completion_(DictLookupOutcome{S_OK, std::move(entries)});
        return S_OK;
    }

private:
    ComPtr<IDictionaryBrowsing_Lookup> manager_;
    const std::u16string text_;
    const bool exact_;
    DictLookupCompletion completion_;
    std::mutex lock_;
    bool done_ = false;
    std::vector<DictEntry> entries_;
};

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
    if (!browsing) return E_NOINTERFACE;
    return browsing->QueryInterface(IID_IDictionaryBrowsing_Lookup, manager.ReleaseAndGetVoidAddressOf());
}

}  // namespace

void StartDictionaryLookup(IDispatch* engine, const std::u16string& text, DictLookupCompletion completion) {
    if (text.empty()) {
        completion(DictLookupOutcome{S_OK, {}});
        return;
    }
    ComPtr<IDictionaryBrowsing_Lookup> manager;
    HRESULT result = LookupManager(engine, manager);
    if (SUCCEEDED(result)) {
        auto pass = MakeComObject<LookupPass>(manager, text, true, completion);
        result = pass->Start();
    }
    if (FAILED(result)) completion(DictLookupOutcome{result, {}});
}

}  // namespace mv::dictviewer
