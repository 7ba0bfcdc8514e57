#pragma once
// What the presentation and spreadsheet add-ins' runs need of the
// translation-window client, the part both use: texts are handed over as the
// runs hold them, results come back as the client gives them. Each add-in's
// interface adds its own operations (stop, or the progress indication).

#include <cstdint>
#include <string>

namespace mv::officeaddins {

class TransWindowClientBase {
public:
    virtual ~TransWindowClientBase() = default;
    // 0 English to Japanese, 1 Japanese to English; true when a window is held.
    virtual bool CreateTransWindow(int direction) = 0;
    virtual bool ShowTransWindow(const std::u16string& title, std::int32_t length) = 0;
    // > 0 success with `translated` set, -1 ended by the user, anything else a failure.
    virtual std::int32_t TranslateByTransWindow(const std::u16string& text, std::u16string& translated) = 0;
    virtual void ReleaseTransWindow() = 0;
};

}  // namespace mv::officeaddins
