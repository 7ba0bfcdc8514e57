#pragma once
// Options dialogs as property sheets. Each page comes from the dialog
// template of its number in the current user-interface language and lives
// the same way: it loads its values from the preferences when first shown,
// is checked before the user leaves it, and stores its values when the sheet
// is confirmed. The sheet owns its pages, sits just below the top of its
// parent and inside the work area, and remembers, per program, which page
// was open last.

#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QIcon>
#include <QWidget>

#include "clientbase/qt/template_dialog.h"

class QDialogButtonBox;
class QStackedWidget;
class QTabBar;

namespace mv::client {

class RegistryInterface;

class PropertyPageBase : public QWidget {
    Q_OBJECT

public:
    explicit PropertyPageBase(int dialogNumber);

    const std::string& TemplateName() const { return templateName_; }
    // The tab's title: the template's caption.
    QString Title() const;
    QWidget* Control(int id) const { return controls_.Control(id); }
    TemplateControls& Controls() { return controls_; }
    bool IsInitialised() const { return initialised_; }

    // Reloads when shown and stores when left, not only at the end.
    void SetReloadAndSaveOnSwitch(bool on) { reloadAndSaveOnSwitch_ = on; }

    // Checks the box from a 0/1 preference; a missing one is written with
    // the default first.
    void InitCheckFromPref(RegistryInterface& preferences, const char* name, int checkBoxId, int defaultValue);
    // Writes the box's state (0 or 1) when it differs from the stored value.
    void SaveCheckToPref(RegistryInterface& preferences, const char* name, int checkBoxId);

    // The page's life, called by the sheet.
    void InitialiseIfNeeded();
    void OnSetActive();
    // False: the page stays active.
    virtual bool OnKillActive();
    void OnApply();

    // True when the values may be kept; true in the base.
    virtual bool ValidatePage() { return true; }
    virtual void LoadFromPreferences() = 0;
    virtual void SaveToPreferences() = 0;
    // Enables and disables controls after a change; empty in the base.
    virtual void UpdateControls() {}

private:
    std::string templateName_;
    const DialogTemplate* template_;
    TemplateControls controls_;
    bool reloadAndSaveOnSwitch_ = false;
    bool initialised_ = false;
};

class PropertySheetBase : public QDialog {
    Q_OBJECT

public:
    PropertySheetBase(const QString& caption, QWidget* parent, int firstPage, QIcon icon = {});
    ~PropertySheetBase() override;

    // The sheet owns the pages, in the order they are added.
    void AddPage(std::unique_ptr<PropertyPageBase> page);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    PropertyPageBase* Page(int index) const { return pages_[static_cast<std::size_t>(index)].get(); }
    int ActiveIndex() const { return active_; }
    // Switches pages as a click on the tab does: refused when the page being
    // left does not validate.
    bool SetActivePage(int index);
    void SetHideApply(bool hide) { hideApply_ = hide; }

    // Builds the sheet, restores the remembered page, runs the modal loop.
    // 1 after OK, 2 after Cancel.
    int DoModal();
    // Builds the sheet as a modeless one (the standard buttons hidden, the
    // program gives its own) and restores the remembered page; not shown.
    void CreateModeless();
    bool IsModeless() const { return modeless_; }

    // The sheet's OK and Cancel buttons.
    virtual void PressOK();
    void PressCancel();
    void reject() override { PressCancel(); }

protected:
    // The Apply button: leaves the active page (false when it refuses) and
    // stores every page that has been shown.
    bool ApplyNow();
    // Remembers the page count and the active page under the state key.
    virtual void SaveState();
    // Opens the remembered page when the stored count equals the sheet's.
    virtual void RestoreState();
    virtual void BeforeApply() {}
    virtual void AfterApply() {}
    // ApplicationInfo's application name in the base.
    virtual std::string StateKey() const;
    // Moves the sheet to at least 25 pixels below its parent's top, then into
    // the work area.
    virtual void PositionNearParent();

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build();

    int firstPage_;
    std::vector<std::unique_ptr<PropertyPageBase>> pages_;
    bool hideApply_ = true;
    QIcon icon_;
    int active_ = -1;
    bool built_ = false;
    bool modeless_ = false;
    bool positioned_ = false;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace mv::client
