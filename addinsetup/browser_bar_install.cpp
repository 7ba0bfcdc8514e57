// The browser bar in the user's Chromium: its host program registers it
// (the suite's entries, then the host manifest and the external-extension
// entry under the user's Chromium folder) and takes it out again. Chromium
// reads both at its next start, so a running Chromium is asked to close.

#include <cerrno>

#include "addinsetup/addin_setup_doc.h"
#include "browserbar/host/chromium_registration.h"

namespace mv::addinsetup {

namespace {

constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT kRegisterFailed = 20008;
// The bar's extension needs this Chromium or later.
constexpr int kBarChromiumMajor = 116;

}  // namespace

int CPiloAddinSetupDoc::IsBarChromiumFound() const {
    for (const HostInstallation& host : hosts_) {
        if (host.module == "Browser" && host.major >= kBarChromiumMajor) return 1;
    }
    return 0;
}

int CPiloAddinSetupDoc::IsBrowserBarInstalled() const {
    return mv::browserbar::host::IsRegisteredInChromium(mv::browserbar::host::UserChromiumFolders()) ? 1 : 0;
}

int CPiloAddinSetupDoc::InstallBrowserBar() {
    if (!IsBarChromiumFound() || IsBrowserBarInstalled()) return 1;
    if (running_.IsRowRunning(running_rows::kBrowser)) return 1;
    errno = 0;
    const int exitCode = RunProgram(browserBarHost_, {"/RegServer"});
    if (exitCode != 0 || !IsBrowserBarInstalled()) {
        // The host ran but could not write: the user's Chromium folder is not writable.
        ShowSystemError(static_cast<DWORD>(exitCode < 0 && errno != 0 ? errno : EACCES), kRegisterFailed,
                        MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

int CPiloAddinSetupDoc::RemoveBrowserBar() {
    if (!IsBrowserBarInstalled()) return 1;
    if (running_.IsRowRunning(running_rows::kBrowser)) return 1;
    // A host that cannot run any more still leaves nothing of ours in Chromium.
    if (RunProgram(browserBarHost_, {"/UnregServer"}) != 0 || IsBrowserBarInstalled()) {
        mv::browserbar::host::UnregisterFromChromium(mv::browserbar::host::UserChromiumFolders());
    }
    return IsBrowserBarInstalled() ? 0 : 1;
}

}  // namespace mv::addinsetup
