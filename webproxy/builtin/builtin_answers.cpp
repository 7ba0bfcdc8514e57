/*
 * Builds the answers the proxy gives by itself: program resources wrapped as HTTP/1.0 responses,
 * and a new location for the browser's translate command. The redirect tests the request step by
 * step and gives up with nullopt at the first mismatch; the host it takes from the query is
 * decoded and checked before it is pasted into the result. Preferences are asked for at each call,
 * while the options token is made once and kept.
 */
#include "webproxy/builtin/builtin_answers.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <random>
#include <thread>

#include "platform/win32/module.h"
#include "platform/win32/resources.h"
#include "webproxy/builtin/url_text.h"
#include "webproxy/prefs/proxy_pref_files.h"

extern char** environ;

namespace mv::webproxy {
namespace {

constexpr std::string_view kTranslateScript = "/cgi-bin/translate.cgi?";
constexpr std::string_view kEncodedScheme = "http%3A//";

// A setting stored as empty counts as unset and gives the fallback.
std::string Setting(const char* name, const char* fallback) {
    std::string value;
    ServerPrefFile().ReadString(name, value);
    return value.empty() ? fallback : value;
}

// Colons and brackets are let through for ports and IPv6 literals such as "[::1]:8080". An empty
// host passes, so the caller tests for that itself.
bool FitsInHostName(std::string_view host) {
    for (const char c : host) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             std::strchr("-._:[]", c) != nullptr;
        // strchr also finds the terminating NUL of its list, so a NUL byte would count as allowed
        // without the second test.
        if (!allowed || c == '\0') return false;
    }
    return true;
}

std::string OkResponse(std::string_view type, std::string_view body) {
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nContent-Type: " +
           std::string(type) + "\r\n\r\n" + std::string(body);
}

}  // namespace

// Each step runs only if the one before it gave something, so a missing or zero-length resource
// ends as an empty string. The result is a copy and may hold NUL bytes.
std::string ResourceBytes(std::string_view name) {
    const HMODULE module = ThisModule();
    const std::string key(name);
    HRSRC resource = FindResourceA(module, key.c_str(), RT_RCDATA);
    const DWORD size = resource ? SizeofResource(module, resource) : 0;
    HGLOBAL loaded = size ? LoadResource(module, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    return bytes ? std::string(static_cast<const char*>(bytes), size) : std::string();
}

// A name without a resource still gets the 200 answer, with Content-Length 0.
std::string ResourceImageResponse(std::string_view targetHost) {
    const std::string name = TextBeforeLastDot(targetHost);
    if (name.empty()) return "\r\n\r\nBAD PRIVATE URL\r\n";
    return OkResponse("image/gif", ResourceBytes(name));
}

std::string ResourcePageResponse(std::string_view name) {
    const std::string bytes = ResourceBytes(name);
    // Without a NUL, find gives npos and substr keeps the whole text.
    return OkResponse("text/html", std::string_view(bytes).substr(0, bytes.find('\0')));
}

// The initialiser of a local static runs once even when several threads arrive together. Four
// random values of eight hex digits each make "k" plus 32 digits.
const std::string& OptionsToken() {
    static const std::string token = [] {
        std::random_device random;
        std::string text;
        for (int i = 0; i < 4; ++i) {
            char piece[9];
            std::snprintf(piece, sizeof piece, "%08x", static_cast<unsigned>(random()));
            text += piece;
        }
        return "k" + text;
    }();
    return token;
}

void OpenOptionsControlPanel() {
    std::string program;
    ServerPrefFile().ReadString("OptionsProgram", program);
    if (program.empty()) return;
    // The argument list holds the program alone, so the setting is taken whole as a path and
    // cannot carry arguments.
    char* const argv[] = {program.data(), nullptr};
    pid_t child = 0;
    // Without the proxy's blocked signals: the panel ends as any program does.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    const int started = ::posix_spawn(&child, program.c_str(), nullptr, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself; on failure there is no child to wait for.
    if (started != 0) return;
    // Nobody waits for the panel; its end is collected here.
    std::thread([child] { ::waitpid(child, nullptr, 0); }).detach();
}

bool CommandTranslationPrefix(std::string& prefix) {
    DWORD value = 'B';
    Netscape6PrefFile().ReadDWord("CommandTranslation", value);
    if (value == 'J') {
        prefix = "English_toJapanese|TranslatePage|";
        return true;
    }
    if (value == 'B') {
        prefix = "English_toJapanese|TranslatePageInterlinear|";
        return true;
    }
    // The prefix is left as it was; BrowserTranslateCommandLocation passes an empty one and reads
    // that as "send to the plain page".
    return false;
}

std::optional<std::string> BrowserTranslateCommandLocation(const HTTPMessage& request, std::string_view serviceHost,
                                                           std::string_view proxyBase) {
    if (request.GetHost() != serviceHost) return std::nullopt;
    const std::string& path = request.GetPath();
    if (path.compare(0, kTranslateScript.size(), kTranslateScript) != 0) return std::nullopt;
    const QueryMap query = ParseQueryString(std::string_view(path).substr(kTranslateScript.size()));
    const auto target = query.find("RazeTargetURI");
    if (target == query.end() || target->second.compare(0, kEncodedScheme.size(), kEncodedScheme) != 0) {
        return std::nullopt;
    }
    const std::string rest = target->second.substr(kEncodedScheme.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos) return std::nullopt;
    std::string host = rest.substr(0, slash);
    const std::string pagePath = rest.substr(slash);
    if (host.empty() || pagePath.empty()) return std::nullopt;
    const std::string port = request.GetPort() != 80 ? ":" + std::to_string(request.GetPort()) : std::string();
    std::string prefix;
    CommandTranslationPrefix(prefix);
    // Each pass takes at least two bytes off, so this ends.
    while (HasPercentEscape(host)) host = PercentDecode(host);
    // A page already shown through the proxy carries a command in front of its host; one is taken
    // off so that the new prefix does not stack on it. The closing bar keeps the first entry from
    // matching the interlinear one. This must precede the host check, which refuses bars.
    for (const std::string_view own : {"English_toJapanese|TranslatePage|", "English_toJapanese|TranslatePageInterlinear|"}) {
        if (host.compare(0, own.size(), own) == 0) {
            host.erase(0, own.size());
            break;
        }
    }
    // A host that decodes to line ends, bars or other bytes no host name has
    // would put them into the answer's head or the proxy's command text.
    if (host.empty() || !FitsInHostName(host)) return std::nullopt;
    if (prefix.empty()) return "http://" + host + port + pagePath;
    return std::string(proxyBase) + prefix + host + port + pagePath;
}

std::string MakerHost() { return Setting("MakerHost", "www.merovance.com"); }
std::string TranslationServiceHost() { return Setting("TranslationServiceHost", "translate.browser.example"); }

}  // namespace mv::webproxy
