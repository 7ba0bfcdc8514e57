// mvmailhost: the native-messaging host the mail program starts for the
// add-in's extension; messages on standard input, answers on standard output.
// Translations run through the engines built beside this program. Built
// once per add-in build (MV_MAIL_ADDIN_BUILD), each with its identity.

#include <filesystem>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "clientbase/appbase/registry_key_watcher.h"
#include "officeaddins/mail/addin_registration.h"
#include "officeaddins/mail/engine_window.h"
#include "officeaddins/mail/mail_host.h"
#include "platform/com/apartment.h"

namespace {

#if MV_MAIL_ADDIN_BUILD == 2002
const mv::officeaddins::mail::MailAddinIdentity& kIdentity = mv::officeaddins::mail::kMailAddin2002;
#else
const mv::officeaddins::mail::MailAddinIdentity& kIdentity = mv::officeaddins::mail::kMailAddin2000;
#endif

// The add-in's user may unload it (or load it again) while the mail program
// runs: the host key's changes reach the extension as they happen.
class ConsentWatch final : public mv::client::RegistryKeyWatcher::Notifier {
public:
    explicit ConsentWatch(mv::officeaddins::mail::MailHost& host) : m_host(host) {}
    void KeyChanged() override { m_host.ConsentMayHaveChanged(std::cout); }

private:
    mv::officeaddins::mail::MailHost& m_host;
};

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    auto engines = std::make_shared<mv::officeaddins::mail::EngineSource>(folder);
    mv::officeaddins::mail::MailHost host(
        [engines] { return std::make_unique<mv::officeaddins::mail::EngineWindow>(engines); },
        mv::officeaddins::mail::kMaxIncomingMessage, [](bool mailTabOpen) { return mv::officeaddins::mail::MailAddinMayConnect(kIdentity, mailTabOpen); },
        kIdentity.Shared());
    ConsentWatch consentWatch(host);
    mv::client::RegistryKeyWatcher watcher;
    if (kIdentity.m_checksHostKey) {
        try {
            watcher = mv::client::RegistryKeyWatcher::Start(consentWatch, HKEY_CURRENT_USER,
                                                            std::string(mv::officeaddins::mail::kMailAddinsKey), true,
                                                            REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET);
        } catch (...) {
            // No add-in keys at all: nothing to follow.
        }
    }
    const int status = host.Serve(std::cin, std::cout);
    std::cout.flush();
    // The engines' threads and libraries stay until the process ends.
    std::_Exit(status);
}
