#pragma once
// The proxies' configuration components ("TQWebProperties.WebConfigure" and
// "TQMailProperties.MailConfigure") as this system has them: PutRunning sets
// the proxy's Running through its server object (starting the program), and
// answers 0, or 2 with the failure's text. The mail program's account is
// pointed at the mail proxy by hand, so the mail component asks for the
// reminders (IsNetscapeSelected answers 1).

#include "addinsetup/addin_operations.h"

namespace mv::addinsetup {

ProxyConfigureFactory ProxyRunningConfigureFactory();

}  // namespace mv::addinsetup
