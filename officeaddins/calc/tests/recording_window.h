/*
 * Implements the translation window in memory, so a test can run the sheet translation and then
 * inspect what it asked for. Most window operations append a line to calls, texts to translate go
 * to texts, and steps are only counted. A test sets creatable, fail_at, fail_code and prefix
 * before the run and reads the records after it.
 */
#pragma once
// A translation window that records its calls and translates t as "〔t〕".

#include <string>
#include <vector>

#include "officeaddins/calc/sheet_translation.h"

namespace mv::officeaddins::calc::testing {

class RecordingWindow : public TransWindowClient {
public:
    bool CreateTransWindow(int direction) override {
        calls.push_back("Create " + std::to_string(direction));
        return creatable;
    }
    bool ShowTransWindow(const std::u16string& title, std::int32_t length) override {
        title_ = title;
        calls.push_back("Show " + std::to_string(length));
        return true;
    }
    std::int32_t TranslateByTransWindow(const std::u16string& text, std::u16string& translated) override {
        texts.push_back(text);
        // The text is stored before this check, so fail_at counts from 1 and 0 means no failure.
        // With fail_at = 3 the third text is recorded, but translated stays untouched.
        if (static_cast<int>(texts.size()) == fail_at) return fail_code;
        translated = prefix + u"〔" + text + u"〕";
        return 1;
    }
    std::int32_t SetTransRange(std::int32_t lower, std::int32_t upper) override {
        calls.push_back("SetRange " + std::to_string(lower) + " " + std::to_string(upper));
        return 1;
    }
    std::int32_t SetTransStep(std::int32_t step) override {
        calls.push_back("SetStep " + std::to_string(step));
        return 1;
    }
    std::int32_t StepTransWindow() override {
        // Counted rather than logged, which keeps calls short enough to compare whole.
        ++steps;
        return 1;
    }
    std::int32_t SetTransPos(std::int32_t position) override {
        calls.push_back("SetPos " + std::to_string(position));
        return 1;
    }
    void ReleaseTransWindow() override { calls.push_back("Release"); }

    bool creatable = true;
    int fail_at = 0;
    std::int32_t fail_code = 0;
    std::u16string prefix;
    std::u16string title_;
    int steps = 0;
    std::vector<std::string> calls;
    std::vector<std::u16string> texts;
};

}  // namespace mv::officeaddins::calc::testing
