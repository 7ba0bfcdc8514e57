#pragma once
// The editor's toolbar: the labelled toolbar with the editor's labels and
// default set (reset by command 145), and the dictionary button's arrow when
// more than one dictionary is listed. The arrow's menu is filled by the
// frame each time it opens.

#include <cstddef>
#include <functional>

#include "examples/applet/qt/pilo_toolbar.h"

class QMenu;

namespace mv::examples {

inline constexpr UINT ID_TOOLBAR_RESET = 145;
inline constexpr UINT ID_TOOLBAR_SHOW_LABEL_MENU = 146;
inline constexpr UINT ID_TOOLBAR_CUSTOMIZE_MENU = 147;
inline constexpr UINT ID_LOOK_UP_DICTIONARY = 33008;

struct EditorToolBarLabel {
    UINT command;
    const char* label;
    bool defaultSet;
};
// Toolbar 128's buttons in order, with their labels.
extern const EditorToolBarLabel kToolBarLabelTable[11];

class CEditorToolBar final : public applet::CPiloContextToolBar {
public:
    explicit CEditorToolBar(QWidget* parent = nullptr);

    // Toolbar 128 with our pictures; the dictionary button gets its arrow
    // when more than one dictionary is listed. Then the default set.
    bool LoadEditorToolBar(std::size_t dictionaryCount);
    // The default set, in the loaded order; also the customise dialog's Reset.
    void ResetButtons();
    void OnReset() override { ResetButtons(); }
    bool HasDropDown() const { return dropDown_; }
    // The arrow's menu; `fill` runs each time before it opens.
    QMenu* DropDownMenu() const { return dropDownMenu_; }
    void SetDropDownFiller(std::function<void(QMenu*)> fill) { fill_ = std::move(fill); }
    // The labels in button order.
    QStringList Labels() const;

protected:
    QString ButtonText(UINT command) const override;
    void ButtonsRebuilt() override;

private:
    bool dropDown_ = false;
    QMenu* dropDownMenu_ = nullptr;
    std::function<void(QMenu*)> fill_;
};

}  // namespace mv::examples
