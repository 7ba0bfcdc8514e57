#pragma once
// The browser's context-menu entries of the suite: the editing model that
// turns the component list's offered entries into keys under the browser's
// MenuExt key (which the browser extension shows as its context-menu
// entries) and records the keys it wrote in the profile section
// "IEConextmenu". Text is in the registry's narrow form (UTF-8); key names
// are parsed in their code page 932 form, where the letter is byte 14 and
// the text starts at byte 17.

#include <memory>
#include <string>
#include <vector>

#include "addinsetup/client/browser_menu_entries.h"

namespace mv::addinsetup {

inline constexpr char kMenuProfileSection[] = "IEConextmenu";

struct CIEMenuExtItem {
    std::string text;
    std::string keyName;
    std::string script;
    int position = 0;
    int order = 0;
    int option = 63;
    int isDefault = 0;
};

// Comparison ignoring the case of ASCII letters.
bool EqualIgnoringCase(const std::string& a, const std::string& b);

class CIEMenuExtList {
public:
    int LoadComponentEntries();
    int ReadRegisteredEntries();
    int BuildAvailableList();
    int ResetToDefaults();
    int RemoveRegisteredEntries();
    int WriteRegisteredEntries();
    int HasRegisteredEntries() const;
    // Registration's sequence: the browser's entries back to the components' defaults.
    void ResetBrowserEntries();
    int IsComponentText(const std::string& text) const;

    int RegisteredCount() const { return static_cast<int>(registered_.size()); }
    int AvailableCount() const { return static_cast<int>(available_.size()); }
    int OfferedCount() const { return static_cast<int>(offered_.size()); }
    const std::string* RegisteredText(int i) const;
    const std::string* AvailableText(int i) const;
    int AddToRegistered(int i, int position);
    int RemoveFromRegistered(int i);
    int MoveRegistered(int i, int up);

    const std::vector<std::unique_ptr<CIEMenuExtItem>>& registered() const { return registered_; }
    const std::vector<std::unique_ptr<CIEMenuExtItem>>& available() const { return available_; }
    const std::vector<std::unique_ptr<CIEMenuExtItem>>& offered() const { return offered_; }

private:
    std::vector<std::unique_ptr<CIEMenuExtItem>> offered_;
    std::vector<std::unique_ptr<CIEMenuExtItem>> registered_;
    std::vector<std::unique_ptr<CIEMenuExtItem>> available_;
};

}  // namespace mv::addinsetup
