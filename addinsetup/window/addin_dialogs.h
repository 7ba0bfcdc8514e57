#pragma once
// The add-in page's information dialogs: the supported applications (152)
// and the add-ins' versions (138).

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "addinsetup/dialogs/addin_dialogs.h"

class QTreeWidget;

namespace mv::addinsetup {

class AddinSetupCommands;

// Dialog 152: one row per application with whether it was detected and
// whether its add-in is registered.
class CSupportedAppsDlg final : public QDialog {
public:
    explicit CSupportedAppsDlg(QWidget* parent);
    // Before the dialog is shown; flags 1 detected, 2 registered.
    void AddRow(const std::string& name, unsigned short flags);
    QTreeWidget* List() const { return list_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();

    QTreeWidget* list_;
    std::vector<std::string> names_;
    std::vector<unsigned short> flags_;
};

// Dialog 138: the add-in files with a version block or missing (upper list)
// and those without one (lower list, with the file's time and size).
class CAddinVersionDlg final : public QDialog {
public:
    CAddinVersionDlg(AddinSetupCommands& commands, QWidget* parent);
    void AddFile(const std::string& label, const std::string& fileName);
    QTreeWidget* Upper() const { return upper_; }
    QTreeWidget* Lower() const { return lower_; }
    // The lists filled as at the dialog's start (done once, by the first show).
    void OnInitDialog();

protected:
    void showEvent(QShowEvent* event) override;

private:
    AddinSetupCommands& commands_;
    QTreeWidget* upper_;
    QTreeWidget* lower_;
    int upperRows_ = 0;
    int lowerRows_ = 0;
    bool initialised_ = false;
};

// The operations' dialogs as the main window opens them: the supported
// applications in dialog 152.
class WindowDialogs final : public QtAddinDialogs {
public:
    explicit WindowDialogs(QWidget* mainWindow) : QtAddinDialogs(mainWindow), mainWindow_(mainWindow) {}
    void SupportedApplications(const std::vector<SupportedApplication>& rows) override;

private:
    QWidget* mainWindow_;
};

}  // namespace mv::addinsetup
