#pragma once
// The mail proxy program: COM in the multithreaded apartment, the command
// line ("RegServer", "UnregServer", "Startup" after "-" or "/", any case),
// the class object, the named mutex "PiloMailProxy" and the main loop.

#include <string>

#include "mailproxy/app/mail_proxy_module.h"

namespace mv::mail {

enum class MailProxySwitch { kNone, kRegServer, kUnregServer, kStartup };

// The switch that makes up the whole rest of the command line after a "-"
// or "/" (trailing blanks aside); anything else is no switch.
MailProxySwitch ScanMailProxyCommandLine(const std::string& commandLine);

// The registration result as the process's exit code (0 on success).
int RegisterMailProxy(const std::string& programPath);
// Removes the AppID and class entries; the type library stays registered.
int UnregisterMailProxy(const std::string& programPath);

// Runs the program on the calling (main) thread with the given loop; the
// process's exit code.
int RunMailProxyServer(const std::string& commandLine, MainLoop& loop);

}  // namespace mv::mail
