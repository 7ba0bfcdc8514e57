#pragma once
// One run of a translation window as the add-ins drive it: a title, a
// progress indication, the output mode, texts translated paragraph by
// paragraph and the user's Stop. The window program and its COM face sit on
// top of this; the translating itself is handed in.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace mv::officeaddins {

// Translates one paragraph; false when the engine failed.
using ParagraphTranslator = std::function<bool(const std::u16string& paragraph, std::u16string& translation)>;

inline constexpr std::int32_t kModeTranslationOnly = 2;
inline constexpr std::int32_t kModeBilingual = 3;
inline constexpr std::int32_t kModeWordDefault = -1;  // the word processor's runs: translation only

class TransWindowRun {
public:
    explicit TransWindowRun(ParagraphTranslator translator) : translator_(std::move(translator)) {}

    void SetTitle(std::u16string title) { title_ = std::move(title); }
    const std::u16string& Title() const { return title_; }
    // Opens the window for a run measuring `length`; the progress starts at 0.
    void StartTranslation(std::int32_t length);
    bool IsOpen() const { return open_; }
    // 3 bilingual; 2, -1 and anything else translation only.
    void SetGenerateMode(std::int32_t mode) { mode_ = mode; }
    std::int32_t GenerateMode() const { return mode_; }

    // 1 with the result ready, -1 after the user's Stop, 0 when a paragraph
    // failed (the previous result stays).
    std::int32_t ExecuteTranslation(const std::u16string& text);
    const std::u16string& GetTranslatedText() const { return translated_; }
    void StopTranslation() { open_ = false; }

    // The Stop button; may come from another thread while a text translates.
    void RequestStop() { stopRequested_ = true; }
    bool StopRequested() const { return stopRequested_; }

    void SetRange(std::int32_t lower, std::int32_t upper);
    void SetStep(std::int32_t step) { step_ = step; }
    void StepIt();
    void SetPos(std::int32_t position);
    std::int32_t Lower() const { return lower_; }
    std::int32_t Upper() const { return upper_; }
    std::int32_t Position() const { return position_; }

private:
    ParagraphTranslator translator_;
    std::u16string title_;
    std::u16string translated_;
    std::int32_t mode_ = kModeTranslationOnly;
    bool open_ = false;
    std::atomic<bool> stopRequested_{false};
    std::int32_t lower_ = 0, upper_ = 100, step_ = 1, position_ = 0;
};

}  // namespace mv::officeaddins
