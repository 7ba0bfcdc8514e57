#pragma once
// The translation-window client (modTXTrans): the one reference to a
// translation window component, members called by name with arguments by
// reference, and every failure of the window turned into a result value.
// Each host's add-in carries its own set of these operations: the classes
// below the base publish exactly that set.

#include <cstdint>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace mv::officeaddins {

inline constexpr char16_t kEnglishToJapaneseWindow[] = u"PiloTQStopper.Application";
inline constexpr char16_t kJapaneseToEnglishWindow[] = u"PiloTWStopper.Application";

// Result of the text and progress operations when no window is held.
inline constexpr std::int32_t kNoTransWindow = -99;

class TXTrans {
public:
    TXTrans() = default;
    TXTrans(const TXTrans&) = delete;
    TXTrans& operator=(const TXTrans&) = delete;
    ~TXTrans() = default;

    // 0 English to Japanese, 1 Japanese to English; any other direction
    // creates nothing. True exactly when a window is held afterwards.
    bool CreateTransWindow(std::int16_t direction);
    void ReleaseTransWindow();
    bool HoldsTransWindow() const { return static_cast<bool>(window_); }

    // SetTitle then StartTranslation; false at the first failure.
    bool ShowTransWindow(std::u16string& title, std::int32_t length);
    // -99 with no window, 0 when the window failed, else its result.
    std::int32_t ExecuteTransWindow(std::u16string& text);
    // -99 with no window, else 1; a failing window leaves `translated` as it was.
    std::int32_t GetTransWindowText(std::u16string& translated);
    // Above 0: `translated` holds the result; otherwise the code, `translated` untouched.
    std::int32_t TranslateByTransWindow(std::u16string& text, std::u16string& translated);

protected:
    bool CallSetGenerateMode(std::int32_t mode);
    bool CallStopTranslation();
    // -99 with no window, else 1 whatever the window answered.
    std::int32_t CallProgress(const char16_t* member, std::int32_t* first = nullptr, std::int32_t* second = nullptr);

private:
    ComPtr<IDispatch> window_;
};

// The mail add-ins' set: the output mode with its result, and stop.
class OutlookTXTrans : public TXTrans {
public:
    bool SetTransOutputMode(std::int32_t mode) { return CallSetGenerateMode(mode); }
    bool StopTransWindow() { return CallStopTranslation(); }
};

// The word processor's set: an output mode whose failure is ignored, and stop.
class WordTXTrans : public TXTrans {
public:
    void SetTransOutputMode(std::int32_t mode) { CallSetGenerateMode(mode); }
    bool StopTransWindow() { return CallStopTranslation(); }
};

// The presentation add-ins' set: stop, no output mode.
class PowerPointTXTrans : public TXTrans {
public:
    bool StopTransWindow() { return CallStopTranslation(); }
};

// The spreadsheet add-in's set: the progress operations, no output mode, no stop.
class ExcelTXTrans : public TXTrans {
public:
    std::int32_t SetTransRange(std::int32_t lower, std::int32_t upper) {
        return CallProgress(u"SetRange", &lower, &upper);
    }
    std::int32_t SetTransStep(std::int32_t step) { return CallProgress(u"SetStep", &step); }
    std::int32_t StepTransWindow() { return CallProgress(u"StepIt"); }
    std::int32_t SetTransPos(std::int32_t position) { return CallProgress(u"SetPos", &position); }
};

}  // namespace mv::officeaddins
