#pragma once
// The translation window as this host stands it in: no window of its own,
// each run translates with an engine of the suite. English to Japanese uses
// the engine library built beside the program (libPiloEngine.so), Japanese to
// English the stand-in engine's (libPiloJETransEngine.so); without the
// library the engine registered under the direction's ProgID serves. The
// text is translated paragraph by paragraph (paragraphs end at an empty
// line) and formed as the generate mode asks: 2 the translation alone,
// 3 each source paragraph followed by its translation.
//
// The calling thread must be in a COM apartment.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "officeaddins/mail/item_translation.h"

namespace mv::officeaddins::mail {

inline constexpr int kGenerateTranslationOnly = 2;
inline constexpr int kGenerateBilingual = 3;

// One paragraph's translation into `translated`; false when the engine failed.
using ParagraphTranslator = std::function<bool(std::string_view paragraph, std::string& translated)>;

// The window's output for `text` (lines end in LF or CR LF; the output's in
// CR LF); false as soon as one paragraph fails.
bool FormTranslation(std::string_view text, int generateMode, const ParagraphTranslator& translate,
                     std::string& output);

// The engines of both directions, made once and kept for the process.
class EngineSource {
public:
    explicit EngineSource(std::filesystem::path programFolder);
    ~EngineSource();
    EngineSource(const EngineSource&) = delete;
    EngineSource& operator=(const EngineSource&) = delete;

    // The engine of direction 0 or 1; null when none can be made.
    struct Engine;
    Engine* EngineOf(int direction);
    static bool Translate(Engine& engine, std::string_view text, std::string& translated);

private:
    std::filesystem::path m_programFolder;
    std::unique_ptr<Engine> m_engines[2];
};

class EngineWindow : public TransWindow {
public:
    explicit EngineWindow(std::shared_ptr<EngineSource> engines) : m_engines(std::move(engines)) {}

    bool CreateTransWindow(int direction) override;
    bool ShowTransWindow(std::string_view title, long length) override;
    void SetTransOutputMode(int generateMode) override { m_generateMode = generateMode; }
    long TranslateByTransWindow(std::string_view text, std::string& translated) override;
    void StopTransWindow() override {}
    void ReleaseTransWindow() override { m_engine = nullptr; }

private:
    std::shared_ptr<EngineSource> m_engines;
    EngineSource::Engine* m_engine = nullptr;
    int m_generateMode = kGenerateBilingual;
};

}  // namespace mv::officeaddins::mail
