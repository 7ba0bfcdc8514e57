#include "officeaddins/common/toolbar.h"

#include <stdexcept>

#include "officeaddins/common/addin_messages.h"
#include "officeaddins/common/addin_settings.h"
#include "officeaddins/common/command_table.h"

namespace mv::officeaddins {

namespace {

constexpr std::u16string_view kServicePrefix = u"service:";

bool IsOurKey(std::u16string_view key) { return CommandTable::RowOfKey(key) >= 0; }

}  // namespace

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

std::u16string OutputCombo::Text() const {
    return std::u16string(listIndex == 1 ? kBilingualText : kTranslationOnlyText);
}

void Toolbar::LoadOutputMode() {
    try {
        outputModeText_ = std::u16string(LoadedOutputModeText(
            GetSetting(kSettingsApplication, identity_.settingsSection, kOutputModeValue, kOutputModeUnset)));
    } catch (const std::exception& error) {
        outputModeText_.clear();
        ReportAddinError(identity_, error, u"");
    }
}

void Toolbar::SaveOutputMode() {
    try {
        SaveSetting(kSettingsApplication, identity_.settingsSection, kOutputModeValue, outputModeText_);
    } catch (const std::exception& error) {
        ReportAddinError(identity_, error, u"");
    }
}

office::CommandBars& Toolbar::Bars() const {
    if (!bars_) throw std::logic_error("the add-in has no command bars");
    return *bars_;
}

bool Toolbar::InitializeCommandBar(office::CommandBars& bars) {
    bars_ = &bars;
    toolbar_.clear();
    try {
        try {
            for (const std::u16string& name : bars.Names()) {
                if (name == kToolbarResource || bars.Caption(name) == kToolbarName) {
                    toolbar_ = name;
                    break;
                }
            }
        } catch (const std::exception&) {
            toolbar_.clear();  // a failing look-up leaves the add-in without a toolbar
        }
        // The previous version's controls: at most one per bar and key.
        for (int i = 0; i < CommandTable::OldControlCount(); ++i) {
            const std::u16string_view old = CommandTable::OldControlKeys(i);
            for (const std::u16string& name : bars.Names()) {
                std::vector<office::CommandBarControl> controls = bars.Controls(name);
                for (auto it = controls.begin(); it != controls.end(); ++it) {
                    if (KeyOfCommand(it->command) != old) continue;
                    controls.erase(it);
                    bars.Set(name, bars.Caption(name), controls);
                    break;
                }
            }
        }
        if (FindControlButton()) {
            DeleteToolbarIfEmpty();
            return true;
        }
        if (toolbar_.empty()) {
            toolbar_ = kToolbarResource;
            bars.Set(toolbar_, std::u16string(kToolbarName), {});
        }
        return false;
    } catch (const std::exception& error) {
        ReportAddinError(identity_, error, u"InitializeCommandBar");
        return false;
    }
}

std::vector<std::u16string> Toolbar::BarsHolding(std::u16string_view key) {
    std::vector<std::u16string> holding;
    for (const std::u16string& name : Bars().Names()) {
        for (const office::CommandBarControl& control : Bars().Controls(name)) {
            if (KeyOfCommand(control.command) == key) {
                holding.push_back(name);
                break;
            }
        }
    }
    return holding;
}

void Toolbar::UpdateControl(office::CommandBarControl& control, int row) {
    const CommandRow& r = CommandTable::Row(row);
    control.caption = r.caption;
    control.command = CommandOfKey(identity_.progId, r.key);
    control.begin_group = r.beginGroup;
    if (r.type == kControlTypeDropdown) {
        // Width 80 and list 60 belong to the drop-down's own controller.
        SetCurrentOutputCombo(OutputCombo{OutputModeListIndex(outputModeText_)});
    }
}

bool Toolbar::SetupControl(int row, bool controlsExist) {
    try {
        const CommandRow& r = CommandTable::Row(row);
        if (controlsExist) {
            bool updated = false;
            for (const std::u16string& name : BarsHolding(r.key)) {
                std::vector<office::CommandBarControl> controls = Bars().Controls(name);
                for (office::CommandBarControl& control : controls) {
                    if (KeyOfCommand(control.command) != r.key) continue;
                    UpdateControl(control, row);
                    updated = true;
                }
                Bars().Set(name, Bars().Caption(name), controls);
            }
            return updated;
        }
        if (toolbar_.empty() || !Bars().Has(toolbar_)) throw std::runtime_error("the add-in has no toolbar");
        std::vector<office::CommandBarControl> controls = Bars().Controls(toolbar_);
        office::CommandBarControl control;
        UpdateControl(control, row);
        controls.push_back(control);
        Bars().Set(toolbar_, Bars().Caption(toolbar_), controls);
        return true;
    } catch (const std::exception& error) {
        ReportAddinError(identity_, error, u"");
        return false;
    }
}

bool Toolbar::FindControlButton() {
    try {
        for (const std::u16string& name : Bars().Names())
            for (const office::CommandBarControl& control : Bars().Controls(name))
                if (IsOurKey(KeyOfCommand(control.command))) return true;
        return false;
    } catch (const std::exception& error) {
        ReportAddinError(identity_, error, u"FindControlButton");
        return false;
    }
}

bool Toolbar::DeleteAllControlButtons() {
    try {
        for (const std::u16string& name : Bars().Names()) {
            std::vector<office::CommandBarControl> controls = Bars().Controls(name);
            const std::size_t before = controls.size();
            std::erase_if(controls, [](const office::CommandBarControl& c) { return IsOurKey(KeyOfCommand(c.command)); });
            if (controls.size() != before) Bars().Set(name, Bars().Caption(name), controls);
        }
        return true;
    } catch (const std::exception& error) {
        ReportAddinError(identity_, error, u"DeleteAllControlButtons");
        return false;
    }
}

void Toolbar::DeleteToolbarIfEmpty() {
    if (toolbar_.empty() || !Bars().Has(toolbar_)) return;
    if (!Bars().Controls(toolbar_).empty()) return;
    Bars().Delete(toolbar_);
    toolbar_.clear();
}

void Toolbar::TerminateCommandBar() {
    try {
        outputModeText_ = GetOutputComboText();
    } catch (const std::exception&) {
    }
    if (!bars_) return;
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
