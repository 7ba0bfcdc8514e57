/*
 * Checks the proxy's own answers: images from its resources, the redirect address for the
 * browser's translate command, and the start of the options program. The expected image answer is
 * built from the source tree's GIF, so the embedded bytes are compared with the real file. The
 * translate test changes the CommandTranslation preference as it goes, so its checks depend on
 * their order. The last test runs a real script and waits for the file it writes.
 */
#include "webproxy/builtin/builtin_answers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "testsupport/temp_dir.h"
#include "webproxy/prefs/proxy_pref_files.h"

namespace mv::webproxy {
namespace {

// Binary mode keeps the bytes unchanged, which the length and content comparisons need.
std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(BuiltinAnswersTest, ResourceImagesByNameInAnyCase) {
    const std::string options = FileBytes(std::filesystem::path(MV_SOURCE_DIR) / "resources/PiloWebProxy/images/kOptions.gif");
    ASSERT_EQ("GIF89a", options.substr(0, 6));
    const std::string answer = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(options.size()) +
                               "\r\nContent-Type: image/gif\r\n\r\n" + options;
    EXPECT_EQ(answer, ResourceImageResponse("kOptions.gif"));
    EXPECT_EQ(answer, ResourceImageResponse("kOptions"));
    EXPECT_EQ(answer, ResourceImageResponse("KOPTIONS.GIF"));
    // With nothing before the extension there is no name to look up, and the answer has no status
    // line.
    EXPECT_EQ("\r\n\r\nBAD PRIVATE URL\r\n", ResourceImageResponse(".gif"));
    // An unknown name still gets a 200 answer, with an empty body.
    EXPECT_EQ("HTTP/1.0 200 OK\r\nContent-Length: 0\r\nContent-Type: image/gif\r\n\r\n",
              ResourceImageResponse("kMissing.gif"));
    for (const char* name : {"kShowOriginal", "kShowOriginalDisabled", "kTranslatePage", "kTranslatePageDisabled",
                             "kTranslateEandJPage", "kTranslateEandJPageDisabled", "kTranslateHNA",
                             "kTranslateHNADisabled", "kMerovance"}) {
        // The file signature is enough to show that each button image is present under its exact
        // name.
        EXPECT_EQ("GIF89a", ResourceBytes(name).substr(0, 6)) << name;
    }
}

// Adds the line end and the blank line that close a request head, so callers give the request line
// alone.
HTTPMessage Request(const std::string& line) {
    HTTPMessage request;
    request.ParseHead(line + "\r\n\r\n");
    return request;
}

TEST(BuiltinAnswersTest, TheBrowsersTranslateCommand) {
    const std::string base = "http://127.0.0.1:8080/";
    // Turns a missing result into "(none)", so refusals can be compared as text like the
    // addresses.
    auto location = [&](const std::string& query) {
        return BrowserTranslateCommandLocation(
                   Request("GET http://translate.example/cgi-bin/translate.cgi?" + query + " HTTP/1.0"),
                   "translate.example", base)
            .value_or("(none)");
    };
    // CommandTranslation missing: interlinear.
    EXPECT_EQ(base + "English_toJapanese|TranslatePageInterlinear|www.a.example/p.html",
              location("RazeTargetURI=http%3A//www.a.example/p.html"));
    // When the parameter is repeated, the last one counts.
    EXPECT_EQ(base + "English_toJapanese|TranslatePageInterlinear|www.b.example/q",
              location("RazeTargetURI=http%3A//www.a.example/p&RazeTargetURI=http%3A//www.b.example/q"));
    // "%2573" becomes "%73" in one pass and "s" in the next, giving host.example.
    EXPECT_EQ(base + "English_toJapanese|TranslatePageInterlinear|host.example/p",
              location("RazeTargetURI=http%3A//ho%2573t.example/p"));  // decoded until no escape is left
    // A target that already carries a translation prefix loses it, and the prefix for the present
    // setting takes its place.
    EXPECT_EQ(base + "English_toJapanese|TranslatePageInterlinear|h.example/p",
              location("RazeTargetURI=http%3A//English_toJapanese%7CTranslatePage%7Ch.example/p"));
    // In turn: a lower-case escape in the scheme, no path after the host, an empty host, no target
    // at all, a line break, a bar and a quotation mark.
    for (const char* refused : {"RazeTargetURI=http%3a//h.example/p", "RazeTargetURI=http%3A//h.example",
                                "RazeTargetURI=http%3A///p", "other=1", "RazeTargetURI=http%3A//h%0D%0Ax/p",
                                "RazeTargetURI=http%3A//a%7Cb/p", "RazeTargetURI=http%3A//a%22b/p"}) {
        EXPECT_EQ("(none)", location(refused)) << refused;
    }
    // The same command sent to another host is not taken for the browser's.
    EXPECT_EQ("(none)", BrowserTranslateCommandLocation(
                            Request("GET http://other.example/cgi-bin/translate.cgi?RazeTargetURI=http%3A//h/p HTTP/1.0"),
                            "translate.example", base)
                            .value_or("(none)"));

    // From here on the stored preference decides; the checks above need it to be unset.
    Netscape6PrefFile().WriteInt("CommandTranslation", 'J');
    EXPECT_EQ(base + "English_toJapanese|TranslatePage|h.example/p", location("RazeTargetURI=http%3A//h.example/p"));
    // Both values lead to the plain target address, without the local base or a translation
    // prefix.
    for (const LONG plain : {LONG{'E'}, LONG{0}}) {
        Netscape6PrefFile().WriteInt("CommandTranslation", plain);
        EXPECT_EQ("http://h.example/p", location("RazeTargetURI=http%3A//h.example/p"));
    }
    // The port of the request's own host, 81, is carried over to the target. The preference is
    // still 0 from the loop, so the address stays plain.
    EXPECT_EQ("http://h.example:81/p",
              BrowserTranslateCommandLocation(
                  Request("GET http://translate.example:81/cgi-bin/translate.cgi?RazeTargetURI=http%3A//h.example/p HTTP/1.0"),
                  "translate.example", base)
                  .value_or("(none)"));
}

TEST(BuiltinAnswersTest, TheOptionsProgramStartsWithoutAShell) {
    mv::testing::TempDir folder;
    const std::filesystem::path mark = folder.path() / "opened";
    const std::filesystem::path script = folder.path() / "options program";
    {
        // The inner block closes the stream before the script is started; the text must be on
        // disk, and a file still open for writing may not be executable.
        std::ofstream out(script);
        // Appending means that a second start would leave a second line and fail the comparison
        // below.
        out << "#!/bin/sh\necho opened >> '" << mark.string() << "'\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    OpenOptionsControlPanel();  // no setting: nothing
    ServerPrefFile().WriteString("OptionsProgram", (folder.path() / "missing").string());
    OpenOptionsControlPanel();  // a missing program: nothing
    ServerPrefFile().WriteString("OptionsProgram", script.string());  // a blank in the name needs no shell
    OpenOptionsControlPanel();
    // The shell creates the file before it writes the line: wait for the line.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline &&
           !(std::filesystem::exists(mark) && FileBytes(mark) == "opened\n")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ("opened\n", FileBytes(mark));
    EXPECT_EQ(33u, OptionsToken().size());
    // Repeated calls have to give the same token within one process.
    EXPECT_EQ(OptionsToken(), OptionsToken());
}

}  // namespace
}  // namespace mv::webproxy
