/*
 * Answers the extension's JSON requests: a request is parsed once, routed by its "cmd" to a
 * function that builds the answer object, and dumped back to text. A click either translates
 * through a window made for it or runs a panel, settings or help command, and both outcomes return
 * as a list of actions. Serve works through framed messages one after another, while
 * ConsentMayHaveChanged may write an event from another thread. m_writeLock keeps such an event
 * out of the middle of an answer, and m_stateLock guards the last connection result both sides
 * use. The two locks are not held at the same time.
 */
#include "officeaddins/mail/mail_host.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "officeaddins/common/addin_help.h"
#include "officeaddins/common/addin_messages.h"
#include "officeaddins/common/command_table.h"
#include "officeaddins/common/panel_command.h"
#include "officeaddins/mail/addin_settings.h"
#include "officeaddins/mail/mail_copy.h"
#include "officeaddins/mail/native_messaging.h"
#include "platform/win32/codepage.h"

namespace mv::officeaddins::mail {

namespace {

using nlohmann::json;

// The refusal form of an answer. `id` is null when no request could be read to take one from.
json Failure(const json& id, const std::string& error) { return {{"id", id}, {"ok", false}, {"error", error}}; }

json TableAnswer(const json& id) {
    json rows = json::array();
    for (int i = 0; i < CommandTable::TableSize(); ++i) {
        // The index runs over the whole table, hidden rows included, because IsExplorerRow judges
        // by table index and not by the position in `rows`.
        const CommandRow& row = *CommandTable::Row(i);
        if (!row.m_shown) continue;
        rows.push_back({{"key", row.m_key},
                        {"caption", row.m_caption},
                        {"type", row.m_type == kControlTypeDropdown ? "dropdown" : "button"},
                        {"beginGroup", row.m_beginGroup},
                        {"face", row.m_face},
                        {"place", CommandTable::IsExplorerRow(i) ? "list" : "display"}});
    }
    json old = json::array();
    for (int i = 0; i < CommandTable::OldTableSize(); ++i) old.push_back(CommandTable::OldControlKey(i));
    return {{"id", id},
            {"ok", true},
            {"toolbar", CommandTable::GetToolbarName()},
            {"rows", rows},
            {"oldKeys", old},
            {"outputModes", {kBilingualText, kTranslationOnlyText}},
            // What the extension tells the user when the host ends in the middle of a command.
            {"failureMessage", kTranslationFailedMessage}};
}

// These strings are part of the protocol with the extension. The switch has no default, so a
// compiler can point out a kind added later; the last return only serves a value outside the
// enumeration.
const char* KindName(MailAction::Kind kind) {
    switch (kind) {
        case MailAction::Kind::ShowMessage: return "message";
        case MailAction::Kind::Beep: return "beep";
        case MailAction::Kind::ImportAndDisplay: return "import";
        case MailAction::Kind::ReplaceDisplayed: return "replace";
    }
    return "message";
}

// The raw mail is taken out of the request, which then holds no copy of it.
SelectedMessage ToMessage(json& m) {
    // Stays empty when "raw" is missing or no string; the message is then still built, with an
    // empty mail.
    std::string raw;
    if (auto found = m.find("raw"); found != m.end() && found->is_string()) {
        // get_ref reads the string where it lies, so the encoded mail is not copied a second time
        // before it is decoded.
        raw = BinaryStringToBytes(found->get_ref<const std::string&>());
        *found = std::string();
    }
    // A missing field takes its default, but a field of another type, or an `m` that is no object,
    // makes value() throw; Answer turns that into "bad request".
    return {m.value("id", std::string()), m.value("subject", std::string()), std::move(raw), m.value("newsOrFeed", false)};
}

// While it lives, what the shared modules show the user becomes message
// actions of the click being served.
class CollectedMessages {
public:
    // The presenter keeps a reference to `actions`, so this object has to go before that array
    // does; ClickAnswer declares them in that order. The first text and the icon are dropped, only
    // the message text travels.
    explicit CollectedMessages(json& actions) {
        SetAddinMessagePresenter([&actions](std::u16string_view, std::u16string_view text, MessageIcon) {
            actions.push_back({{"kind", "message"}, {"text", ToNarrow(text, CP_UTF8)}});
        });
    }
    // Runs on an exception too, so no presenter is left pointing at an array that is gone.
    ~CollectedMessages() { SetAddinMessagePresenter(nullptr); }
    CollectedMessages(const CollectedMessages&) = delete;
    CollectedMessages& operator=(const CollectedMessages&) = delete;
};

// Can be used once per request: ToMessage empties each "raw", so a second call would give the same
// messages with empty mails. A missing or non-array "messages" gives an empty list.
std::vector<SelectedMessage> Messages(json& request) {
    std::vector<SelectedMessage> messages;
    const auto list = request.find("messages");
    if (list == request.end() || !list->is_array()) return messages;
    for (json& m : *list) messages.push_back(ToMessage(m));
    return messages;
}

// The panel, settings and help rows, as the office add-ins run them.
void RunPanelOrHelp(const AddinIdentity& identity, int row, json& request) {
    // Folds the display rows onto the numbering of the explorer rows, so one set of column checks
    // serves both: row kExplorerRows + 2 gives column 2, as row 2 does.
    const int column = row % kExplorerRows;
    // Zero means the column is no panel command; only then are the settings and help columns
    // tried.
    if (const std::int16_t number = mv::officeaddins::PanelCommandNumber(column)) {
        const std::string text = PanelText(CommandTable::IsExplorerRow(row), Messages(request),
                                           request.value("selection", std::string()));
        PanelCommand(identity).RunPanelCommand(number, ToWide(CommandTable::Row(row)->m_caption, CP_UTF8),
                                               ToWide(text, CP_UTF8));
    } else if (column == kRowPanelCommandPref) {
        PanelCommand(identity).ShowPanelPreferences();
    } else if (column == kRowAddinHelp) {
        OpenAddinHelp(identity);
    }
}

// The key decides the path: one with a direction translates, any other known key goes to
// RunPanelOrHelp. An unknown key is refused before a window is made or a mail decoded.
json ClickAnswer(const json& id, json& request, const MailHost::WindowFactory& factory,
                 const AddinIdentity& identity) {
    const std::string key = request.value("key", std::string());
    const auto row = CommandTable::RowOfKey(key);
    if (!row) return Failure(id, "unknown command");
    const auto direction = DirectionOfKey(key);
    json actions = json::array();
    if (direction) {
        // The request's mode wins over the stored one, which is read only when the request names
        // none.
        const bool bilingual = IsBilingualOutput(
            request.contains("outputMode") ? request.value("outputMode", std::string()) : LoadOutputMode());
        // Declared outside the block so that the results outlive it: the decoded mails and the
        // window are freed at its end, before the copies are encoded into the answer.
        std::vector<MailAction> done;
        {
            const std::vector<SelectedMessage> messages = Messages(request);
            // The factory must return a window, as it is dereferenced below without a test.
            std::unique_ptr<TransWindow> window = factory();
            // A list command works on all messages sent, a display command on the first one and
            // the selected text. A display command without a message yields no actions, and the
            // answer is still "ok".
            if (CommandTable::IsExplorerRow(*row)) {
                done = TranslateSelectedMessages(*direction, messages, bilingual, *window);
            } else if (!messages.empty()) {
                done = TranslateDisplayedSelection(*direction, messages.front(),
                                                   request.value("selection", std::string()), bilingual, *window);
            }
        }
        // Each copy is held once: as bytes until it is in the answer.
        for (MailAction& a : done) {
            actions.push_back({{"kind", KindName(a.m_kind)},
                               {"text", a.m_text},
                               {"source", a.m_sourceId},
                               {"copy", BytesToBinaryString(a.m_copy)}});
            // Swapping with an empty string releases the memory, whereas clear() could keep the
            // buffer for as long as `done` lives.
            std::string().swap(a.m_copy);
        }
    } else {
        // Must be in place before the command runs, or its messages would not reach `actions`.
        CollectedMessages collected(actions);
        RunPanelOrHelp(identity, *row, request);
    }
    return {{"id", id}, {"ok", true}, {"actions", actions}};
}

// Of the entries the extension reports present: the rows still to create,
// and the entries to remove (the previous version's and any not in the table).
// Without the registration's consent nothing is created and all goes.
json EntriesAnswer(const json& id, const json& request, bool mayConnect) {
    std::vector<std::string> present;
    // An entry that is no string throws here and fails the whole request.
    for (const json& e : request.value("present", json::array())) present.push_back(e.get<std::string>());
    json create = json::array();
    json remove = json::array();
    if (!mayConnect) return {{"id", id}, {"ok", true}, {"create", create}, {"remove", present}};
    // With shown rows A and B and present entries A and X, where X is no table key, `create`
    // becomes [B] and `remove` becomes [X].
    for (int i = 0; i < CommandTable::TableSize(); ++i) {
        const CommandRow& row = *CommandTable::Row(i);
        if (row.m_shown && std::find(present.begin(), present.end(), row.m_key) == present.end())
            create.push_back(row.m_key);
    }
    for (const std::string& key : present) {
        if (!CommandTable::RowOfKey(key)) remove.push_back(key);
    }
    return {{"id", id}, {"ok", true}, {"create", create}, {"remove", remove}};
}

// The stored output mode, stored anew first when the request sets one.
json OutputModeAnswer(const json& id, const json& request) {
    if (request.contains("set")) {
        const std::string chosen = request.value("set", std::string());
        // Checked before saving, so an unknown mode leaves the stored choice as it was.
        if (chosen != kBilingualText && chosen != kTranslationOnlyText) return Failure(id, "unknown output mode");
        if (!SaveOutputMode(chosen)) return Failure(id, "the output mode could not be stored");
    }
    // Read back from the store, not echoed from the request, so the extension sees what later
    // clicks without an "outputMode" will use.
    return {{"id", id}, {"ok", true}, {"outputMode", LoadOutputMode()}};
}

// A displayed message gets the display's commands when its class can be
// translated (an invitation cannot).
json DisplayAnswer(const json& id, json& request) {
    // A named object, because ToMessage takes a reference it may change. It stands in for a
    // missing "message" and gives empty texts and no news account.
    json none = json::object();
    const auto found = request.find("message");
    const SelectedMessage message = ToMessage(found != request.end() ? *found : none);
    const int kind = MessageClass(message.m_raw, message.m_newsOrFeed);
    return {{"id", id}, {"ok", true}, {"enabled", kind == kClassMail || kind == kClassPost}};
}

// The error report box's text for a failure the extension met.
json ReportAnswer(const json& id, const json& request, const AddinIdentity& identity) {
    // Missing fields become 0 and empty text, so a report with little detail still gets its box
    // text.
    const AddinError error{request.value("number", 0), ToWide(request.value("description", std::string()), CP_UTF8)};
    const std::u16string text =
        mv::officeaddins::ReportAddinErrorText(identity, error, ToWide(request.value("place", std::string()), CP_UTF8));
    return {{"id", id}, {"ok", true}, {"text", ToNarrow(text, CP_UTF8)}};
}

// `request` is let go once read: a large mail is then held only by the parsed request.
json Answer(std::string request, const MailHost::WindowFactory& factory, const MailHost::ConnectionCheck& mayConnect,
            const AddinIdentity& identity) {
    // Exceptions are switched off for the parse; bad JSON comes back as a discarded value, tested
    // below.
    json parsed = json::parse(request, nullptr, false);
    std::string().swap(request);
    if (parsed.is_discarded() || !parsed.is_object()) return Failure(nullptr, "bad request");
    // Copied before the try block so that the handler can still answer with the request's own id.
    const json id = parsed.contains("id") ? parsed["id"] : json(nullptr);
    try {
        const std::string cmd = parsed.value("cmd", std::string());
        if (cmd == "table") return TableAnswer(id);
        // The only command that runs the connection check, and so the one that sets what
        // ConsentMayHaveChanged compares with. A missing "mailTab" counts as an open tab.
        if (cmd == "entries") return EntriesAnswer(id, parsed, mayConnect(parsed.value("mailTab", true)));
        if (cmd == "outputMode") return OutputModeAnswer(id, parsed);
        if (cmd == "display") return DisplayAnswer(id, parsed);
        if (cmd == "click") return ClickAnswer(id, parsed, factory, identity);
        if (cmd == "report") return ReportAnswer(id, parsed, identity);
        return Failure(id, "unknown request");
    } catch (const json::exception&) {
        // A field of the wrong type.
        return Failure(id, "bad request");
    }
}

// Texts from the window are not trusted to be UTF-8.
std::string Dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

bool MailHost::MayConnect(bool mailTabOpen) {
    // The check runs before the lock is taken, so a slow one does not hold up a thread that needs
    // the state.
    const bool connected = m_mayConnect(mailTabOpen);
    std::lock_guard<std::mutex> guard(m_stateLock);
    m_mailTabOpen = mailTabOpen;
    m_connected = connected;
    return connected;
}

void MailHost::ConsentMayHaveChanged(std::ostream& out) {
    bool mailTabOpen = true;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        // The extension has not asked for its entries yet; its first "entries" request will run
        // the check itself, so there is nothing to correct.
        if (!m_connected) return;
        mailTabOpen = m_mailTabOpen;
    }
    const bool connected = m_mayConnect(mailTabOpen);
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        // Compared again under the lock, since an "entries" request or another notification may
        // have stored a result during the check. Two threads that see the same change thus send
        // one event.
        if (m_connected == connected) return;
        m_connected = connected;
    }
    std::lock_guard<std::mutex> guard(m_writeLock);
    WriteNativeMessage(out, Dump({{"event", "connection"}, {"connected", connected}}));
}

// The same path as in Serve but without framing: the answer is returned whole, whatever its size,
// and no write lock is taken.
std::string MailHost::Handle(const std::string& request) {
    return Dump(Answer(request, m_windowFactory, [this](bool mailTabOpen) { return MayConnect(mailTabOpen); },
                       m_identity));
}

int MailHost::Serve(std::istream& in, std::ostream& out) {
    std::string message;
    for (;;) {
        switch (ReadNativeMessage(in, message, m_maxMessage)) {
            case ReadResult::End: return 0;
            // After a cut-off message there is no telling where the next header starts, so the
            // loop cannot go on.
            case ReadResult::Broken: return 1;
            case ReadResult::TooLarge: {
                std::lock_guard<std::mutex> guard(m_writeLock);
                // The body was dropped unread, so its id is unknown and null is sent. `continue`
                // goes on with the next message, while `break` below leaves only the switch.
                WriteNativeMessage(out, Dump(Failure(nullptr, "message too large")));
                continue;
            }
            case ReadResult::Message: break;
        }
        long long id = 0;
        std::string text;
        {
            // The moved-from `message` is filled anew by the next read. The block frees the answer
            // object before its text is written.
            const json answer = Answer(std::move(message), m_windowFactory,
                                       [this](bool mailTabOpen) { return MayConnect(mailTabOpen); }, m_identity);
            // Every answer carries "id", so this lookup finds it. An id that is no integer, such
            // as "a7", labels the pieces with 0, while the joined text still holds "a7".
            id = answer["id"].is_number_integer() ? answer["id"].get<long long>() : 0;
            text = Dump(answer);
        }
        // Piece by piece, so a large answer is not held twice more; no event between the pieces.
        std::lock_guard<std::mutex> guard(m_writeLock);
        ForEachAnswerPiece(text, id, [&out](const std::string& piece) { WriteNativeMessage(out, piece); });
    }
}

}  // namespace mv::officeaddins::mail
