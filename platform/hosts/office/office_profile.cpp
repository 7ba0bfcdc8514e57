#include "platform/hosts/office/office_profile.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <com/sun/star/deployment/ExtensionManager.hpp>
#include <com/sun/star/deployment/XExtensionManager.hpp>
#include <com/sun/star/deployment/XPackage.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionApprove.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <com/sun/star/ucb/XCommandEnvironment.hpp>
#include <cppuhelper/implbase2.hxx>
#include <rtl/ref.hxx>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/hosts/office/broken_pipes.h"
#include "platform/hosts/office/file_url.h"
#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/uno_client.h"
#include "platform/hosts/office/uno_errors.h"

namespace mv::office {

namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;

// A fresh profile's first start, under a busy machine.
constexpr auto kOfficeStartLimit = std::chrono::seconds(180);
const rtl::OUString kUserLayer = rtl::OUString::createFromAscii("user");

// A read that fails ends the text instead of throwing: a process that exits
// while /proc is scanned leaves a cmdline that cannot be read.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    return text.str();
}

std::string CommandLineOf(const std::filesystem::path& process) {
    std::string text = ReadText(process / "cmdline");
    for (char& c : text)
        if (c == '\0') c = ' ';
    return text;
}

std::string Utf8(const rtl::OUString& text) { return rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8).getStr(); }

// Answers the extension manager's questions as an unattended install
// should: a licence is accepted and an older copy replaced; anything that
// offers no approval is aborted, and its text kept for the error.
class UnattendedEnvironment
    : public cppu::WeakImplHelper2<css::ucb::XCommandEnvironment, css::task::XInteractionHandler> {
public:
    Reference<css::task::XInteractionHandler> SAL_CALL getInteractionHandler() override { return this; }
    Reference<css::ucb::XProgressHandler> SAL_CALL getProgressHandler() override { return {}; }
    void SAL_CALL handle(const Reference<css::task::XInteractionRequest>& request) override {
        Reference<css::task::XInteractionContinuation> abort;
        for (const Reference<css::task::XInteractionContinuation>& choice : request->getContinuations()) {
            if (Reference<css::task::XInteractionApprove>(choice, UNO_QUERY).is()) {
                choice->select();
                return;
            }
            if (Reference<css::task::XInteractionAbort>(choice, UNO_QUERY).is()) abort = choice;
        }
        css::uno::Exception reason;
        if (request->getRequest() >>= reason) refused = Utf8(reason.Message);
        if (abort.is()) abort->select();
    }

    std::string refused;
};

// A headless office of our own on the profile, for its extension manager:
// the user layer it works on is the one every later start of the office
// on that profile reads, and it serves root too (unopkg refuses root the
// user layer).
class ProfileOffice {
public:
    explicit ProfileOffice(const std::filesystem::path& profile) : office_(profile) {
        if (OfficeRunsOnProfile(profile))
            throw OfficeError(OfficeErrorKind::IO, "the office is running on " + profile.string() + "; close it first");
        IgnoreBrokenPipes();
        office_.Start();
        environment_ = new UnattendedEnvironment;
    }
    ~ProfileOffice() {
        Detach();
        office_.Stop();
    }
    ProfileOffice(const ProfileOffice&) = delete;
    ProfileOffice& operator=(const ProfileOffice&) = delete;

    // Runs `step` against the office's extension manager. A fresh profile's
    // first start ends once after it took connections, and the office may
    // crash: a step the office's end broke runs again on its next start.
    template <typename Step>
    auto Run(Step step) -> decltype(step()) {
        const auto deadline = std::chrono::steady_clock::now() + kOfficeStartLimit;
        for (;;) {
            try {
                if (!manager_.is()) Attach(deadline);
                return step();
            } catch (const OfficeError& e) {
                const bool ended = e.kind() == OfficeErrorKind::NoConnect || e.kind() == OfficeErrorKind::Disposed;
                if (!ended || std::chrono::steady_clock::now() >= deadline) throw;
                Detach();
            }
        }
    }

    // The user layer's extensions.
    std::vector<Reference<css::deployment::XPackage>> Deployed() {
        return Guarded([&] {
            const css::uno::Sequence<Reference<css::deployment::XPackage>> packages =
                manager_->getDeployedExtensions(kUserLayer, {}, Environment());
            return std::vector<Reference<css::deployment::XPackage>>(packages.begin(), packages.end());
        });
    }
    Reference<css::deployment::XPackage> Find(const std::string& identifier) {
        for (const Reference<css::deployment::XPackage>& package : Deployed()) {
            if (package.is() && IdentifierOf(package) == identifier) return package;
        }
        return {};
    }
    static std::string IdentifierOf(const Reference<css::deployment::XPackage>& package) {
        return Guarded([&] { return Utf8(package->getIdentifier().Value); });
    }

    void Add(const std::filesystem::path& oxt) {
        const rtl::OUString url = ToUrl(FileUrl(std::filesystem::absolute(oxt)));
        Reference<css::deployment::XPackage> added;
        try {
            added = manager_->addExtension(url, {}, kUserLayer, {}, Environment());
        } catch (const css::lang::DisposedException&) {
            RethrowAsOfficeError();  // the office ended under the call
        } catch (const css::uno::Exception& e) {
            throw OfficeError(OfficeErrorKind::IO, "the office did not add " + oxt.string() + ": " + Reason(e));
        }
        // Only what the office lists as deployed counts as added.
        if (!added.is() || !Find(IdentifierOf(added)).is())
            throw OfficeError(OfficeErrorKind::IO, "the office did not add " + oxt.string() + ": " + Reason());
    }
    void Remove(const std::string& identifier) {
        Reference<css::deployment::XPackage> package = Find(identifier);
        if (!package.is()) throw OfficeError(OfficeErrorKind::IO, "no extension " + identifier + " in the profile");
        try {
            manager_->removeExtension(ToUrl(identifier), package->getName(), kUserLayer, {}, Environment());
        } catch (const css::lang::DisposedException&) {
            RethrowAsOfficeError();  // the office ended under the call
        } catch (const css::uno::Exception& e) {
            throw OfficeError(OfficeErrorKind::IO, "the office did not remove " + identifier + ": " + Reason(e));
        }
        if (Find(identifier).is())
            throw OfficeError(OfficeErrorKind::IO, "the office did not remove " + identifier + ": " + Reason());
    }

private:
    void Attach(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        link_ = office_.Connect(std::max(left, std::chrono::milliseconds(0)));
        context_ = ConnectUnoContext(office_.port());
        Guarded([&] { manager_ = css::deployment::ExtensionManager::get(context_); });
    }
    void Detach() {
        manager_.clear();
        context_.clear();
        link_.reset();
    }
    Reference<css::ucb::XCommandEnvironment> Environment() const { return environment_.get(); }
    static rtl::OUString ToUrl(const std::string& text) {
        return rtl::OUString(text.c_str(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
    }
    std::string Reason(const css::uno::Exception& e) const {
        const std::string message = Utf8(e.Message);
        if (environment_->refused.empty()) return message;
        return message.empty() ? environment_->refused : environment_->refused + " (" + message + ")";
    }
    std::string Reason() const {
        return environment_->refused.empty() ? "it is not listed as deployed" : environment_->refused;
    }

    OfficeSupervisor office_;
    std::unique_ptr<OfficeConnection> link_;
    Reference<css::uno::XComponentContext> context_;
    Reference<css::deployment::XExtensionManager> manager_;
    rtl::Reference<UnattendedEnvironment> environment_;
};

}  // namespace

std::filesystem::path DefaultOfficeProfile() {
    if (const char* profile = std::getenv("MV_OFFICE_PROFILE"); profile && *profile) return profile;
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        config = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        config = std::filesystem::path(home) / ".config";
    }
    return config / "libreoffice" / "4";
}

bool OfficeRunsOnProfile(const std::filesystem::path& profile) {
    const std::string option = "-env:UserInstallation=" + FileUrl(profile);
    const bool isDefault = std::filesystem::absolute(profile) == std::filesystem::absolute(DefaultOfficeProfile());
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // Another user's office never holds this user's profile.
        struct stat owner {};
        if (::stat(entry.path().c_str(), &owner) != 0 || owner.st_uid != ::geteuid()) continue;
        const std::string command = CommandLineOf(entry.path());
        if (command.find("soffice.bin") == std::string::npos) continue;
        // A version query (host discovery asks every office for its version) opens no profile.
        if (command.find(" --version") != std::string::npos) continue;
        if (command.find(option + " ") != std::string::npos || command.ends_with(option + " ")) return true;
        // An office without a profile of its own uses the default one.
        if (isDefault && command.find("-env:UserInstallation=") == std::string::npos) return true;
    }
    return false;
}

void AddExtensionToProfile(const std::filesystem::path& profile, const std::filesystem::path& oxt) {
    ProfileOffice office(profile);
    office.Run([&] { office.Add(oxt); });
}

void RemoveExtensionFromProfile(const std::filesystem::path& profile, const std::string& identifier) {
    ProfileOffice office(profile);
    // A removal the office's end interrupted may have finished before it.
    bool tried = false;
    office.Run([&] {
        if (tried && !office.Find(identifier).is()) return;
        tried = true;
        office.Remove(identifier);
    });
}

bool ExtensionInProfile(const std::filesystem::path& profile, const std::string& identifier) {
    ProfileOffice office(profile);
    return office.Run([&] { return office.Find(identifier).is(); });
}

}  // namespace mv::office
