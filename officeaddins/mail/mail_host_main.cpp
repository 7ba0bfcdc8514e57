// mvmailhost: the native-messaging host the mail program starts for the
// add-in's extension; messages on standard input, answers on standard output.

#include <iostream>
#include <memory>

#include "officeaddins/mail/mail_host.h"
#include "officeaddins/mail/unregistered_window.h"

int main() {
    std::ios::sync_with_stdio(false);
    mv::officeaddins::mail::MailHost host(
        [] { return std::make_unique<mv::officeaddins::mail::UnregisteredWindow>(); });
    return host.Serve(std::cin, std::cout);
}
