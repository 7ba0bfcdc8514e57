/*
 * Runs one of three jobs picked from the first argument: switching the mail proxy through COM,
 * writing or removing registry entries, or showing a small port dialog. RunConfigureApplet is the
 * dispatcher, and its return value becomes the process exit code. Both applets share one code path
 * and differ only in their AppletIdentity, whose switch text is written into the registered
 * command line and comes back as the argument that selects the applet. The dialog takes its
 * starting value from StoredProxyPort and hands an accepted value to StoreProxyPort while the
 * applet's named mutex is held.
 */
#include "addinsetup/standins/configure_applet.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "interfaces/mailproxy.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/com/remote/remote.h"
#include "mailproxy/translate/mail_proxy_prefs.h"
#include "platform/win32/codepage.h"
#include "platform/win32/errors.h"
#include "platform/win32/system_messages.h"
#include "platform/win32/kernel_object.h"
#include "platform/win32/last_error.h"
#include "platform/win32/registry.h"
#include "platform/win32/sync.h"

namespace mv::addinsetup {

namespace {

// What sets one applet apart from the other. The switch text must stay in step with the words
// RunConfigureApplet compares after dropping the leading character, or the registered command
// would end with exit code 2. The title is UTF-8.
struct AppletIdentity {
    const char* progID;
    const char* classId;
    const char* mutex;
    const char* title;
    const char* switchText;
};
constexpr AppletIdentity kWebApplet{"PiloTQWebConfigure.Application", "{6B1D4E52-7C1A-4F0E-9E1B-5A3C2D7E8F01}",
                                    "PiloTQWebConfigure", "ホームページ英和翻訳のプロパティ", "-web"};
constexpr AppletIdentity kMailApplet{"PiloTQMailConfigure.Application", "{6B1D4E52-7C1A-4F0E-9E1B-5A3C2D7E8F02}",
                                     "PiloTQPop3Configure", "メール英和翻訳のプロパティ", "-mail"};

const AppletIdentity& Identity(AppletKind kind) { return kind == AppletKind::kWeb ? kWebApplet : kMailApplet; }

// Creates the key if it is missing and sets its unnamed default value; false means that either
// step failed.
bool WriteDefault(const std::string& key, const std::string& value) {
    HKEY made = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &made, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // The size counts the terminating null, as REG_SZ data requires.
    const bool written = RegSetValueExA(made, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                        static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(made);
    return written;
}

// Serves both the ProgID key, which has a CLSID child, and the class key, which has LocalServer32.
// Results are ignored, so a key that is already gone does no harm.
void DeleteTree(const std::string& key) {
    // Children first: the registry deletes only empty keys.
    for (const char* child : {"\\LocalServer32", "\\CLSID"}) RegDeleteKeyA(HKEY_CLASSES_ROOT, (key + child).c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
}

}  // namespace

int StoredProxyPort(AppletKind kind) {
    DWORD port = 0;
    if (kind == AppletKind::kMail) {
        mv::mail::ProxyServerPrefs prefs;
        // A missing value, 0 or something like 70000 gives 110, so the result always fits the
        // dialog's range.
        return prefs.ReadDWord(mv::mail::kProxyPortValue, port) && port > 0 && port <= 65535 ? static_cast<int>(port)
                                                                                           : 110;
    }
    // The web proxy keeps no port of its own: it listens from its first port up.
    if (const char* text = std::getenv("MEROVANCE_WEBPROXY_FIRST_PORT")) {
        // Text without leading digits parses as 0 and falls through to 8080; "9000" gives 9000.
        const long first = std::strtol(text, nullptr, 10);
        if (first > 0 && first <= 65535) return static_cast<int>(first);
    }
    return 8080;
}

void StoreProxyPort(AppletKind kind, int port) {
    if (kind != AppletKind::kMail) return;
    mv::mail::ProxyServerPrefs prefs;
    prefs.WriteInt(mv::mail::kProxyPortValue, port);
}

// Unregistering always returns 0, because the deletions report nothing; registering returns 1 if
// any write failed.
int RegisterConfigureApplets(const std::string& program, bool unregister) {
    bool ok = true;
    for (const AppletIdentity* applet : {&kWebApplet, &kMailApplet}) {
        const std::string classKey = std::string("CLSID\\") + applet->classId;
        if (unregister) {
            DeleteTree(applet->progID);
            DeleteTree(classKey);
            continue;
        }
        // The write stands before "&& ok" so that it still runs after an earlier failure; the
        // other way round, short-circuiting would skip it.
        ok = WriteDefault(std::string(applet->progID) + "\\CLSID", applet->classId) && ok;
        ok = WriteDefault(classKey, applet->progID) && ok;
        ok = WriteDefault(classKey + "\\LocalServer32", program + " " + applet->switchText) && ok;
    }
    return ok ? 0 : 1;
}

// The message is written only on failure: first from the COM error object's description, otherwise
// from the system's text for the HRESULT. It may still be empty if neither has one.
int SetMailProxyRunning(bool on, std::string& message) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // The proxy lives on in its own process after this one ends.
    com::SetLocalServersRunApart(true);
    ComPtr<IPiloMailProxy> proxy;
    HRESULT hr = CoCreateInstance(CLSID_ComPiloMailProxy, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloMailProxy,
                                  proxy.ReleaseAndGetVoidAddressOf());
    if (SUCCEEDED(hr)) hr = proxy->put_Running(on ? 1 : 0);
    if (FAILED(hr)) {
        ComPtr<IErrorInfo> info;
        BSTR description = nullptr;
        // GetErrorInfo answers S_FALSE, which is a success code, when there is no error object,
        // hence the exact comparison with S_OK.
        if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) == S_OK && info &&
            SUCCEEDED(info->GetDescription(&description)) && description) {
            message = ToNarrow(description, CP_UTF8);
        }
        SysFreeString(description);
        if (message.empty()) {
            char text[512] = {};
            const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                                static_cast<DWORD>(hr), 0, text, sizeof text, nullptr);
            // On failure FormatMessageA returns 0, which leaves the message empty.
            message.assign(text, length);
            while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
        }
    }
    // The interface must be released before CoUninitialize closes the apartment it belongs to.
    proxy.Reset();
    CoUninitialize();
    return FAILED(hr) ? 2 : 0;
}

int RunConfigureApplet(int argc, char** argv) {
    const std::string option = argc > 1 ? argv[1] : "";
    if (option == "-mail-running" && argc > 2) {
        // The mail component's stand-in asks through here; the answer's text goes to the output.
        std::string message;
        // Exactly "1" switches on; any other text switches off.
        const int result = SetMailProxyRunning(std::string(argv[2]) == "1", message);
        std::fputs(message.c_str(), stdout);
        return result;
    }
    // Drops one leading "-" or "/", so "/RegServer" and "-RegServer" are equal. An option without
    // a prefix, or a lone "-", becomes empty and ends with 2. The register words ignore case,
    // while "web" and "mail" do not.
    const std::string stripped = option.size() > 1 && (option[0] == '-' || option[0] == '/') ? option.substr(1) : "";
    if (strcasecmp(stripped.c_str(), "RegServer") == 0 || strcasecmp(stripped.c_str(), "UnregServer") == 0) {
        char path[4096] = {};
        // readlink adds no terminator, so the string is built from the returned length.
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        if (length <= 0) return 1;
        return RegisterConfigureApplets(std::string(path, static_cast<std::size_t>(length)),
                                        strcasecmp(stripped.c_str(), "UnregServer") == 0);
    }
    AppletKind kind;
    if (stripped == "web") {
        kind = AppletKind::kWeb;
    } else if (stripped == "mail") {
        kind = AppletKind::kMail;
    } else {
        return 2;
    }
    const AppletIdentity& applet = Identity(kind);
    // CreateMutexA also succeeds when the name exists, and only the last error tells the two cases
    // apart, so it must be read before any other call. Doing this ahead of QApplication lets a
    // second instance end without showing a window.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, applet.mutex);
    if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) return 1;

    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QString::fromUtf8(applet.title));
    auto* layout = new QFormLayout(&dialog);
    auto* port = new QSpinBox(&dialog);
    port->setObjectName("port");
    port->setRange(1, 65535);
    port->setValue(StoredProxyPort(kind));
    port->setEnabled(kind == AppletKind::kMail);
    layout->addRow(QString::fromUtf8("ポート番号:"), port);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Cancel leaves the stored port alone. The mutex is released only after the write, so it
    // covers the change as well as the open dialog.
    if (dialog.exec() == QDialog::Accepted) StoreProxyPort(kind, port->value());
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
}

}  // namespace mv::addinsetup
