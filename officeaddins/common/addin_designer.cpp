/*
 * Connects an add-in to its host application and turns the commands of its toolbar into calls.
 * Connecting fetches the command bars and sets up the controls, recording in controls_ which of
 * them succeeded; disconnecting undoes this. A command's argument is decoded, split into key and
 * value and looked up as a row, and only rows marked in controls_ go on to the toolbar or to
 * RunClick. Standard exceptions from a click's handler end in the add-in's error report.
 */
#include "officeaddins/common/addin_designer.h"

#include "officeaddins/common/addin_help.h"
#include "officeaddins/common/addin_messages.h"
#include "platform/win32/codepage.h"

namespace mv::officeaddins {

namespace {

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

}  // namespace

std::u16string DecodeCommandArgument(std::u16string_view argument) {
    if (argument.find(u'%') == std::u16string_view::npos) return std::u16string(argument);
    std::string bytes;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        // Both digits must be present, so a "%4" at the very end stays as typed. Escapes are
        // gathered as bytes first because one character may need several: "%E3%81%82" is a single
        // kana.
        if (argument[i] == u'%' && i + 2 < argument.size() && HexValue(argument[i + 1]) >= 0 &&
            HexValue(argument[i + 2]) >= 0) {
            bytes += static_cast<char>(HexValue(argument[i + 1]) * 16 + HexValue(argument[i + 2]));
            i += 2;
        } else {
            bytes += ToNarrow(argument.substr(i, 1), CP_UTF8);
        }
    }
    std::u16string decoded;
    // Bytes that are not valid UTF-8, such as a lone "%FF", make the whole argument come back
    // undecoded.
    if (!TryToWide(bytes, CP_UTF8, decoded)) return std::u16string(argument);
    return decoded;
}

AddinDesigner::AddinDesigner(const AddinIdentity& identity, office::DocumentKind kind)
    : identity_(identity), kind_(kind), toolbar_(identity), panel_(identity) {}

void AddinDesigner::OnConnection(office::Application& application) {
    application_ = &application;
    controls_.fill(false);
    toolbar_.LoadOutputMode();
    // A failure in the host's own additions is reported, but the toolbar is still set up. Without
    // command bars, below, the connection ends early with no control marked.
    try {
        BeforeConnection(application);
    } catch (const std::exception& error) {
        ReportAddinError(identity_, error, u"");
    }
    try {
        bars_ = application.CommandBarsOf(kind_);
    } catch (const std::exception& error) {
        ReportAddinError(identity_, error, u"InitializeCommandBar");
        return;
    }
    const bool exist = toolbar_.InitializeCommandBar(*bars_);
    for (int row = 0; row < kControlCount; ++row) controls_[row] = toolbar_.SetupControl(row, exist);
    toolbar_.StoreCommandBars();
}

void AddinDesigner::OnDisconnection(int removeMode) {
    if (!LetDisconnectionRun(removeMode)) return;
    toolbar_.TerminateCommandBar();
    // bars_ is null when the connection could not get the command bars.
    if (bars_) toolbar_.StoreCommandBars();
    toolbar_.SaveOutputMode();
    controls_.fill(false);
    bars_.reset();
    application_ = nullptr;
}

void AddinDesigner::OnCommand(std::u16string_view argument) {
    const std::u16string decoded = DecodeCommandArgument(argument);
    const std::size_t equals = decoded.find(u'=');
    // Without an equals sign the position is npos, and substr then takes the whole argument as the
    // key.
    const std::u16string key = decoded.substr(0, equals);
    const int row = CommandTable::RowOfKey(key);
    if (row < 0 || !controls_[static_cast<std::size_t>(row)]) return;
    if (row == kRowOutputMode) {
        if (equals != std::u16string::npos) toolbar_.ChooseOutputEntry(std::u16string_view(decoded).substr(equals + 1));
        return;
    }
    RunClick(row);
}

void AddinDesigner::RunClick(int row) {
    try {
        switch (row) {
            case kRowEJTrans: OnTranslate(0); break;
            case kRowJETrans: OnTranslate(1); break;
            case kRowPanelCommandPref: panel_.ShowPanelPreferences(); break;
            case kRowAddinHelp: OpenAddinHelp(identity_); break;
            // The rows not named above are panel commands, told apart by the number derived from
            // their row.
            default:
                panel_.RunPanelCommand(PanelCommandNumber(row), std::u16string(CommandTable::ControlCaptions(row)),
                                       PanelText());
                break;
        }
    } catch (const std::exception& error) {
        ReportAddinError(identity_, error, u"");
    }
}

}  // namespace mv::officeaddins
