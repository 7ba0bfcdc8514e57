#pragma once
// Runs a refresh of the window's buttons and indicators once after the user
// (or a COM call) did something, instead of on a running timer: an idle
// program stays asleep.

#include <functional>

#include <QObject>
#include <QTimer>

namespace mv::applet {

class InputRefresh : public QObject {
public:
    // Watches the application's events; `refresh` runs once after a burst of them.
    explicit InputRefresh(std::function<void()> refresh, QObject* parent = nullptr);
    ~InputRefresh() override;

    // How many times the refresh has run.
    int Runs() const { return runs_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> refresh_;
    QTimer pending_;
    bool refreshing_ = false;
    int runs_ = 0;
};

}  // namespace mv::applet
