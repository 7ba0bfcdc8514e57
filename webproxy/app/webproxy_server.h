#pragma once
// The proxy program: COM in the multithreaded apartment, the command line
// ("RegServer", "UnregServer", "Startup" after "-" or "/", any case), the
// class object, the named mutex "PiloTQWebProxyServer" and the main loop.

#include <string>

#include "webproxy/app/web_proxy_module.h"

namespace mv::webproxy {

enum class ProxySwitch { kNone, kRegServer, kUnregServer, kStartup };

// The first of the three switches on the command line; any other token
// after "-" or "/" is skipped, and "Startup" ends the scan.
ProxySwitch ScanProxyCommandLine(const std::string& commandLine);

// 0 on success; a failed registration or removal is 1.
int RegisterWebProxy(const std::string& programPath);
int UnregisterWebProxy(const std::string& programPath);

// Runs the program on the calling (main) thread with the given loop; the
// process's exit code.
int RunWebProxyServer(const std::string& commandLine, MainLoop& loop);

}  // namespace mv::webproxy
