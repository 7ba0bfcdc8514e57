#pragma once
// The side-bar tab of the Netscape 6 browser: its start page (which helps
// the user add the tab) and the tab's own form, which switches translation
// on and off and chooses the display modes. The current profile's
// start-page record is kept by the browser's set-up in the Netscape6 file.

#include <string>
#include <string_view>

namespace mv::webproxy {

struct StartPageRecord {
    int state = 0;      // 0 until the tab was shown, then 1; the set-up may write 2
    bool flag = false;
    int kept1 = 0;
    int kept2 = 0;
    int startPageKind = 0;  // 0 blank page, 1 home page, 2 last visited page
    std::string url;
};

// "status=s0;s1;s2;s3;s4;url=…"; numbers that cannot be read stay 0.
StartPageRecord ParseStartPageRecord(std::string_view text);
std::string FormatStartPageRecord(const StartPageRecord& record);

// The whole answer to "/AddSideBar.htm": a built-in page or a redirect.
std::string StartPageResponse();
// The whole answer to a path beginning with "/SideBar"; a submission of the
// form ("/SideBar?…") stores the choices first.
std::string SideBarPageResponse(std::string_view path);

// Where a start page with no saved address goes (a setting).
std::string MakerHomePage();

}  // namespace mv::webproxy
