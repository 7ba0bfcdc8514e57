/*
 * Keeps a filtered list of language pairs and one current pair in step with an owner. Refresh
 * rebuilds the list first, because choosing the current pair may fall back on the preferred flags
 * just computed. The owner is a plain pointer that is not deleted here, so it must outlive its use
 * by the chooser. The source of installed pairs is one function shared by all choosers.
 */
#include "clientbase/engine/engine_chooser.h"

#include "clientbase/engine/engine_locator_wrapper.h"

namespace mv::client {

void EngineChooser_::SetOwner(Owner* owner, bool force) {
    if (owner == owner_ && !force) return;
    owner_ = owner;
    Refresh();
}

void EngineChooser_::Refresh() {
    RebuildList();
    RefreshCurrent();
}

namespace {

std::function<std::vector<std::string>()>& PairSource() {
    static std::function<std::vector<std::string>()> source;
    return source;
}

std::vector<std::string> InstalledLanguagePairs() {
    if (PairSource()) return PairSource()();
    return EngineLocatorWrapper().LanguagePairsA(1);
}

}  // namespace

void EngineChooser_::SetLanguagePairSource(std::function<std::vector<std::string>()> source) {
    PairSource() = std::move(source);
}

void EngineChooser_::RebuildList() {
    pairs_.clear();
    preferred_.clear();
    std::vector<std::string> offered;
    try {
        offered = InstalledLanguagePairs();
    } catch (...) {
        // The lists were cleared before the call, so a failure leaves them empty rather than
        // stale. Catching everything matters because the locator's constructor throws a type that
        // is not an HRESULT.
        return;
    }
    for (const std::string& pair : offered) {
        const int kind = ClassifyPair(SourceLanguageOf(pair), TargetLanguageOf(pair));
        if (kind != 1 && kind != 2) continue;
        pairs_.push_back(pair);
        // Pushed together with the pair, so that preferred_[i] describes pairs_[i].
        preferred_.push_back(kind == 2);
    }
}

void EngineChooser_::RefreshCurrent() {
    std::string pair;
    if (owner_) {
        try {
            pair = owner_->CurrentLanguagePair();
        } catch (...) {
            pair.clear();
        }
    }
    if (pair.empty()) {
        for (std::size_t i = 0; i < pairs_.size(); ++i) {
            if (preferred_[i]) {
                pair = pairs_[i];
                break;
            }
        }
    }
    // The hook runs only on a real change, so repeated refreshes stay quiet.
    if (pair == currentPair_) return;
    currentPair_ = pair;
    CurrentPairChanged();
}

void EngineChooser_::SelectIndex(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= pairs_.size()) return;
    // A copy, so that it stays valid if the owner's call below leads to a rebuild of pairs_.
    const std::string pair = pairs_[static_cast<std::size_t>(index)];
    if (pair == currentPair_) return;
    // The owner goes first: if it throws, the current pair stays as it was and the hook does not
    // run.
    if (owner_) owner_->SetCurrentLanguagePair(pair);
    currentPair_ = pair;
    CurrentPairChanged();
}

std::string EngineChooser_::SourceLanguageOf(const std::string& pair) const {
    const std::string& text = pair.empty() ? currentPair_ : pair;
    return text.substr(0, text.find(' '));
}

std::string EngineChooser_::TargetLanguageOf(const std::string& pair) const {
    const std::string& text = pair.empty() ? currentPair_ : pair;
    // For "English to Japanese" the last blank is at 10, so the target starts at 11. Text without
    // a blank counts as both source and target.
    const std::size_t blank = text.rfind(' ');
    return blank == std::string::npos ? text : text.substr(blank + 1);
}

std::string EngineChooser_::BitmapName(const std::string& pair) const {
    if (pair.empty()) return "LanguagePickerBM_Unknown";
    return "LanguagePickerBM_" + SourceLanguageOf(pair) + TargetLanguageOf(pair);
}

std::string EngineChooser_::ShortLabel() const {
    if (currentPair_.empty()) return "?->?";
    const std::string source = SourceLanguageOf(), target = TargetLanguageOf();
    return std::string(source.empty() ? "" : source.substr(0, 1)) + "->" + (target.empty() ? "" : target.substr(0, 1));
}

int EngineChooser_::ClassifyPair(const std::string& source, const std::string& target) {
    return owner_ ? owner_->ClassifyLanguagePair(source, target) : 2;
}

}  // namespace mv::client
