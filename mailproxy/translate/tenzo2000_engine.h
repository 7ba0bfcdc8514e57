#pragma once
// The mail proxy's handle on the add-in line's engine: made together with the
// engine preferences of the "PiloEJTransPref.EJPreferences" component,
// translating one text of the ANSI code page (UTF-8) at a time into a
// caller's buffer.
#include "interfaces/ejprefs.h"
#include "interfaces/engine.h"
#include "platform/com/com_ptr.h"

namespace mv::mail {

class Tenzo2000Engine {
public:
    // Results of Translate.
    static constexpr int kMissingArgument = -1;
    static constexpr int kNotOpen = -2;
    static constexpr int kSourceTooLong = -3;
    static constexpr int kEngineFailed = -4;
    static constexpr int kTranslationTooLong = -5;

    Tenzo2000Engine() = default;
    Tenzo2000Engine(const Tenzo2000Engine&) = delete;
    Tenzo2000Engine& operator=(const Tenzo2000Engine&) = delete;
    virtual ~Tenzo2000Engine() { Close(); }

    // Makes the engine (once) and gives it the stored preferences. Throws the
    // failing HRESULT; nothing stays held after a failure.
    bool Open();
    void Close();
    bool IsOpen() const { return static_cast<bool>(engine_); }
    // `source` is a NUL-terminated UTF-8 text of at most `limit` bytes;
    // `output` holds at least `limit` bytes. The translation's length, or a
    // negative result (the constants above). Calls may run at once on several
    // threads; an engine whose process ended is replaced once, and the text
    // sent again.
    int Translate(const char* source, unsigned limit, char* output);
    // Whether the next texts are HTML; failures leave the engine as it was.
    void SetHTMLMode(bool html) noexcept;

private:
    void OpenOrThrow();
    // A fresh engine with the present preferences after the last one's
    // process ended; false (and closed) when none can be made.
    bool ReopenEngine();
    // Close with the engine lock held.
    void CloseHeld();

    ComPtr<ITranslationEngine3> engine_;
    ComPtr<IEJPreferences> preferences_;
};

}  // namespace mv::mail
