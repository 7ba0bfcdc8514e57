#pragma once
// The proxies' configuration applets ("PiloTQWebConfigure.Application" and
// "PiloTQMailConfigure.Application"): one small program that shows and edits
// a proxy's port and holds the applet's mutex ("PiloTQWebConfigure" or
// "PiloTQPop3Configure") while it is open, so the add-in manager leaves the
// proxy's switch alone meanwhile.

#include <string>

class QDialog;
class QSpinBox;

namespace mv::addinsetup {

enum class AppletKind { kWeb, kMail };

// The port the applet shows: the mail proxy's stored port (110 when none),
// the web proxy's first port (8080 unless its environment says otherwise),
// which only the mail applet edits.
int StoredProxyPort(AppletKind kind);
void StoreProxyPort(AppletKind kind, int port);

// Registers (unregisters) both ProgIDs with this program as their local
// server ("<program> -web", "<program> -mail"); 0 on success.
int RegisterConfigureApplets(const std::string& program, bool unregister);

// Sets the mail proxy's Running through its server object (starting the
// program); 0, or 2 with the failure's text.
int SetMailProxyRunning(bool on, std::string& message);

// The program: "-mail-running 0|1" sets the mail proxy's Running (exit code
// and text as SetMailProxyRunning); "-web" or "-mail" opens the applet (a second one of the same
// kind ends at once with 1), "/RegServer" and "/UnregServer" register.
int RunConfigureApplet(int argc, char** argv);

}  // namespace mv::addinsetup
