#pragma once
// The add-in manager's six small dialogs (about box 100, context-menu entries
// 139, panel start 151, running programs 148, copy question 165, removal box
// 141) and QtAddinDialogs, which opens them for the document's operations
// over the main window. Each control can be reached by its number.

#include <QDialog>
#include <QTimer>
#include <map>
#include <string>
#include <vector>

#include "addinsetup/addin_operations.h"

class QBoxLayout;
class QCheckBox;
class QListWidget;
class QPushButton;

namespace mv::addinsetup {

class CIEMenuExtList;
class CPiloAddinSetupDoc;

// A dialog whose controls are kept by their numbers.
class AddinDialogBase : public QDialog {
public:
    using QDialog::QDialog;
    QWidget* Control(int id) const;

protected:
    template <typename T>
    T* Keep(int id, T* control) {
        controls_[id] = control;
        return control;
    }
    // Over the owner window, else over the screen.
    void CentreOverOwner();
    // Buttons 1 (default, accepts) and 2 (rejects) in a row below.
    void AddAnswerButtons(QBoxLayout* layout, const char* yes, const char* no, bool centred);

private:
    std::map<int, QWidget*> controls_;
};

class CAboutDlg final : public AddinDialogBase {
public:
    CAboutDlg(const std::string& productName, QWidget* parent);
};

class CIEContextMenuDlg final : public AddinDialogBase {
public:
    CIEContextMenuDlg(CIEMenuExtList& entries, QWidget* parent);

    QListWidget* Available() const { return available_; }
    QListWidget* Registered() const { return registered_; }
    void OnAdd();
    void OnRemove();
    void OnReset();
    void OnUp();
    void OnDown();

private:
    void Fill();
    void UpdateButtons();

    CIEMenuExtList& entries_;
    QListWidget* available_;
    QListWidget* registered_;
};

class CPanelStartDlg final : public AddinDialogBase {
public:
    CPanelStartDlg(bool startWithTools, QWidget* parent);
    bool startWithTools() const { return flag_; }
    void accept() override;

private:
    QCheckBox* check_;
    bool flag_;
};

class CRunningAppsDlg final : public AddinDialogBase {
public:
    CRunningAppsDlg(const std::vector<std::string>& names, QWidget* parent);
};

class CCopyUserDataDlg final : public AddinDialogBase {
public:
    explicit CCopyUserDataDlg(QWidget* parent);
    bool overwriteExisting() const { return overwriteExisting_; }
    void accept() override;

private:
    QCheckBox* keep_;
    bool overwriteExisting_ = false;
};

// Shows "アドインを解除しています..." and runs the removal step of its kind
// at the first tick of a 500 ms timer; a host that runs (kinds 1-6) ends it
// before it shows.
class CRemovingAddinDlg final : public AddinDialogBase {
public:
    CRemovingAddinDlg(CPiloAddinSetupDoc& doc, int kind, QWidget* parent);
    // Always kDialogOk.
    int DoModal();
    bool removed() const { return removed_; }

private:
    void RunRemoval();

    CPiloAddinSetupDoc& doc_;
    int kind_;
    QTimer timer_;
    bool removed_ = false;
};

// The dialogs of the document's operations, owned by the main window.
class QtAddinDialogs : public AddinDialogs {
public:
    explicit QtAddinDialogs(QWidget* mainWindow) : mainWindow_(mainWindow) {}

    void About(const std::string& productName) override;
    int IEContextMenu(CIEMenuExtList& entries) override;
    int PanelStart(bool& startWithTools) override;
    void RunningApps(const std::vector<std::string>& names) override;
    int CopyUserData(bool& overwriteExisting) override;
    int RemovingAddin(CPiloAddinSetupDoc& doc, int kind) override;
    std::string BrowseFolder(const std::string& title, const std::string& initial) override;
    // A plain list of the rows; the window may bring its own dialog.
    void SupportedApplications(const std::vector<SupportedApplication>& rows) override;
    void BringToFront() override;
    void SetWaitCursor(bool on) override;

private:
    QWidget* mainWindow_;
};

}  // namespace mv::addinsetup
