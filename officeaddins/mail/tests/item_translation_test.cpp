/*
 * Drives the translation of selected mails and of a displayed selection against a window that
 * records its calls instead of translating. The functions check the selection first, then run the
 * window once per mail, and return a list of actions for the caller to carry out: import a copy,
 * replace the displayed mail, show a message or beep. The tests compare the exact order of window
 * calls as well as the actions, because a window that was created must be released on every path.
 * The last test covers the text that the panel buttons hand on.
 */
#include "officeaddins/mail/item_translation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "officeaddins/mail/mail_copy.h"

namespace mv::officeaddins::mail {
namespace {

// Records every call; answers as told.
class RecordingWindow : public TransWindow {
public:
    bool CreateTransWindow(int direction) override {
        calls.push_back("Create " + std::to_string(direction));
        return createResult;
    }
    bool ShowTransWindow(std::string_view title, long length) override {
        calls.push_back("Show " + std::string(title) + " " + std::to_string(length));
        return showResult;
    }
    void SetTransOutputMode(int mode) override { calls.push_back("Mode " + std::to_string(mode)); }
    long TranslateByTransWindow(std::string_view text, std::string& translated) override {
        calls.push_back("Translate " + std::string(text));
        // The results are used up from the front, one per call; when none are left, the answer is
        // 1, a success.
        const long result = results.empty() ? 1 : results.front();
        if (!results.empty()) results.erase(results.begin());
        // The text is filled in even when the result reports a failure, so the code under test has
        // to go by the result and not by whether text arrived.
        translated = "訳:" + std::string(text);
        return result;
    }
    void StopTransWindow() override { calls.push_back("Stop"); }
    void ReleaseTransWindow() override { calls.push_back("Release"); }

    bool createResult = true;
    bool showResult = true;
    std::vector<long> results;
    std::vector<std::string> calls;
};

// The code goes to CreateTransWindow, the caption becomes the window title and the start of
// failure messages, and the marker goes before a copy's subject.
const Direction kEnglishToJapanese{0, "英和翻訳", "[J]"};

SelectedMessage Mail(const std::string& id, const std::string& subject, const std::string& body,
                     const std::string& type = "text/plain") {
    // The body gets one closing line end, which is not part of the mail's text: an empty body
    // argument therefore gives an empty text.
    return {id, subject, "Subject: " + subject + "\r\nContent-Type: " + type + "\r\n\r\n" + body + "\r\n", false};
}

SelectedMessage Invitation() {
    // Carries a readable text part beside the calendar part, so a refusal must come from the
    // message class and not from missing text.
    return {"inv", "Meet",
            "Subject: Meet\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
            "come\r\n--b\r\nContent-Type: text/calendar; method=REQUEST\r\n\r\nBEGIN:VCALENDAR\r\n--b--\r\n",
            false};
}

TEST(TranslateSelectedMessages, EachMailIsOneRunAndBecomesAMarkedCopy) {
    RecordingWindow window;
    const auto actions = TranslateSelectedMessages(
        kEnglishToJapanese, {Mail("1", "Hello", "good morning"), Mail("2", "Bye", "see you")}, true, window);
    // The length shown is subject plus body: "Hello" and "good morning" give 5 + 12 = 17, "Bye"
    // and "see you" give 3 + 7 = 10. The window is released and created anew between the mails.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"Create 0", "Show 英和翻訳 17", "Mode 3",
                                                      "Translate good morning", "Stop", "Release", "Create 0",
                                                      "Show 英和翻訳 10", "Mode 3", "Translate see you", "Stop",
                                                      "Release"}));
    ASSERT_EQ(actions.size(), 2u);
    const char* subjects[] = {"Subject: [J]Hello\r\n", "Subject: [J]Bye\r\n"};
    const char* bodies[] = {"訳:good morning", "訳:see you"};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(actions[i].m_kind, MailAction::Kind::ImportAndDisplay);
        // The source id ties an action to its mail; here the actions follow the order of the
        // selection.
        EXPECT_EQ(actions[i].m_sourceId, std::to_string(i + 1));
        EXPECT_TRUE(actions[i].m_copy.starts_with(subjects[i])) << actions[i].m_copy;
        std::string body;
        ASSERT_TRUE(PlainTextBody(actions[i].m_copy, body));
        EXPECT_EQ(body, bodies[i]);
    }
    RecordingWindow only;
    TranslateSelectedMessages(kEnglishToJapanese, {Mail("1", "日本", "x")}, false, only);
    // Counts characters, not bytes: two for the Japanese subject and one for the body make 3. The
    // flag false turns mode 3 into mode 2.
    EXPECT_EQ(only.calls[1], "Show 英和翻訳 3");
    EXPECT_EQ(only.calls[2], "Mode 2");
}

TEST(TranslateSelectedMessages, ChecksComeFirstAndStopTheWholeCommand) {
    struct Case {
        const char* name;
        std::vector<SelectedMessage> selection;
        std::string message;
    };
    // The offending mail comes after a valid one. No copy may come out for the valid mail, so the
    // whole selection has to be checked before the first window is created.
    const Case cases[] = {
        {"nothing selected", {}, std::string(kSelectItemMessage)},
        {"an invitation", {Mail("1", "a", "x"), Invitation(), Mail("3", "c", "y")}, std::string(kClassMessage)},
        {"HTML only", {Mail("1", "a", "x"), Mail("2", "b", "<p>y</p>", "text/html")}, std::string(kFormatMessage)},
    };
    for (const Case& c : cases) {
        RecordingWindow window;
        const auto actions = TranslateSelectedMessages(kEnglishToJapanese, c.selection, true, window);
        ASSERT_EQ(actions.size(), 1u) << c.name;
        EXPECT_EQ(actions[0].m_kind, MailAction::Kind::ShowMessage) << c.name;
        EXPECT_EQ(actions[0].m_text, c.message) << c.name;
        EXPECT_TRUE(window.calls.empty()) << c.name;
    }
}

TEST(TranslateSelectedMessages, AnEmptyBodyBeepsAndTheOthersAreTranslated) {
    RecordingWindow window;
    const auto actions = TranslateSelectedMessages(
        kEnglishToJapanese, {Mail("1", "a", "x"), Mail("2", "b", ""), Mail("3", "c", "y")}, true, window);
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].m_kind, MailAction::Kind::ImportAndDisplay);
    // The beep keeps its place between the two copies and carries the id of the empty mail, and
    // the command goes on after it.
    EXPECT_EQ(actions[1].m_kind, MailAction::Kind::Beep);
    EXPECT_EQ(actions[1].m_sourceId, "2");
    EXPECT_EQ(actions[2].m_kind, MailAction::Kind::ImportAndDisplay);
}

TEST(TranslateSelectedMessages, WindowFailuresAreToldAndTheNextMailIsStillTranslated) {
    struct Case {
        const char* name;
        bool create;
        bool show;
        long result;
        std::vector<std::string> messages;  // before the second mail's copy
        std::vector<std::string> firstRunCalls;
    };
    // How far a run got decides its cleanup. A failed Create needs no Release, a failed Show needs
    // Release but no Stop, and after a translation both follow whatever its result. Cancelling
    // (-1) gives no message, since the user did it; 0 gives one.
    const Case cases[] = {
        {"not registered", false, true, 1, {"英和翻訳の起動に失敗しました。", "英和翻訳の起動に失敗しました。"},
         {"Create 0"}},
        {"title refused", true, false, 1, {"英和翻訳の表示に失敗しました。", "英和翻訳の表示に失敗しました。"},
         {"Create 0", "Show 英和翻訳 2", "Release"}},
        {"failed", true, true, 0, {"翻訳に失敗しました。"},
         {"Create 0", "Show 英和翻訳 2", "Mode 3", "Translate x", "Stop", "Release"}},
        {"cancelled", true, true, -1, {}, {"Create 0", "Show 英和翻訳 2", "Mode 3", "Translate x", "Stop", "Release"}},
    };
    for (const Case& c : cases) {
        RecordingWindow window;
        window.createResult = c.create;
        window.showResult = c.show;
        // The first mail gets the case's result and the second succeeds. The create and show
        // answers hold for both mails, which is why those two cases expect their message twice.
        window.results = {c.result, 1};
        const auto actions =
            TranslateSelectedMessages(kEnglishToJapanese, {Mail("1", "a", "x"), Mail("2", "b", "y")}, true, window);
        std::vector<std::string> messages;
        int copies = 0;
        for (const MailAction& a : actions) {
            if (a.m_kind == MailAction::Kind::ShowMessage) messages.push_back(a.m_text);
            if (a.m_kind == MailAction::Kind::ImportAndDisplay) {
                ++copies;
                // The first mail fails or is cancelled in each case, so a copy may only come from
                // the second.
                EXPECT_EQ(a.m_sourceId, "2") << c.name;
            }
        }
        EXPECT_EQ(messages, c.messages) << c.name;
        EXPECT_EQ(copies, c.create && c.show ? 1 : 0) << c.name;
        // Compares just the start of the record, the first mail's run; the calls for the second
        // mail come after it.
        EXPECT_EQ(std::vector<std::string>(window.calls.begin(),
                                           window.calls.begin() + static_cast<long>(c.firstRunCalls.size())),
                  c.firstRunCalls)
            << c.name;
    }
}

TEST(TranslateDisplayedSelection, TheSelectionsTranslationIsAppendedInACopyThatTakesThePlace) {
    RecordingWindow window;
    const auto actions = TranslateDisplayedSelection(kEnglishToJapanese, Mail("7", "Hi", "good morning, Ann"),
                                                     "good morning", true, window);
    // Here the length is 12, the selection alone: unlike the list command, this one does not count
    // the subject "Hi".
    EXPECT_EQ(window.calls, (std::vector<std::string>{"Create 0", "Show 英和翻訳 12", "Mode 3",
                                                      "Translate good morning", "Stop", "Release"}));
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].m_kind, MailAction::Kind::ReplaceDisplayed);
    EXPECT_EQ(actions[0].m_sourceId, "7");
    std::string body;
    ASSERT_TRUE(PlainTextBody(actions[0].m_copy, body));
    // The whole body stays, including ", Ann" outside the selection; the translation goes after
    // the body and a dashed line, not beside the selected words.
    EXPECT_EQ(body, "good morning, Ann\r\n------------\r\n訳:good morning");
}

TEST(TranslateDisplayedSelection, NoSelectionOrNoTextPartCreatesNoWindow) {
    struct Case {
        SelectedMessage message;
        std::string selection;
        std::string text;
    };
    // The invitation has both a selection and a text part, yet it is still refused for its class.
    const Case cases[] = {
        {Mail("1", "a", "x"), "", std::string(kSelectTextMessage)},
        {Mail("1", "a", "<p>x</p>", "text/html"), "x", std::string(kFormatMessage)},
        {Invitation(), "come", std::string(kClassMessage)},
    };
    for (const Case& c : cases) {
        RecordingWindow window;
        const auto actions = TranslateDisplayedSelection(kEnglishToJapanese, c.message, c.selection, true, window);
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0].m_text, c.text);
        EXPECT_TRUE(window.calls.empty());
    }
}

TEST(TextLength, CountsAsTheWindowDoes) {
    EXPECT_EQ(TextLength(""), 0);
    EXPECT_EQ(TextLength("abc"), 3);
    // Three characters, although they take nine bytes in UTF-8.
    EXPECT_EQ(TextLength("日本語"), 3);
    // The count is in UTF-16 units: the emoji lies outside the basic plane and takes two, so with
    // the letter the length is 3.
    EXPECT_EQ(TextLength("\U0001F600a"), 3);
}

}  // namespace
}  // namespace mv::officeaddins::mail

namespace mv::officeaddins::mail {
namespace {

TEST(Panel, ButtonsHandOnTheTextOfTheirPlace) {
    // With true the text is the body of the one selected mail; with false it is the selection
    // passed in, and the mail's body is ignored.
    EXPECT_EQ(PanelText(true, {Mail("1", "s", "good morning")}, ""), "good morning");
    // Two mails give no text at all, neither the first body nor both joined. An HTML mail and an
    // invitation also give an empty text, not an error message.
    EXPECT_EQ(PanelText(true, {Mail("1", "s", "a"), Mail("2", "t", "b")}, ""), "");
    EXPECT_EQ(PanelText(true, {Mail("1", "s", "<p>a</p>", "text/html")}, ""), "");
    EXPECT_EQ(PanelText(true, {Invitation()}, ""), "");
    EXPECT_EQ(PanelText(false, {Mail("1", "s", "whole body")}, "picked"), "picked");
}

}  // namespace
}  // namespace mv::officeaddins::mail
