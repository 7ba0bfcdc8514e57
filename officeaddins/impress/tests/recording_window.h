/*
 * Stands in for the real translation window in tests: each call leaves a trace in calls or texts,
 * and the public fields choose which step refuses. Set the fields before the run, since they are
 * read at the moment of the call.
 */
#pragma once
// A translation window that records its calls and translates t as "〔t〕".

#include <string>
#include <vector>

#include "officeaddins/impress/presentation_translation.h"

namespace mv::officeaddins::impress::testing {

class RecordingWindow : public TransWindowClient {
public:
    bool CreateTransWindow(int direction) override {
        calls.push_back(u"Create " + std::u16string(1, static_cast<char16_t>(u'0' + direction)));
        return creatable;
    }
    bool ShowTransWindow(const std::u16string& title, std::int32_t length) override {
        calls.push_back(u"Show " + title);
        shown_length = length;
        return showable;
    }
    std::int32_t TranslateByTransWindow(const std::u16string& text, std::u16string& translated) override {
        texts.push_back(text);
        // The text is recorded before the comparison, so the first translation counts as 1 and a
        // fail_at of 0 matches none. Clearing texts restarts the count.
        if (static_cast<int>(texts.size()) == fail_at) return fail_code;
        translated = u"〔" + text + u"〕";
        return 1;
    }
    bool StopTransWindow() override {
        calls.push_back(u"Stop");
        return true;
    }
    void ReleaseTransWindow() override { calls.push_back(u"Release"); }

    bool creatable = true;
    bool showable = true;
    int fail_at = 0;  // the 1-based translation that fails
    std::int32_t fail_code = 0;
    std::int32_t shown_length = 0;
    std::vector<std::u16string> calls;
    std::vector<std::u16string> texts;
};

}  // namespace mv::officeaddins::impress::testing
