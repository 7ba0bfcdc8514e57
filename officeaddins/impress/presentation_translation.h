#pragma once
// The presentation add-in's translation runs: the selected text, shapes or
// slides cut into lines at their paragraph ends and line breaks, each line
// replaced in place by its translation, or followed by a line break and its
// translation, and the text the panel buttons get.

#include <cstdint>
#include <string>

#include "officeaddins/common/trans_window_client.h"
#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/presentation_model.h"

namespace mv::officeaddins::impress {

enum class Direction : int { EnglishToJapanese = 0, JapaneseToEnglish = 1 };

// The translation-window client operations this add-in uses: the shared
// ones and stop, no output mode.
class TransWindowClient : public TransWindowClientBase {
public:
    virtual bool StopTransWindow() = 0;
};

// Where the add-in's message boxes and error boxes go.
class AddinMessages {
public:
    virtual ~AddinMessages() = default;
    virtual void ShowMessage(const std::u16string& text) = 0;
    // The add-in's error box for a failure of the office at `place`.
    virtual void ReportAddinError(const std::u16string& place, const office::OfficeError& error) = 0;
};

inline constexpr char16_t kNoPresentation[] = u"開かれているプレゼンテーションがありません。";
inline constexpr char16_t kNothingSelected[] = u"翻訳したい文章を選択してください。";
inline constexpr char16_t kCannotTranslate[] = u"選択されたものは翻訳することができません。";
inline constexpr char16_t kWindowFailed[] =
    u"翻訳モジュールの起動に失敗しました。\r\nテンゾ英和！ルリズ翻訳が正しくインストールされていることを確認してください｡ ";
inline constexpr char16_t kLineFailed[] = u"翻訳処理中にエラーが発生しました。処理を中断します。";

// The title of the translation window for a run.
std::u16string MakeProgressString(Direction direction, bool bilingual);

class PiloTXPPTComAddin_XModule {
public:
    PiloTXPPTComAddin_XModule(office::PresentationApplication& application, TransWindowClient& window,
                              AddinMessages& messages)
        : application_(application), window_(window), messages_(messages) {}

    // One translation run over the active window's selection.
    void TranslatePresentationSelection(bool bilingual, Direction direction);
    // The text for the panel buttons.
    std::u16string GetSelectedPresentationText();

    // The steps of a run, open for tests. False stops the run.
    bool TranslateShape(office::PresentationShape& shape, bool bilingual);
    bool TranslateTextRange(office::PresentationTextRange& range, bool bilingual);
    bool TranslateLine(const std::u16string& line, std::u16string& translated);
    // The bytes (two a character) of the shape's taken texts; -1 on an error.
    std::int64_t CountShapeText(office::PresentationShape& shape);

private:
    bool Taken(office::PresentationShape& shape);

    office::PresentationApplication& application_;
    TransWindowClient& window_;
    AddinMessages& messages_;
    // The active window's view during a run: placeholders are left alone on
    // the notes page.
    office::PresentationViewType view_ = office::PresentationViewType::Normal;
};

}  // namespace mv::officeaddins::impress
