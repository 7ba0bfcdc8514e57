#pragma once
// The agent of one POP3 session: a relay to the real server or the server of
// translated mails. The connection thread hands it the session's commands.
#include <string>

#include "mailproxy/server/zthin_thread.h"

namespace mv::mail {

class Pop3ConnectionThread;

// A reply that cannot be read or sent ends the session.
struct SessionEnded {};

class Pop3Agent : public ZThinThread {
public:
    // True when the command was taken.
    virtual bool SendCommand(const std::string& line) = 0;
    // The next reply line; the first call of a session gives the greeting.
    virtual bool ReadReply(std::string& line) = 0;
    // The transaction state: true when the command was served whole, its
    // replies sent through `connection`; false for an unknown command.
    virtual bool HandleCommand(const std::string& line, Pop3ConnectionThread& connection) = 0;
    // The "-ERR" line for the mail program when no reply could be read.
    virtual std::string FailureReply() const { return "-ERR the mail server is not available"; }
    // The session is over; `quit` when it ended with QUIT.
    virtual void EndSession(bool quit) { static_cast<void>(quit); }
};

// The command word (before the first blank) and the argument (after it).
std::string CommandWord(const std::string& line);
std::string CommandArgument(const std::string& line);
// Whether a line of a CAPA answer names something the proxy passes on.
bool CapabilityCarried(const std::string& capability);

}  // namespace mv::mail
