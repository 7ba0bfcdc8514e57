/*
 * Settles on one language and hands the same value to the client library and to the error pages.
 */
#include "webproxy/tenzo/proxy_ui_language.h"

#include <string>

#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/appbase/ui_language.h"
#include "webproxy/http/error_pages.h"

namespace mv::webproxy {

int ChooseProxyUILanguage() {
    client::MVCommonPrefsFile prefs;
    bool followSystem = true;
    prefs.ReadBool("UseOSUserDefaultUILanguage", followSystem);
    int language = client::CurrentUILanguage();
    std::string name;
    if (followSystem) {
        language = client::UILanguageFromUserLocale();
    } else if (prefs.ReadString("CurrentUILanguage", name)) {
        language = client::UILanguageFromName(name);
    } else {
        // The language still holds CurrentUILanguage() here, so a later start that does not follow
        // the system finds a name to read.
        prefs.WriteString("CurrentUILanguage", client::UILanguageName(language));
    }
    client::SetCurrentUILanguage(language);
    SetErrorPageLanguage(language);
    return language;
}

}  // namespace mv::webproxy
