/*
 * Runs the proxy's listening side: it reads the settings, starts a connection server over a port
 * range and handles each connection with an HTTPConnectionThread of its own. The port reported at
 * start goes to a member, which the connections read, and to a process-wide slot. Stopping happens
 * at destruction at the latest, after which the slot reads -1.
 */
#include "webproxy/proxy/proxy_listener.h"

#include <cstdlib>

#include "platform/win32/codepage.h"
#include "webproxy/builtin/page_cache.h"
#include "webproxy/fetch/body_reader.h"
#include "webproxy/proxy/http_connection.h"
#if MV_WEBPROXY_MULTILINGUAL
#include "webproxy/tenzo/outer_proxy_route.h"
#include "webproxy/tenzo/tenzo_proxy_pref_files.h"
#endif

namespace mv::webproxy {

std::atomic<int>& ServerPortSlot() {
    static std::atomic<int> slot{-1};
    return slot;
}

std::uint16_t ProxyFirstPort() {
    // Text without leading digits gives 0 and a value such as 70000 is out of range, so both fall
    // back to 8080; "9000x" still gives 9000.
    if (const char* text = std::getenv("MEROVANCE_WEBPROXY_FIRST_PORT")) {
        const long port = std::strtol(text, nullptr, 10);
        if (port > 0 && port <= 65535) return static_cast<std::uint16_t>(port);
    }
    return 8080;
}

namespace {

ServerSettings ReadListenerSettings() {
#if MV_WEBPROXY_MULTILINGUAL
    // The multilingual proxy keeps its limits beside its other settings.
    ServerSettings settings;
    HTTPProxyMainPrefFile file;
    settings.ReadLimits(file);
    ReadOuterProxyRoute(settings);
    return settings;
#else
    return ServerSettings::Read();
#endif
}

}  // namespace

// Settings are read once here, so later preference changes need a new listener.
ProxyListener::ProxyListener() : settings_(ReadListenerSettings()) {
    // Requests for "TQWebTrans|" names are served from the process's page cache.
    SetPageCacheLookup([](const std::string& key) -> std::optional<std::u16string> {
        std::u16string page, charSet, url;
        // Only the page text is handed on; the character set and address found with it are
        // dropped.
        if (!PageCache::ThePageCache().Lookup(ToWide(key, CP_UTF8), page, charSet, url)) return std::nullopt;
        return page;
    });
    net::ConnectionServerOptions options;
    options.firstPort = ProxyFirstPort();
    options.lastPort = 65535;
    options.maxConnections = settings_.maxConnections;
    options.ioTimeoutMs = settings_.stallTimeoutMs;
    options.headTimeoutMs = settings_.requestHeadTimeoutMs;
    // A connection gets its thread once its request head is in.
    RequestLimits limits;
    limits.maxRequestLine = settings_.maxRequestLine;
    limits.maxHeaderLine = settings_.maxHeaderLine;
    limits.maxHeaders = settings_.maxHeaders;
    // The limits are captured by value because the server calls this after the constructor's local
    // is gone.
    options.requestComplete = [limits](std::string_view bytes) { return RequestHeadArrived(bytes, limits); };
    server_ = std::make_unique<net::ConnectionServer>(
        [this](net::Connection& connection) {
            HTTPConnectionThread thread(connection, settings_, port_.load());
            thread.HandleRequest();
        },
        options);
    try {
        server_->Start([this](std::uint16_t port) {
            port_ = port;
            ServerPortSlot().store(port);
        });
    } catch (const std::exception&) {
        // Not listening; Running still reads 1 until the proxy is stopped.
    }
}

ProxyListener::~ProxyListener() {
    // The connection handler uses this object's settings and port, so the server is stopped before
    // the members are destroyed.
    Stop();
    ServerPortSlot().store(-1);
}

void ProxyListener::Stop() {
    if (server_) server_->Stop();
}

}  // namespace mv::webproxy
