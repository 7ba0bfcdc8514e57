#pragma once
// The core of the controls that let the user choose the translation
// direction: the language pairs the engine locator offers (as its owner
// classifies them), the pair shown as current, and a choice passed on to the
// owner. The button, menu and status bar that carry it are in clientbase/qt.

#include <functional>
#include <string>
#include <vector>

namespace mv::client {

class EngineChooser_ {
public:
    // What the chooser serves: the program's engine suite owner.
    class Owner {
    public:
        // The stored pair ("English to Japanese"), empty when none.
        virtual std::string CurrentLanguagePair() = 0;
        virtual void SetCurrentLanguagePair(const std::string& pair) = 0;
        // 0: leave the pair out, 1: offer it, 2: offer and prefer it.
        virtual int ClassifyLanguagePair(std::string /*source*/, std::string /*target*/) { return 2; }

    protected:
        ~Owner() = default;
    };

    // Menu commands: the pair at index i is 1234 + i; 1234 to 1334 are taken.
    static constexpr int kFirstCommand = 1234;
    static constexpr int kLastCommand = 1334;

    EngineChooser_() = default;
    virtual ~EngineChooser_() = default;

    // Takes the owner when it differs from the held one, or when forced, and
    // refreshes.
    void SetOwner(Owner* owner, bool force);
    Owner* GetOwner() const { return owner_; }

    // RebuildList, then RefreshCurrent.
    virtual void Refresh();
    // The locator's pairs that the owner offers, in the locator's order; a
    // failing locator gives none.
    virtual void RebuildList();
    // The owner's pair, else the first preferred pair of the list.
    void RefreshCurrent();
    // Hook after the current pair changed.
    virtual void CurrentPairChanged() {}
    // The choice of the pair at the index: passed to the owner when it is
    // not the current one. An index outside the list is ignored.
    void SelectIndex(int index);

    const std::string& CurrentPair() const { return currentPair_; }
    const std::vector<std::string>& Pairs() const { return pairs_; }
    const std::vector<bool>& Preferred() const { return preferred_; }

    // The text before the first blank / after the last blank of the pair
    // (the current one when empty).
    std::string SourceLanguageOf(const std::string& pair = {}) const;
    std::string TargetLanguageOf(const std::string& pair = {}) const;
    // "LanguagePickerBM_" + source + target, "LanguagePickerBM_Unknown" for no pair.
    std::string BitmapName(const std::string& pair) const;
    // "E->J" for "English to Japanese", "?->?" without a current pair.
    std::string ShortLabel() const;
    // The owner's classification; 2 without an owner.
    int ClassifyPair(const std::string& source, const std::string& target);

    // Where every chooser gets the installed pairs: the engine locator
    // (EngineLocatorWrapper::LanguagePairsA with flag 1) unless replaced; an
    // empty function restores the locator.
    static void SetLanguagePairSource(std::function<std::vector<std::string>()> source);

private:
    Owner* owner_ = nullptr;
    std::string currentPair_;
    std::vector<std::string> pairs_;
    std::vector<bool> preferred_;
};

}  // namespace mv::client
