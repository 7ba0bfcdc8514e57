// The bar's page in headless Chromium: rows the bar made, the page functions
// by name (and nothing else), the checkbox, the stop button, Enter in a
// source cell and clicks reaching the bridge; a screenshot to look at.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "browserbar/row_html.h"
#include "platform/win32/codepage.h"
#include "testsupport/temp_dir.h"

namespace mv::browserbar {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string; SetUp notices that when it looks for the
// script tag.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Shell(const std::string& command) {
    std::string out;
    // Only the standard output is collected. The exit status is dropped, so a failed command shows
    // up as missing output.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
        ::pclose(pipe);
    }
    return out;
}

// The text as a JavaScript string literal.
std::string JsString(const std::u16string& text) {
    std::string out = "\"";
    for (char16_t c : text) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
        out += escaped;
    }
    return out + "\"";
}

// SetUp builds a test copy of the bar's page in a temporary directory, and Browse loads that copy
// in a fresh Chromium process with the page number as its query.
class BarPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running.
        if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
        const fs::path resources = fs::path(MV_TEST_SOURCE_DIR) / "../../resources/browserbar";
        fs::copy_file(resources / "bar_page.js", dir_.path() / "bar_page.js");
        fs::copy_file(fs::path(MV_TEST_SOURCE_DIR) / "fixtures/page_test.js", dir_.path() / "page_test.js");
        std::string page = Read(resources / "bar_page.html");
        const std::string script = "<script src=\"bar_page.js\"></script>";
        ASSERT_NE(std::string::npos, page.find(script));
        // The two added scripts go before bar_page.js because scripts of this kind run in document
        // order: the rows are defined first, then the test script runs, then the bar's own
        // functions load.
        page.replace(page.find(script), script.size(),
                     "<script src=\"rows.js\"></script><script src=\"page_test.js\"></script>" + script);
        std::ofstream(dir_.path() / "test_page.html") << page;

        // The one link joins characters 4 to 6 of the source, "cat", with the first character of
        // the target.
        SentenceRecord record{u"The cat <sleeps>.", u"猫が眠る。",
                              {DictSourceInfo({{4, 3}}, {{0, 1}}, SharedWordEntryInfo{1, 1, 0, 0})}};
        std::u16string rows(TableOpeningTag(kSideBySide));
        AppendRowHtml(rows, record, 0, kSideBySide, {u"Serif", u"10"}, {u"Serif", u"10"});
        rows += kTableClosingTag;
        std::ofstream(dir_.path() / "rows.js") << "window.testRows = " << JsString(rows) << ";\n";
    }

    std::string Browse(const std::string& page, const std::string& extra) {
        // The time limit keeps a hanging browser from blocking the test, and the profile lies in
        // the temporary directory so that runs share no state.
        return Shell("timeout 90 chromium --headless=new --no-sandbox --disable-gpu --no-first-run --user-data-dir=" +
                     (dir_.path() / "profile").string() + " " + extra + " 'file://" +
                     (dir_.path() / "test_page.html").string() + "?" + page + "' 2>/dev/null");
    }

    mv::testing::TempDir dir_;
};

TEST_F(BarPageTest, ThePageRunsItsFunctionsAndCallsTheBar) {
    const std::string dom = Browse("204", "--dump-dom");
    const std::size_t start = dom.find("<pre id=\"calls\">");
    ASSERT_NE(std::string::npos, start) << dom;
    // 16 is the length of the opening pre tag, so the text between the tags remains. It is
    // serialized HTML, which is why the expected string has character references.
    const std::string calls = dom.substr(start + 16, dom.find("</pre>", start) - start - 16);
    // Page 204 selects the interlinear layout, page 203 side by side.
    EXPECT_EQ("SideBySide=0|OnClickContents|SideBySide=2|OnClickContents|SideBySide=0|OnClickContents|"
              "SideBySide=1|OnClickContents|ScriptStopTranslate|OnClickContents|"
              "ReTranslate:SRC0:The cat &lt;sleeps&gt;.|OnClickContents|fontSize=14pt|checked=true",
              calls);
    // The selection's markup is shown as text.
    EXPECT_NE(std::string::npos, dom.find("The <label id=\"0\">cat</label> &lt;sleeps&gt;.")) << dom;

    const char* build = std::getenv("MV_BINARY_DIR");
    const fs::path shots = fs::path(build ? build : MV_BINARY_DIR) / "screenshots";
    fs::create_directories(shots);
    const fs::path shot = shots / "browserbar_page.png";
    // A picture left by an earlier run would satisfy the check below even if none was taken now.
    fs::remove(shot);
    Browse("203", "--window-size=600,200 --screenshot=" + shot.string());
    EXPECT_TRUE(fs::exists(shot));
}

}  // namespace
}  // namespace mv::browserbar
