#pragma once
// The native-messaging host behind the mail program's extension: it serves
// the command table and carries out the clicks the extension forwards,
// answering with the actions the extension performs.
//
// Requests: {"id":n,"cmd":"table"}; {"id":n,"cmd":"entries","present":[…],
// "mailTab":…} (the entries to create and to remove; "mailTab" false when no
// mail tab is open); {"id":n,"cmd":"outputMode"} (the
// stored choice, stored anew with "set":…); {"id":n,"cmd":"display",
// "message":{…}} (whether the display's action serves that message); and
// {"id":n,"cmd":"report","place":…,"number":…,"description":…} (the text of
// the add-in's error report box); and
// {"id":n,"cmd":"click","key":…,"outputMode":…,"messages":[{"id":…,
// "subject":…,"raw":…,"newsOrFeed":…}],"selection":…}; raw mails travel as
// binary strings. Answers carry the same id, "ok", and for a click
// "actions":[{"kind":"message"|"beep"|"import"|"replace","text":…,"source":…,
// "copy":…}]. Unasked, the host tells the extension when the registration's
// consent changes while it runs ({"event":"connection","connected":…}): the
// add-in unloaded by its user (its entries go) or loaded again.
// The panel, settings and help rows run through the add-ins'
// shared panel and help modules; what they tell the user comes back as
// "message" actions.

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "officeaddins/common/addin_identity.h"
#include "officeaddins/mail/item_translation.h"
#include "officeaddins/mail/native_messaging.h"

namespace mv::officeaddins::mail {

class MailHost {
public:
    using WindowFactory = std::function<std::unique_ptr<TransWindow>()>;
    // Whether the add-in may make its entries (its registration allows it),
    // told whether a mail tab is open.
    using ConnectionCheck = std::function<bool(bool mailTabOpen)>;
    // `identity`: the build's title in its error box, its host name for the
    // panel buttons and its help file.
    explicit MailHost(WindowFactory windowFactory, std::uint32_t maxMessage = kMaxIncomingMessage,
                      ConnectionCheck mayConnect = [](bool) { return true; },
                      const AddinIdentity& identity = IdentityOf(AddinHost::Outlook2000))
        : m_windowFactory(std::move(windowFactory)),
          m_maxMessage(maxMessage),
          m_mayConnect(std::move(mayConnect)),
          m_identity(identity) {}
    MailHost(const MailHost&) = delete;
    MailHost& operator=(const MailHost&) = delete;

    // One request's JSON text in, the answer's JSON text out.
    std::string Handle(const std::string& request);
    // Serves messages until the input ends; 0 at a clean end.
    int Serve(std::istream& in, std::ostream& out);

    // Asks the connection check again (any thread; the registration changed):
    // when its answer differs from the one the extension last got for its
    // entries, the event goes to `out`, between answers.
    void ConsentMayHaveChanged(std::ostream& out);

private:
    // The check, with what it was asked and answered kept.
    bool MayConnect(bool mailTabOpen);

    WindowFactory m_windowFactory;
    std::uint32_t m_maxMessage;
    ConnectionCheck m_mayConnect;
    const AddinIdentity& m_identity;
    std::mutex m_stateLock;
    bool m_mailTabOpen = true;
    std::optional<bool> m_connected;  // none until the extension asked for its entries
    std::mutex m_writeLock;
};

}  // namespace mv::officeaddins::mail
