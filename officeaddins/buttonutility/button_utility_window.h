#pragma once
// The utility's window: for one host, each panel button with the installed
// components that can serve it; OK keeps the choices. While it is on screen
// the program stays, whether or not a client still holds the utility.

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;

namespace mv::atl {
class ServerLock;
}

namespace mv::officeaddins {

class ButtonUtilityWindow : public QWidget {
public:
    explicit ButtonUtilityWindow(QWidget* parent = nullptr);
    ~ButtonUtilityWindow() override;

    // Shows the buttons of this host (UTF-8) with their current choices.
    void SetHost(const std::string& host);
    const std::string& Host() const { return host_; }
    // The choice box of the button with that command number.
    QComboBox* Choice(std::int16_t command) const;
    // Keeps every button's choice and closes.
    void Accept();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::string host_;
    QLabel* heading_;
    std::vector<QComboBox*> choices_;
    std::unique_ptr<atl::ServerLock> lock_;
};

// The program's one window, made on first use (on the main thread).
ButtonUtilityWindow& UtilityWindow();

}  // namespace mv::officeaddins
