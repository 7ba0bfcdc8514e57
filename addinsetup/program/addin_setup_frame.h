#pragma once
// The add-in manager's main frame. Until the settings pages come, an empty
// frame titled with the program's name.

#include <QMainWindow>

namespace mv::addinsetup {

class CPiloAddinSetupApp;

class AddinSetupFrame final : public QMainWindow {
public:
    explicit AddinSetupFrame(CPiloAddinSetupApp& app);

protected:
    // A closed frame ends the program when the user has control of it; a
    // COM-started one ends when its client lets go.
    void closeEvent(QCloseEvent* event) override;

private:
    CPiloAddinSetupApp& app_;
};

}  // namespace mv::addinsetup
