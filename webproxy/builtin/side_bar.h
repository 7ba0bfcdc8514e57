#pragma once
// The side-bar tab of the Netscape 6 browser: its start page (which helps
// the user add the tab) and the tab's own form, which switches translation
// on and off and chooses the display modes. The current profile's
// start-page record comes from the browser's profile code.

#include <string>
#include <string_view>

#include "webproxy/builtin/netscape_profiles.h"

namespace mv::webproxy {

// The whole answer to "/AddSideBar.htm": a built-in page or a redirect.
std::string StartPageResponse();
// The whole answer to a path beginning with "/SideBar"; a submission of the
// form ("/SideBar?…") stores the choices first.
std::string SideBarPageResponse(std::string_view path);

// Where a start page with no saved address goes (a setting).
std::string MakerHomePage();

}  // namespace mv::webproxy
