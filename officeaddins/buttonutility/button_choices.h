#pragma once
// Which component serves a panel button of an office add-in: the installed
// components of the component list whose entry's GroupID is the button's
// command number, the one with the lowest Order first, unless the user
// picked another for that host in the utility's window. Picks are kept per
// host under HKCU "Software\Merovance\TenzoAddinBtnUtil\<host>", one string
// value per command number.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mv::officeaddins {

inline constexpr char kButtonUtilityKey[] = "Software\\Merovance\\TenzoAddinBtnUtil";

struct PanelButton {
    std::int16_t command;
    const char* caption;  // UTF-8
};
// The panel buttons in toolbar order; the seventh sends 80.
inline constexpr std::array<PanelButton, 7> kPanelButtons = {{{10, "ルリズ！"},
                                                              {20, "読む"},
                                                              {30, "書く"},
                                                              {40, "辞書"},
                                                              {50, "聞く"},
                                                              {60, "ツール"},
                                                              {80, "設定"}}};

struct ButtonCandidate {
    std::string progId;
    std::string text;  // the entry's caption
};

// The installed components of the command's group, by ascending Order.
std::vector<ButtonCandidate> ButtonCandidates(std::int16_t command);

// What the user picked for the host's button; "" when nothing was picked or
// the host cannot name a key.
std::string PickedComponent(const std::string& host, std::int16_t command);
// Keeps the pick ("" forgets it); false when it could not be stored.
bool PickComponent(const std::string& host, std::int16_t command, const std::string& progId);

// The component that serves the button: the pick while it is installed for
// the command, else the first candidate; "" when none is installed.
std::string ButtonProgId(const std::string& host, std::int16_t command);

}  // namespace mv::officeaddins
