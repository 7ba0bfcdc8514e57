#pragma once
// The browser's context-menu entries the add-in manager writes: one key of
// ours per entry under the browser's MenuExt key, named
// "<brand>(&<letter>) <text>", its default value the entry's script
// ("res://<module>/<page>") and "Contexts" its option bits. The browser
// extension reads them to make its entries. Names are parsed in their code
// page 932 form, where the letter is byte 14 and the text starts at byte 17.

#include <optional>
#include <string>
#include <vector>

namespace mv::addinsetup {

inline constexpr char kBrowserMenuExtKey[] = "Software\\Microsoft\\Internet Explorer\\MenuExt";
inline constexpr char kMenuBrand[] = "テンゾ英和！";
// The brand's length in code page 932.
inline constexpr std::size_t kMenuBrandBytes = 12;

// "<brand>(&<letter>) <text>" for position 0 = A, 1 = B, ...
std::string MenuKeyName(int position, const std::string& text);
// True for a name of the form "<brand>(&<letter>) <text>", with the letter
// and the text; any other name (also one that merely contains the brand) is
// not one of ours.
bool ParseMenuKeyName(const std::string& name, char& letter, std::string& text);

struct BrowserMenuEntry {
    std::string keyName;
    char letter = 'A';
    std::string script;  // the key's default value
    int page = 0;        // the number the script ends in, 0 when none
    unsigned contexts = 63;
};

// Our entries in the order of their letters; none when the browser's key
// does not exist (the add-in manager has never written it).
std::optional<std::vector<BrowserMenuEntry>> ReadBrowserMenuEntries();

}  // namespace mv::addinsetup
