/*
 * Turns selected messages or selected text into a list of actions, running the translation window
 * once for each text that passed the checks. Both translating functions check with IsTranslatable
 * and PlainTextBody, go through RunWindow, and then have the mail copy built from the raw message.
 * RunWindow adds its own failure messages to the caller's list, so the callers only need to know
 * whether a translation came back.
 */
#include "officeaddins/mail/item_translation.h"

#include "officeaddins/mail/mail_copy.h"

namespace mv::officeaddins::mail {

namespace {

using Kind = MailAction::Kind;

MailAction Message(std::string_view text) { return {Kind::ShowMessage, std::string(text), {}, {}}; }

void CloseTransWindow(TransWindow& window) {
    window.StopTransWindow();
    window.ReleaseTransWindow();
}

// One run of the window over `text`; false (with the user told, where the
// run says so) when no translation came back.
bool RunWindow(const Direction& direction, std::string_view text, long length, bool bilingual, TransWindow& window,
               std::string& translated, std::vector<MailAction>& actions) {
    // The window is driven in a fixed order: create, show, set the mode, translate, stop, release.
    // A failed creation leaves nothing to release, while a failed display needs the release but no
    // stop.
    if (!window.CreateTransWindow(direction.m_code)) {
        actions.push_back(Message(std::string(direction.m_caption) + "の起動に失敗しました。"));
        return false;
    }
    if (!window.ShowTransWindow(direction.m_caption, length)) {
        actions.push_back(Message(std::string(direction.m_caption) + "の表示に失敗しました。"));
        window.ReleaseTransWindow();
        return false;
    }
    window.SetTransOutputMode(GenerateMode(bilingual));
    const long result = window.TranslateByTransWindow(text, translated);
    // Closed before the result is looked at, so success, failure and cancelling all release the
    // window.
    CloseTransWindow(window);
    if (result > 0) return true;
    // A result of 0 or -2 is reported; -1 stays silent because the user cancelled.
    if (result != -1) actions.push_back(Message(kTranslationFailedMessage));
    return false;
}

// Mails with a calendar part get another class from MessageClass and so are turned down.
bool IsTranslatable(const SelectedMessage& message) {
    const int kind = MessageClass(message.m_raw, message.m_newsOrFeed);
    return kind == kClassMail || kind == kClassPost;
}

}  // namespace

// A three-byte kana counts 1 and a four-byte emoji 2, so "a" followed by one of each gives 4.
long TextLength(std::string_view utf8) {
    long units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) ++units;  // a lead byte starts a character
        if ((c & 0xF8) == 0xF0) ++units;  // beyond the BMP: a surrogate pair
    }
    return units;
}

std::vector<MailAction> TranslateSelectedMessages(const Direction& direction,
                                                  const std::vector<SelectedMessage>& selection, bool bilingual,
                                                  TransWindow& window) {
    std::vector<MailAction> actions;
    if (selection.empty()) return {Message(kSelectItemMessage)};
    // Bodies are decoded during the checks and kept by index, so the second loop need not parse
    // the mails again for them.
    std::vector<std::string> bodies(selection.size());
    for (std::size_t i = 0; i < selection.size(); ++i) {
        if (!IsTranslatable(selection[i])) return {Message(kClassMessage)};
        if (!PlainTextBody(selection[i].m_raw, bodies[i])) return {Message(kFormatMessage)};
    }
    for (std::size_t i = 0; i < selection.size(); ++i) {
        const SelectedMessage& message = selection[i];
        if (bodies[i].empty()) {
            actions.push_back({Kind::Beep, "empty body", message.m_id, {}});
            continue;
        }
        std::string translated;
        // The subject counts towards the length although only the body is translated: 10 and 200
        // units give 210.
        const long length = TextLength(message.m_subject) + TextLength(bodies[i]);
        const bool done = RunWindow(direction, bodies[i], length, bilingual, window, translated, actions);
        // The body is not needed again: a large one is not held while its copy is built.
        std::string().swap(bodies[i]);
        // A failed or cancelled run skips only this message; the following ones still get their
        // run.
        if (!done) continue;
        MailAction copy{Kind::ImportAndDisplay, {}, message.m_id, {}};
        if (!BuildTranslatedCopy(message.m_raw, direction.m_marker, translated, copy.m_copy)) continue;
        actions.push_back(std::move(copy));
    }
    return actions;
}

std::vector<MailAction> TranslateDisplayedSelection(const Direction& direction, const SelectedMessage& message,
                                                    std::string_view selection, bool bilingual, TransWindow& window) {
    if (selection.empty()) return {Message(kSelectTextMessage)};
    std::string body;
    if (!IsTranslatable(message)) return {Message(kClassMessage)};
    // The decoded body serves only as a check here; the text translated is the selection.
    if (!PlainTextBody(message.m_raw, body)) return {Message(kFormatMessage)};
    std::vector<MailAction> actions;
    std::string translated;
    if (!RunWindow(direction, selection, TextLength(selection), bilingual, window, translated, actions))
        return actions;
    MailAction copy{Kind::ReplaceDisplayed, {}, message.m_id, {}};
    if (BuildAppendedCopy(message.m_raw, translated, copy.m_copy)) actions.push_back(std::move(copy));
    return actions;
}

}  // namespace mv::officeaddins::mail

namespace mv::officeaddins::mail {

std::string PanelText(bool inList, const std::vector<SelectedMessage>& messages, std::string_view selection) {
    if (!inList) return std::string(selection);
    std::string body;
    // The size test comes first, since front() on an empty list is undefined.
    if (messages.size() != 1 || !IsTranslatable(messages.front()) || !PlainTextBody(messages.front().m_raw, body))
        return {};
    return body;
}

}  // namespace mv::officeaddins::mail
