/*
 * Stands in for the translation window and the message boxes. Each window call adds its name to
 * one list, which lets a test check the order across methods, and arguments are kept beside it.
 * Translation looks up a scripted result by the number of texts sent so far and succeeds when none
 * is set.
 */
#pragma once
// The translation window as the tests see it: every call recorded, a text t
// translated as "〔t〕", results scripted per ExecuteTranslation.

#include <map>
#include <string>
#include <vector>

#include "officeaddins/writer/word_trans_window.h"

namespace mv::officeaddins::writer::testing {

class RecordingWindow : public WordTransWindow {
public:
    bool available = true;
    // {{3, 0}} makes the third text fail. Clearing sent starts the numbering anew.
    std::map<std::size_t, std::int32_t> results;  // by the 1-based number of the text sent
    std::vector<std::string> calls;
    std::vector<std::u16string> sent;
    std::u16string title;
    std::int32_t length = 0;
    std::int16_t direction = -1;
    std::vector<std::int32_t> modes;

    bool CreateTransWindow(std::int16_t d) override {
        calls.push_back("Create");
        // Recorded even when the window is unavailable.
        direction = d;
        return available;
    }
    void ReleaseTransWindow() override { calls.push_back("Release"); }
    bool ShowTransWindow(std::u16string& t, std::int32_t l) override {
        calls.push_back("Show");
        title = t;
        length = l;
        return true;
    }
    void SetTransOutputMode(std::int32_t mode) override {
        calls.push_back("Mode");
        modes.push_back(mode);
    }
    bool StopTransWindow() override {
        calls.push_back("Stop");
        return true;
    }
    std::int32_t TranslateByTransWindow(std::u16string& text, std::u16string& translated) override {
        calls.push_back("Translate");
        // Stored before the lookup, so the first text has number 1.
        sent.push_back(text);
        auto scripted = results.find(sent.size());
        const std::int32_t result = scripted == results.end() ? 1 : scripted->second;
        // On 0 or a negative result the caller's string is left untouched.
        if (result > 0) translated = u"〔" + text + u"〕";
        return result;
    }
};

class RecordingMessages : public WordMessages {
public:
    std::vector<std::u16string> shown;
    std::vector<std::string> errors;
    void ShowMessage(const std::u16string& text) override { shown.push_back(text); }
    // Number and description are joined by a blank; the last argument is dropped.
    void ReportAddinError(int number, const std::string& description, const std::u16string&) override {
        errors.push_back(std::to_string(number) + " " + description);
    }
};

}  // namespace mv::officeaddins::writer::testing
