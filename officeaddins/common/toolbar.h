#pragma once
// The toolbar module (modToolbar) over an office's command bars: the twelve
// controls of the command table made on the toolbar "テンゾ英和！ルリズ翻訳",
// found again by key wherever the user moved them, removed at the end; the
// output-mode setting and the drop-down's state.
//
// A control's key travels in its command "service:<ProgID>?<key>"; clicking
// it dispatches that command to the add-in's designer.

#include <filesystem>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "officeaddins/common/addin_identity.h"
#include "platform/hosts/office/office_model.h"

namespace mv::officeaddins {

// Where a new toolbar of the add-in is kept in the program's configuration.
inline constexpr std::u16string_view kToolbarResource = u"private:resource/toolbar/custom_toolbar_tenzo_rurizu";

// The control's key: what follows "?" in a "service:" command (up to an "="),
// or empty for any other command.
std::u16string KeyOfCommand(std::u16string_view command);
// "service:<ProgID>?<key>".
std::u16string CommandOfKey(std::u16string_view progId, std::u16string_view key);

// The drop-down's state: its two entries and the one chosen.
struct OutputCombo {
    int listIndex = 1;  // 1 "対訳", 2 "訳のみ"
    std::u16string Text() const;
};

class Toolbar {
public:
    explicit Toolbar(const AddinIdentity& identity) : identity_(identity) {}
    Toolbar(const Toolbar&) = delete;
    Toolbar& operator=(const Toolbar&) = delete;

    // Reads the output-mode setting ("##" unset is "対訳"); an error is reported
    // and leaves the text empty.
    void LoadOutputMode();
    // Writes the output-mode text; an error is reported.
    void SaveOutputMode();
    const std::u16string& OutputModeText() const { return outputModeText_; }

    // Remembers the bars, removes old controls, makes the toolbar when none of
    // the twelve controls exists anywhere; true when they already exist. An
    // error is reported naming "InitializeCommandBar" and gives false.
    bool InitializeCommandBar(office::CommandBars& bars);
    // Makes or updates one row's control; false (reported, empty place) on failure.
    bool SetupControl(int row, bool controlsExist);
    // True when any of the twelve keys is on any bar.
    bool FindControlButton();
    // Removes every control with one of the twelve keys from every bar.
    bool DeleteAllControlButtons();
    // The end: the drop-down's text kept, the controls removed, an emptied
    // toolbar deleted; every step goes on after an error.
    void TerminateCommandBar();
    // Writes the bars into the profile; false (reported) on failure.
    bool StoreCommandBars();

    // The drop-down's text; throws std::logic_error when there is no drop-down.
    std::u16string GetOutputComboText() const;
    // True when the drop-down reads exactly "対訳"; an error is reported and gives false.
    bool IsBilingualOutput() const;
    void SetCurrentOutputCombo(std::optional<OutputCombo> combo) { combo_ = combo; }
    bool HasOutputCombo() const { return combo_.has_value(); }
    // An entry chosen in the drop-down; false for a text that is no entry.
    bool ChooseOutputEntry(std::u16string_view entry);

    // Where the button faces face01.png … face11.png are; none without one.
    void SetFaceFolder(std::filesystem::path folder) { faceFolder_ = std::move(folder); }

    // The add-in's toolbar, or empty when it has none.
    const std::u16string& ToolbarResource() const { return toolbar_; }

private:
    struct Bar {
        std::u16string name;
        std::u16string caption;
        std::vector<office::CommandBarControl> controls;
    };
    office::CommandBars& Bars() const;
    // Every bar with its controls, read once per connection and kept while
    // only the add-in changes them.
    std::vector<Bar>& Snapshot();
    void Write(const Bar& bar);
    void UpdateControl(office::CommandBarControl& control, int row);
    void DeleteToolbarIfEmpty();

    const AddinIdentity& identity_;
    office::CommandBars* bars_ = nullptr;
    std::u16string toolbar_;
    std::optional<OutputCombo> combo_;
    std::optional<std::vector<Bar>> snapshot_;
    std::filesystem::path faceFolder_;
    std::u16string outputModeText_;
};

}  // namespace mv::officeaddins
