#pragma once
// The preferences editor's only window: a modeless sheet with the font and
// add-in pages, its own OK, Cancel and Help buttons (a modeless sheet hides
// the standard ones) and its position kept between runs. Whoever owns it hears when it is
// shown or hidden and how it was closed.

#include "clientbase/qt/property_sheet_base.h"
#include "options/font_options.h"
#include "options/office_suite_access.h"

class QMenu;
class QPushButton;

namespace mv::options {

class ConfigDialogOwner {
public:
    // The sheet became visible (true) or hidden (false).
    virtual void SheetVisibilityChanged(bool visible) = 0;
    // OK (cancelled false) or Cancel (true); the owner saves and hides.
    virtual void OwnerClosed(bool cancelled) = 0;

protected:
    ~ConfigDialogOwner() = default;
};

class ConfigDialog : public client::PropertySheetBase {
    Q_OBJECT

public:
    static constexpr int kButtonWidth = 80;
    static constexpr int kButtonHeight = 24;
    static constexpr int kButtonMargin = 7;
    static constexpr int kButtonStep = 82;
    static constexpr int kButtonStrip = 34;

    // The font page, then the add-in page (null office: this system's).
    ConfigDialog(ConfigDialogOwner* owner, FontOptions::LanguageSource languages = {},
                 std::shared_ptr<OfficeSuiteAccess> office = nullptr);
    ~ConfigDialog() override;

    // Creates the window: the remembered page, the buttons, the stored
    // position (else the centre of the screen). Not shown yet.
    void OnInitDialog();
    void OnOK();
    void OnCancel();
    void OnHelp();
    // Every page stores itself when it was shown.
    void SaveAllPages();
    void SaveWindowPosition();

    QPushButton* Button(int id) const;
    void ForgetOwner() { owner_ = nullptr; }

    // The window system keeps its own system menu: the sheet's additions
    // (a separator and the about box, command 16) open as its context menu
    // and with Alt+Space.
    static constexpr int kAboutCommand = 16;
    QMenu* SystemMenu();
    // Commands 16 to 31 open the about box, the close group acts as Cancel;
    // false for any other command (left to the window system).
    bool OnSysCommand(int command);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override { OnCancel(); }

private:
    void PlaceButtons();

    ConfigDialogOwner* owner_;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* help_ = nullptr;
    QMenu* systemMenu_ = nullptr;
    bool visible_ = false;
};

}  // namespace mv::options
