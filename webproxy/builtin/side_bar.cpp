/*
 * Answers the browser's requests for the start page and the side-bar form from stored preferences.
 * The start page is picked by the profile record's state and start-page kind, and showing the form
 * moves that record from state 0 to 1, which changes later start pages. The form works with small
 * radio-button numbers while the preference files hold character codes, so the values are
 * converted on reading and again on storing. A submission is stored before the page is built, so
 * the answer shows the new choices.
 */
#include "webproxy/builtin/side_bar.h"

#include <cstdlib>

#include "platform/win32/codepage.h"
#include "webproxy/builtin/builtin_answers.h"
#include "webproxy/builtin/url_text.h"
#include "webproxy/prefs/proxy_pref_files.h"

namespace mv::webproxy {
namespace {

constexpr DWORD kUntranslated = 69;
constexpr DWORD kBoth = 66;
constexpr DWORD kJapanese = 74;

// Codes other than the two tested, a stored 0 included, show as choice 0.
int InitNumberOf(DWORD code) {
    if (code == kBoth) return 1;
    if (code == kJapanese) return 2;
    return 0;
}

// Unlike ModeCodeOf this has no "none" result: a stored 0 shows as mode 1 the next time the form
// is opened.
int ModeNumberOf(DWORD code) { return code == kJapanese ? 2 : 1; }

DWORD InitCodeOf(int init) {
    switch (init) {
        case 0: return kUntranslated;
        case 1: return kBoth;
        case 2: return kJapanese;
        default: return 0;
    }
}

DWORD ModeCodeOf(int mode) {
    if (mode == 1) return kBoth;
    if (mode == 2) return kJapanese;
    return 0;
}

std::string Checked(bool checked) { return checked ? " checked" : ""; }

std::string Choice(const char* name, int value, bool checked, const char* label) {
    // The script submits the form half a second after a click, so the page has no submit button.
    return std::string("<INPUT type=\"radio\" name=\"") + name + "\" value=\"" + std::to_string(value) + "\"" +
           Checked(checked) + " onClick=\"setTimeout('document.formA.submit()', 500)\">" + label + "<BR>\n";
}

std::string SideBarPage(bool on, int init, int mode) {
    std::string page;
    page += "<HTML>\n<HEAD>\n";
    page += "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=x-sjis\">\n";
    page += "<TITLE>テンゾ英和！ルリズ翻訳</TITLE>\n";
    page += "<STYLE TYPE=\"text/css\">\n<!--\nBODY { color: #000000; background-color: #FFFFFF }\n"
            ".special { font-size: small }\n-->\n</STYLE>\n";
    page += "</HEAD>\n<BODY>\n<FORM action=\"/SideBar\" name=\"formA\">\n";
    page += "<INPUT type=\"checkbox\" name=\"type\" value=\"tenzo\"" + Checked(on) +
            " onClick=\"setTimeout('document.formA.submit()', 500)\"> テンゾ英和！で翻訳する <BR>\n";
    // While translation is off the mode and init buttons are left out, so ticking the box submits
    // neither of them.
    if (on) {
        page += "<HR>\n<DIV class=\"special\">\n";
        page += "<P>「表示」メニューから「翻訳」を選択したとき</P>\n";
        page += Choice("mode", 1, mode == 1, "英和文で翻訳結果を表示");
        page += Choice("mode", 2, mode == 2, "和文で翻訳結果を表示");
        page += "<HR>\n<P>新しいページを開いたとき</P>\n";
        page += Choice("init", 0, init == 0, "原文で表示（推奨）");
        page += Choice("init", 1, init == 1, "英和文で全て表示");
        page += Choice("init", 2, init == 2, "和文で全て表示");
        page += "</DIV>\n";
    }
    page += "</FORM>\n</BODY>\n</HTML>\n";
    // The literals are UTF-8, but the page declares x-sjis, so the finished text is converted to
    // code page 932.
    return ToNarrow(ToWide(page, CP_UTF8), 932);
}

}  // namespace

std::string MakerHomePage() {
    std::string value;
    ServerPrefFile().ReadString("MakerHomePage", value);
    return value.empty() ? "http://" + MakerHost() + "/" : value;
}

std::string StartPageResponse() {
    std::string profile;
    StartPageRecord record;
    if (Netscape6::ReadCurrentStartPage(profile, record)) {
        if (record.state == 1) {
            // An empty address falls back to the maker's page; only the redirect for kind 1 uses
            // it.
            const std::string url = record.url.empty() ? MakerHomePage() : record.url;
            if (record.startPageKind == 0) return ResourcePageResponse("kSideBar1");
            if (record.startPageKind == 2) return ResourcePageResponse("kSideBar2");
            if (record.startPageKind == 1) {
                return "HTTP/1.0 302 Moved Temporarily\r\nLocation: " + url + "\r\n\r\n\r\n";
            }
        } else if (record.state == 2 && record.startPageKind == 2) {
            return ResourcePageResponse("kSideBar3");
        }
    }
    // Reached without a current profile, in state 0, and for the combinations of state and kind
    // not handled above.
    return ResourcePageResponse("kSideBar");
}

std::string SideBarPageResponse(std::string_view path) {
    std::string profile;
    StartPageRecord record;
    // Only state 0 is advanced; a 2 written by the set-up stays.
    if (Netscape6::ReadCurrentStartPage(profile, record) && record.state == 0) {
        // The tab has been shown.
        record.state = 1;
        Netscape6::WriteStartPage(profile, record);
    }
    DWORD initial = kUntranslated;
    ServerPrefFile().ReadDWord("InitialPageTranslation", initial);
    bool on = false;
    Netscape6PrefFile().ReadBool("UseProxy", on);
    DWORD command = kBoth;
    Netscape6PrefFile().ReadDWord("CommandTranslation", command);
    int init = InitNumberOf(initial);
    int mode = ModeNumberOf(command);
    constexpr std::string_view kSubmission = "/SideBar?";
    // The comparison also copes with a path shorter than the prefix. An empty query still counts
    // as a submission, which is what unticking a lone box sends.
    if (path.compare(0, kSubmission.size(), kSubmission) == 0) {
        const QueryMap query = ParseQueryString(path.substr(kSubmission.size()));
        const auto type = query.find("type");
        // Browsers leave an unticked box out of the query, so a missing "type" means off.
        on = type != query.end() && type->second == "tenzo";
        // A number missing from the query keeps the stored choice; text that is no number becomes
        // 0.
        if (const auto it = query.find("init"); it != query.end()) init = std::atoi(it->second.c_str());
        if (const auto it = query.find("mode"); it != query.end()) mode = std::atoi(it->second.c_str());
        // Switching off also resets the choice for new pages, so 69 is stored even for "init=2";
        // the mode is kept.
        if (!on) init = 0;
        ServerPrefFile().WriteInt("InitialPageTranslation", static_cast<LONG>(InitCodeOf(init)));
        Netscape6PrefFile().WriteInt("UseProxy", on ? 1 : 0);
        Netscape6PrefFile().WriteInt("CommandTranslation", static_cast<LONG>(ModeCodeOf(mode)));
    }
    const std::string page = SideBarPage(on, init, mode);
    // The length is counted after the conversion, in bytes of the code page 932 text.
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(page.size()) + "\r\nContent-Type: text/html\r\n\r\n" +
           page;
}

}  // namespace mv::webproxy
