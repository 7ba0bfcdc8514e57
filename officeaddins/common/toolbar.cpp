/*
 * Puts the add-in's controls on an office's command bars, finds them again by the key in their
 * command and takes them off at the end. InitializeCommandBar comes first, since it stores the
 * bars the later steps work on; SetupControl then handles one row per call, and
 * TerminateCommandBar cleans up. Edits go into a cached snapshot and are written out bar by bar.
 * The output mode travels from the setting to outputModeText_, into the drop-down's state when its
 * row is set up, and back into the text at termination, ready for SaveOutputMode.
 */
#include "officeaddins/common/toolbar.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "officeaddins/common/addin_messages.h"
#include "officeaddins/common/addin_settings.h"
#include "officeaddins/common/command_table.h"

namespace mv::officeaddins {

namespace {

constexpr std::u16string_view kServicePrefix = u"service:";

// A key belongs to the add-in when the command table has a row for it; a negative row means a
// foreign control, which is left alone.
bool IsOurKey(std::u16string_view key) { return CommandTable::RowOfKey(key) >= 0; }

using Controls = std::vector<office::CommandBarControl>;

// A control with this key at any depth.
bool Holds(const Controls& controls, std::u16string_view key) {
    for (const office::CommandBarControl& control : controls)
        if (KeyOfCommand(control.command) == key || Holds(control.children, key)) return true;
    return false;
}

bool HoldsOurs(const Controls& controls) {
    for (const office::CommandBarControl& control : controls)
        if (IsOurKey(KeyOfCommand(control.command)) || HoldsOurs(control.children)) return true;
    return false;
}

// Removes the first control with this key, searching submenus too.
bool RemoveFirst(Controls& controls, std::u16string_view key) {
    // Searches depth first, a control before its own submenu. The return straight after the erase
    // matters, because erasing invalidates the iterator.
    for (auto it = controls.begin(); it != controls.end(); ++it) {
        if (KeyOfCommand(it->command) == key) {
            controls.erase(it);
            return true;
        }
        if (RemoveFirst(it->children, key)) return true;
    }
    return false;
}

// Removes every control of the table at any depth; true when one went.
bool RemoveOurs(Controls& controls) {
    bool removed = false;
    // The recursive call stands left of ||, so it still runs once something has been removed; the
    // other way round, later submenus would be skipped.
    for (office::CommandBarControl& control : controls) removed = RemoveOurs(control.children) || removed;
    const std::size_t before = controls.size();
    std::erase_if(controls, [](const office::CommandBarControl& c) { return IsOurKey(KeyOfCommand(c.command)); });
    return removed || controls.size() != before;
}

}  // namespace

// Takes "service:Abc?Run=1" to "Run", and "service:Abc?Run" to the same key, since a missing "="
// keeps the whole rest. The ProgID is dropped, so callers compare keys alone.
std::u16string KeyOfCommand(std::u16string_view command) {
    if (command.substr(0, kServicePrefix.size()) != kServicePrefix) return {};
    const std::size_t question = command.find(u'?');
    if (question == std::u16string_view::npos) return {};
    std::u16string_view key = command.substr(question + 1);
    return std::u16string(key.substr(0, key.find(u'=')));
}

std::u16string CommandOfKey(std::u16string_view progId, std::u16string_view key) {
    return std::u16string(kServicePrefix) + std::u16string(progId) + u"?" + std::u16string(key);
}

// Index 1 gives the bilingual text and any other index the translation-only text, so no index
// leads to an empty result.
std::u16string OutputCombo::Text() const {
    return std::u16string(listIndex == 1 ? kBilingualText : kTranslationOnlyText);
}

void Toolbar::LoadOutputMode() {
    try {
        outputModeText_ = std::u16string(LoadedOutputModeText(
            GetSetting(identity_.settingsApplication, identity_.settingsSection, kOutputModeValue, kOutputModeUnset)));
    } catch (const std::exception& error) {
        // Clears the text so that a mode loaded earlier does not outlive a failed read.
        outputModeText_.clear();
        ReportAddinError(identity_, error, u"");
    }
}

void Toolbar::SaveOutputMode() {
    try {
        SaveSetting(identity_.settingsApplication, identity_.settingsSection, kOutputModeValue, outputModeText_);
    } catch (const std::exception& error) {
        ReportAddinError(identity_, error, u"");
    }
}

office::CommandBars& Toolbar::Bars() const {
    if (!bars_) throw std::logic_error("the add-in has no command bars");
    return *bars_;
}

// The returned reference, and pointers to bars inside it, hold only until snapshot_ is reset or a
// bar is added or erased.
std::vector<Toolbar::Bar>& Toolbar::Snapshot() {
    if (!snapshot_) {
        // Filled in a local first: if a bar cannot be read, snapshot_ stays unset and the next
        // call reads everything again instead of using half a list.
        std::vector<Bar> bars;
        for (const std::u16string& name : Bars().Names())
            bars.push_back({name, Bars().Caption(name), Bars().Controls(name)});
        snapshot_ = std::move(bars);
    }
    return *snapshot_;
}

// Expects a bar whose controls are already edited, usually one inside the snapshot. After a
// failure that bar no longer exists, so the exception has to take the caller out of its loop over
// the snapshot.
void Toolbar::Write(const Bar& bar) {
    try {
        Bars().Set(bar.name, bar.caption, bar.controls);
    } catch (...) {
        snapshot_.reset();  // the office holds what it holds
        throw;
    }
}

bool Toolbar::InitializeCommandBar(office::CommandBars& bars) {
    // Kept as a plain pointer without ownership: the bars must outlive the calls made on this
    // object.
    bars_ = &bars;
    toolbar_.clear();
    snapshot_.reset();
    try {
        try {
            for (const Bar& bar : Snapshot()) {
                // Either the resource name or the visible caption identifies the toolbar, so one
                // kept under another name is still found by its caption.
                if (bar.name == kToolbarResource || bar.caption == kToolbarName) {
                    toolbar_ = bar.name;
                    break;
                }
            }
        } catch (const std::exception&) {
            toolbar_.clear();  // a failing look-up leaves the add-in without a toolbar
            snapshot_.reset();
        }
        // The previous version's controls: at most one per bar and key, submenus included.
        for (Bar& bar : Snapshot()) {
            bool changed = false;
            for (int i = 0; i < CommandTable::OldControlCount(); ++i)
                changed = RemoveFirst(bar.controls, CommandTable::OldControlKeys(i)) || changed;
            if (changed) Write(bar);
        }
        // Controls found on some bar mean there is nothing to create. The user may have moved them
        // all away from the add-in's own toolbar, in which case the empty one is deleted.
        if (FindControlButton()) {
            DeleteToolbarIfEmpty();
            return true;
        }
        if (toolbar_.empty()) {
            toolbar_ = kToolbarResource;
            Bar bar{toolbar_, std::u16string(kToolbarName), {}};
            // Written before it joins the snapshot, so the cache never lists a toolbar the office
            // refused.
            Write(bar);
            Snapshot().push_back(bar);
            bars.ShowDockedAtTop(toolbar_);
        }
        return false;
    } catch (const std::exception& error) {
        ReportAddinError(identity_, error, u"InitializeCommandBar");
        return false;
    }
}

void Toolbar::UpdateControl(office::CommandBarControl& control, int row) {
    const CommandRow& r = CommandTable::Row(row);
    control.caption = r.caption;
    // Set before the image below, which is registered under this command.
    control.command = CommandOfKey(identity_.progId, r.key);
    control.begin_group = r.beginGroup;
    if (CommandTable::HasFace(row) && !faceFolder_.empty()) {
        // Straight to the office's image manager; a face that cannot be set
        // leaves the button without one.
        char name[16];
        // The row is padded to two digits: row 7 gives "face07.png".
        std::snprintf(name, sizeof name, "face%02d.png", row);
        try {
            Bars().SetImage(control.command, (faceFolder_ / name).string());
        } catch (const std::exception&) {
        }
    }
    // The drop-down starts from outputModeText_, so LoadOutputMode has to run before this row is
    // set up for the stored mode to show.
    if (r.type == kControlTypeDropdown) {
        // Width 80 and list 60 belong to the drop-down's own controller.
        SetCurrentOutputCombo(OutputCombo{OutputModeListIndex(outputModeText_)});
    }
}

// With controlsExist the row's controls are refreshed wherever they sit directly on a bar; a key
// found on no bar, or only inside submenus, gives false without a report. Otherwise one new
// control is appended to the add-in's toolbar.
bool Toolbar::SetupControl(int row, bool controlsExist) {
    try {
        const CommandRow& r = CommandTable::Row(row);
        if (controlsExist) {
            bool updated = false;
            for (Bar& bar : Snapshot()) {
                if (!Holds(bar.controls, r.key)) continue;
                // Only the controls directly on the bar are brought up to date.
                for (office::CommandBarControl& control : bar.controls) {
                    if (KeyOfCommand(control.command) != r.key) continue;
                    UpdateControl(control, row);
                    updated = true;
                }
                Write(bar);
            }
            return updated;
        }
        Bar* toolbar = nullptr;
        for (Bar& bar : Snapshot())
            if (!toolbar_.empty() && bar.name == toolbar_) toolbar = &bar;
        if (!toolbar) throw std::runtime_error("the add-in has no toolbar");
        office::CommandBarControl control;
        // Filled in before push_back, which stores a copy; later changes to the local control
        // would not reach the bar.
        UpdateControl(control, row);
        toolbar->controls.push_back(control);
        Write(*toolbar);
        return true;
    } catch (const std::exception& error) {
        ReportAddinError(identity_, error, u"");
        return false;
    }
}

bool Toolbar::FindControlButton() {
    try {
        for (const Bar& bar : Snapshot())
            if (HoldsOurs(bar.controls)) return true;
        return false;
    } catch (const std::exception& error) {
        ReportAddinError(identity_, error, u"FindControlButton");
        return false;
    }
}

bool Toolbar::DeleteAllControlButtons() {
    try {
        for (Bar& bar : Snapshot())
            if (RemoveOurs(bar.controls)) Write(bar);
        // Images are registered by command, not stored in the bars, so they are removed
        // separately. One that cannot be removed does not stop the others.
        for (int row = 0; row < kControlCount; ++row) {
            if (!CommandTable::HasFace(row)) continue;
            try {
                Bars().RemoveImage(CommandOfKey(identity_.progId, CommandTable::ControlKeys(row)));
            } catch (const std::exception&) {
            }
        }
        return true;
    } catch (const std::exception& error) {
        ReportAddinError(identity_, error, u"DeleteAllControlButtons");
        return false;
    }
}

// A toolbar that still holds controls, such as ones the user added, is kept. After a deletion
// toolbar_ is empty, and SetupControl can then make no new control until InitializeCommandBar has
// run again.
void Toolbar::DeleteToolbarIfEmpty() {
    if (toolbar_.empty()) return;
    std::vector<Bar>& bars = Snapshot();
    auto it = std::find_if(bars.begin(), bars.end(), [&](const Bar& bar) { return bar.name == toolbar_; });
    if (it == bars.end() || !it->controls.empty()) return;
    Bars().Delete(toolbar_);
    bars.erase(it);
    toolbar_.clear();
}

void Toolbar::TerminateCommandBar() {
    try {
        // Read before the check for bars, so the choice is kept even without them. With no
        // drop-down this throws and the text loaded earlier stays.
        outputModeText_ = GetOutputComboText();
    } catch (const std::exception&) {
    }
    if (!bars_) return;
    snapshot_.reset();  // the user may have changed the bars meanwhile
    DeleteAllControlButtons();
    try {
        DeleteToolbarIfEmpty();
    } catch (const std::exception&) {
    }
}

bool Toolbar::StoreCommandBars() {
    try {
        Bars().Store();
        return true;
    } catch (const std::exception& error) {
        ReportAddinError(identity_, error, u"");
        return false;
    }
}

std::u16string Toolbar::GetOutputComboText() const {
    if (!combo_) throw std::logic_error("the add-in has no output-mode drop-down");
    return combo_->Text();
}

bool Toolbar::IsBilingualOutput() const {
    try {
        return IsBilingualText(GetOutputComboText());
    } catch (const std::exception& error) {
        ReportAddinError(identity_, error, u"");
        return false;
    }
}

// A text that matches neither entry leaves the current choice as it was.
bool Toolbar::ChooseOutputEntry(std::u16string_view entry) {
    if (!combo_) return false;
    if (entry == kBilingualText) {
        combo_->listIndex = 1;
    } else if (entry == kTranslationOnlyText) {
        combo_->listIndex = 2;
    } else {
        return false;
    }
    return true;
}

}  // namespace mv::officeaddins
