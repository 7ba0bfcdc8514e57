// Headless Chromium browsing through the proxy: a page with an image and a
// 1 MB file fetched by the page arrive byte for byte, a screenshot is saved,
// the initial Japanese display's redirect into the path form is followed, and
// the toolbar page shows its button images.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/net/socket_io.h"
#include "testsupport/temp_dir.h"
#include "webproxy/fetch/recent_pages.h"
#include "webproxy/prefs/proxy_pref_files.h"
#include "webproxy/proxy/proxy_listener.h"
#include "webproxy/tests/test_http_server.h"

namespace mv::webproxy {
namespace {

using testing::Response;
using testing::TestHttpServer;

// The same sum the page's script computes: bytes times their position plus one, modulo 2^31.
long Checksum(const std::string& bytes) {
    // A byte's weight is its position modulo 251, plus one, so it runs from 1 to 251, and the sum
    // is reduced modulo 2147483647 at each step. "GI" gives 71 * 1 + 73 * 2 = 217. The cast
    // through unsigned char matters for bytes above 127, which a signed char would make negative
    // while the script's Uint8Array reads 0 to 255. Any change here must be made in the page's
    // script too.
    long long sum = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        sum = (sum + static_cast<long long>(static_cast<unsigned char>(bytes[i])) * ((i % 251) + 1)) % 2147483647;
    }
    return static_cast<long>(sum);
}

class ChromiumTest : public ::testing::Test {
protected:
    // The skip returns from SetUp at once, so listener_ stays null; the test body is not run in
    // that case and never uses it.
    void SetUp() override {
        if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
        testing::UseOwnPortRange();
        RecentPageTable::Instance().Clear();
        listener_ = std::make_unique<ProxyListener>();
        ASSERT_TRUE(listener_->IsListening());
    }

    // Chromium's output for the URL, loaded through the proxy.
    std::string Browse(const std::string& url, const std::string& extra) {
        const std::string command = "timeout 90 chromium --headless=new --no-sandbox --disable-gpu --no-first-run "
                                    "--user-data-dir=" + (profile_.path() / "profile").string() +
                                    " --proxy-server=http://127.0.0.1:" + std::to_string(listener_->Port()) +
                                    " '--proxy-bypass-list=<-loopback>' " + extra + " '" + url + "' 2>/dev/null";
        return testing::Shell(command);
    }

    // The browser's profile lies in this folder, so a test starts without cache or settings from
    // another, while several Browse calls in one test share them.
    mv::testing::TempDir profile_;
    std::unique_ptr<ProxyListener> listener_;
};

TEST_F(ChromiumTest, APageItsImageAndALargeFileArriveWhole) {
    // The image is 5006 bytes: a GIF signature and a filler that runs through all 256 byte values,
    // zero included. It need not be drawable, since the script compares bytes.
    std::string image = "GIF89a";
    for (int i = 0; i < 5000; ++i) image += static_cast<char>((i * 13) & 0xFF);
    std::string file;
    // The i >> 9 term shifts the pattern by one every 512 bytes, so that neighbouring blocks
    // differ: byte 0 is 0, byte 512 is (3584 + 1) & 0xFF = 1. A block lost or sent twice then
    // shows in the length or the sum.
    for (int i = 0; i < 1024 * 1024; ++i) file += static_cast<char>((i * 7 + (i >> 9)) & 0xFF);
    // The script replaces "pending" only when both fetches have succeeded, so a failed transfer
    // leaves that word in the dump and the check on the sums fails.
    const std::string page =
        "<html><head><title>Through the proxy</title></head><body><h1>Hello through the proxy</h1>"
        "<img src=\"/image.gif\"><p id=\"sums\">pending</p><script>"
        "function sum(b){const a=new Uint8Array(b);let s=0;for(let i=0;i<a.length;i++){s=(s+a[i]*((i%251)+1))%2147483647;}"
        "return a.length+':'+s;}"
        "Promise.all([fetch('/image.gif').then(r=>r.arrayBuffer()),fetch('/file.bin').then(r=>r.arrayBuffer())])"
        ".then(([i,f])=>{document.getElementById('sums').textContent='image '+sum(i)+' file '+sum(f);});"
        "</script></body></html>";
    // The spaces around each path match a request line such as "GET /page.html HTTP/1.0", so the
    // proxy has to send the bare path on and not the absolute URL it received. A request for
    // something else, such as a site icon, gets no bytes.
    TestHttpServer server([&](const std::string& request, int socket) {
        if (request.find(" /page.html ") != std::string::npos) net::SendAll(socket, Response("text/html", page));
        if (request.find(" /image.gif ") != std::string::npos) net::SendAll(socket, Response("image/gif", image));
        if (request.find(" /file.bin ") != std::string::npos)
            net::SendAll(socket, Response("application/octet-stream", file));
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/page.html";
    // The time budget lets the fetches and the script finish before the page is dumped.
    const std::string dom = Browse(url, "--virtual-time-budget=20000 --dump-dom");
    EXPECT_NE(std::string::npos, dom.find("Hello through the proxy")) << dom;
    EXPECT_NE(std::string::npos, dom.find("image " + std::to_string(image.size()) + ":" +
                                          std::to_string(Checksum(image)) + " file " + std::to_string(file.size()) +
                                          ":" + std::to_string(Checksum(file))))
        << dom;

    // The environment variable wins over the build-time macro of the same name, which serves when
    // the variable is not set.
    const char* build = std::getenv("MV_BINARY_DIR");
    const std::filesystem::path shots = std::filesystem::path(build ? build : MV_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    const std::filesystem::path shot = shots / "webproxy_chromium_page.png";
    // An old picture is removed first, so the check for the file proves that this run wrote it.
    std::filesystem::remove(shot);
    Browse(url, "--window-size=800,600 --screenshot=" + shot.string());
    EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST_F(ChromiumTest, TheInitialJapaneseDisplaysRedirectIsFollowedToTheKeptPage) {
    ServerPrefFile().WriteInt("InitialPageTranslation", 'J');
    // The test server's host is excluded from translation, so the text must come through unchanged
    // even though the initial display asks for Japanese.
    BrowserPrefFile().WriteString("ProxyExcludeDomains", "127.0.0.1");
    // The server's handler counts while the test thread waits for the browser, hence the atomic.
    // The browser asks the proxy twice, once for the address and once after the redirect, but the
    // server must see one request: the second is answered from the page kept from the first.
    std::atomic<int> pageHits{0};
    TestHttpServer server([&](const std::string& request, int socket) {
        if (request.find(" /kept.html ") == std::string::npos) return;
        ++pageHits;
        net::SendAll(socket, Response("text/html", "<html><body><p>Kept page text</p></body></html>"));
    });
    const std::string dom =
        Browse("http://127.0.0.1:" + std::to_string(server.Port()) + "/kept.html", "--dump-dom");
    EXPECT_NE(std::string::npos, dom.find("Kept page text")) << dom;
    EXPECT_EQ(1, pageHits.load());
}

TEST_F(ChromiumTest, TheToolbarPageAndItsImagesLoad) {
    const std::string proxy = "http://127.0.0.1:" + std::to_string(listener_->Port()) + "/";
    std::string images;
    for (const char* name : {"kShowOriginal", "kShowOriginalDisabled", "kTranslatePage", "kTranslatePageDisabled",
                             "kTranslateEandJPage", "kTranslateEandJPageDisabled", "kTranslateHNA",
                             "kTranslateHNADisabled", "kOptions", "kMerovance"}) {
        images += "<img src=\"" + proxy + "English_toJapanese|prxy|" + name + ".gif\">";
    }
    // The load event waits until each image has arrived or failed, and a failed one reports 0x0.
    // The sizes come in document order, so the expected text is nine buttons of 24x24 followed by
    // the wider kMerovance at 48x24.
    const std::string page = "<html><body>" + images + "<p id=\"sizes\">pending</p><script>window.onload=function(){"
                             "document.getElementById('sizes').textContent=Array.from(document.images).map("
                             "function(i){return i.naturalWidth+'x'+i.naturalHeight;}).join(' ');};</script>"
                             "</body></html>";
    TestHttpServer server([&](const std::string& request, int socket) {
        if (request.find(" /images.html ") != std::string::npos) net::SendAll(socket, Response("text/html", page));
    });
    const std::string dom = Browse("http://127.0.0.1:" + std::to_string(server.Port()) + "/images.html",
                                   "--virtual-time-budget=10000 --dump-dom");
    EXPECT_NE(std::string::npos, dom.find("24x24 24x24 24x24 24x24 24x24 24x24 24x24 24x24 24x24 48x24")) << dom;

    // This address is the proxy's own, with the command in the path, so the browser asks the proxy
    // for a page that the proxy itself makes up. The disabled TranslatePage button shows that the
    // command in the path was understood.
    const std::string toolbar = proxy + "English_toJapanese|mvcmd|TranslatePage|127.0.0.1:" +
                                std::to_string(server.Port()) + "/images.html";
    const std::string shown = Browse(toolbar, "--dump-dom");
    EXPECT_NE(std::string::npos, shown.find("kTranslatePageDisabled.gif")) << shown;
    const char* build = std::getenv("MV_BINARY_DIR");
    const std::filesystem::path shot =
        std::filesystem::path(build ? build : MV_BINARY_DIR) / "screenshots" / "webproxy_toolbar_page.png";
    std::filesystem::create_directories(shot.parent_path());
    std::filesystem::remove(shot);
    Browse(toolbar, "--window-size=400,120 --screenshot=" + shot.string());
    EXPECT_TRUE(std::filesystem::exists(shot));
}

}  // namespace
}  // namespace mv::webproxy
