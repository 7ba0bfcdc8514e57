#pragma once

#include <csignal>

namespace mv::office {

// The office's bridge writes to the office's socket without guarding against
// its end: an office that ends under a call must fail the call, not end this
// process. A handler the program set itself is left alone.
inline void IgnoreBrokenPipes() {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace mv::office
