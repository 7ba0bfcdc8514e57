#pragma once
// The example programs' toolbar: a label under every button (the tooltip
// part of the command's string), buttons the user may remove and move with
// Reset back to the loaded set, and the arrangement and label choice kept
// in the registry. The context-menu bar adds the two commands that switch
// the labels and rearrange the buttons.

#include <string>
#include <vector>

#include <QColor>
#include <QIcon>
#include <QToolBar>

#include "platform/win32/types.h"

class QMenu;

namespace mv::applet {

struct PiloToolButton {
    UINT command = 0;  // 0 for a separator
    QIcon icon;
};

// Our own button art: one character on a coloured tile, 16 x 15.
QIcon LetterButtonPicture(const char* character, QColor colour);

class CPiloToolBar2 : public QToolBar {
public:
    static constexpr int kPlainWidth = 24;
    static constexpr int kPlainHeight = 22;

    explicit CPiloToolBar2(QWidget* parent = nullptr);

    // Takes the buttons as the saved set and shows them.
    bool LoadToolBar(const std::vector<PiloToolButton>& buttons);
    // The label of a command: its string after the last line break, " "
    // when that is empty or there is no string.
    static QString GetButtonText(UINT command);

    void SetShowLabel(bool show);
    bool IsShowLabel() const { return showLabel_; }
    QSize LabelButtonSize() const { return labelSize_; }

    // The current arrangement, as command ids (0 a separator).
    std::vector<UINT> Arrangement() const;
    void SetArrangement(const std::vector<UINT>& commands);
    void InsertButton(int index, UINT command);
    void RemoveButton(int index);
    void MoveButton(int from, int to);
    // Reset: the buttons and order of the last LoadToolBar.
    void RestoreSavedButtons();
    const std::vector<PiloToolButton>& SavedButtons() const { return saved_; }
    // The loaded buttons that are not on the bar, in the loaded order.
    std::vector<UINT> AvailableButtons() const;
    const PiloToolButton* Saved(UINT command) const;
    QString ButtonLabel(UINT command) const { return ButtonText(command); }

    // The customise dialog, modal; button sizes are set again after it.
    void Customize();
    // The dialog's Reset and Help.
    virtual void OnReset() { RestoreSavedButtons(); }
    virtual void OnCustomHelp() {}

    // "BarState" (the arrangement) and "ShowLabel" under `key` (HKCU); a
    // missing value leaves the current state.
    void RestoreBarState(const std::string& key);
    void SaveBarState(const std::string& key) const;

    // The button of a command, for its size and tooltip.
    QWidget* ButtonOf(UINT command) const;
    // Whether the buttons' tooltips show: only while the labels do not.
    virtual bool ShowsToolTips() const { return !showLabel_; }

    // Eats the buttons' tooltips while labels show.
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    // The label under a command's button; the command's string by default.
    virtual QString ButtonText(UINT command) const { return GetButtonText(command); }
    // The tooltip of a command's button; its label by default.
    virtual QString ButtonToolTip(UINT command) const { return ButtonText(command); }
    // Called after the buttons were made again.
    virtual void ButtonsRebuilt() {}

private:
    void Rebuild(const std::vector<UINT>& commands);
    void ApplyButtonSizes();

    std::vector<PiloToolButton> saved_;
    std::vector<UINT> current_;
    bool showLabel_ = false;
    QSize labelSize_{kPlainWidth, kPlainHeight};
};

class CPiloContextToolBar : public CPiloToolBar2 {
public:
    explicit CPiloContextToolBar(QWidget* parent = nullptr);

    void SetCommandIds(UINT showLabel, UINT customize) {
        showLabelCommand_ = showLabel;
        customizeCommand_ = customize;
    }
    // The bar's menu; none while either command id is 0.
    QMenu* BuildContextMenu();
    // The label command: labels switched, then the hook.
    void ToggleShowLabel();
    virtual void OnShowLabelChanged(bool) {}
    // The customise command: the dialog, then the hook.
    void CustomizeCommand();
    virtual void OnCustomized() {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    UINT showLabelCommand_ = 0;
    UINT customizeCommand_ = 0;
};

}  // namespace mv::applet
