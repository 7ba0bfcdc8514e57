#pragma once
// What the word processor's add-in needs of the translation-window client:
// its set of operations, which never throw. The real one is the add-ins'
// client module; tests use a recording double.

#include <cstdint>
#include <string>

namespace mv::officeaddins::writer {

class WordTransWindow {
public:
    virtual ~WordTransWindow() = default;
    // 0: English to Japanese, 1: Japanese to English; true when a window is held.
    virtual bool CreateTransWindow(std::int16_t direction) = 0;
    virtual void ReleaseTransWindow() = 0;
    virtual bool ShowTransWindow(std::u16string& title, std::int32_t length) = 0;
    // An error of the window is ignored.
    virtual void SetTransOutputMode(std::int32_t mode) = 0;
    virtual bool StopTransWindow() = 0;
    // Above 0 with `translated` set; -1 ended by the user; otherwise failed
    // with `translated` untouched.
    virtual std::int32_t TranslateByTransWindow(std::u16string& text, std::u16string& translated) = 0;
};

// Where the add-in's message boxes go (titled "テンゾ英和！ルリズ翻訳", the
// information icon and an OK button).
class WordMessages {
public:
    virtual ~WordMessages() = default;
    virtual void ShowMessage(const std::u16string& text) = 0;
    // The add-in's error box for a failure that escaped a click.
    virtual void ReportAddinError(int number, const std::string& description, const std::u16string& place) = 0;
};

}  // namespace mv::officeaddins::writer
