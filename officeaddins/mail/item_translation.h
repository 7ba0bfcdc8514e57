#pragma once
// What the add-in's translation commands do with the messages the mail
// program hands over: the checks, one translation-window run per message,
// and the copies that carry the translations. The results are actions the
// extension carries out (show a message, import a copy, replace the
// displayed message), so nothing here touches the mail program itself.

#include <string>
#include <string_view>
#include <vector>

#include "officeaddins/mail/command_table.h"

namespace mv::officeaddins::mail {

// One run of the translation window component, seen from the add-in.
class TransWindow {
public:
    virtual ~TransWindow() = default;
    virtual bool CreateTransWindow(int direction) = 0;
    virtual bool ShowTransWindow(std::string_view title, long length) = 0;
    virtual void SetTransOutputMode(int generateMode) = 0;
    // Above 0: done; -1: cancelled by the user; 0 or below otherwise: failed.
    virtual long TranslateByTransWindow(std::string_view text, std::string& translated) = 0;
    virtual void StopTransWindow() = 0;
    virtual void ReleaseTransWindow() = 0;
};

struct SelectedMessage {
    std::string m_id;       // the mail program's id, handed back in the actions
    std::string m_subject;  // decoded
    std::string m_raw;      // the raw mail
    bool m_newsOrFeed = false;
};

struct MailAction {
    enum class Kind {
        ShowMessage,       // m_text in the add-in's message window
        Beep,              // a log line stands for the beep
        ImportAndDisplay,  // m_copy into m_sourceId's folder, then displayed
        ReplaceDisplayed,  // m_copy into m_sourceId's folder and displayed in its place; the original to the trash
    };
    Kind m_kind;
    std::string m_text;
    std::string m_sourceId;
    std::string m_copy;
};

inline constexpr std::string_view kSelectItemMessage = "翻訳するアイテムを選択してください。";
inline constexpr std::string_view kClassMessage = "メッセージ,投稿,予定,連絡先,仕事,メモ以外は翻訳できません。";
inline constexpr std::string_view kFormatMessage = "テキスト形式かリッチテキスト形式以外のテキストは翻訳できません。";
inline constexpr std::string_view kSelectTextMessage = "翻訳するテキストを選択してください。";
inline constexpr std::string_view kTranslationFailedMessage = "翻訳に失敗しました。";

// The length of a text as the translation window counts it (UTF-16 units).
long TextLength(std::string_view utf8);

// The selected messages of the message list, each into a copy: every check
// first (nothing is translated when one fails), then one run per message.
std::vector<MailAction> TranslateSelectedMessages(const Direction& direction,
                                                  const std::vector<SelectedMessage>& selection, bool bilingual,
                                                  TransWindow& window);

// The selected text of the displayed message: its translation is appended in
// a copy that takes the message's place.
std::vector<MailAction> TranslateDisplayedSelection(const Direction& direction, const SelectedMessage& message,
                                                    std::string_view selection, bool bilingual, TransWindow& window);

}  // namespace mv::officeaddins::mail

namespace mv::officeaddins::mail {

// The text a panel button passes on: in the message list the body of the
// one selected translatable message with a plain-text part (empty
// otherwise); in the message display the selected text.
std::string PanelText(bool inList, const std::vector<SelectedMessage>& messages, std::string_view selection);

}  // namespace mv::officeaddins::mail
