#pragma once
// The translation window on screen: the run's title, a progress bar over the
// run's range and a Stop button that asks the run to stop.

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace mv::officeaddins {

class TransWindowRun;

class TransWindowWidget : public QWidget {
public:
    explicit TransWindowWidget(TransWindowRun& run, QWidget* parent = nullptr);

    // Shows what the run holds now.
    void Refresh();

    QProgressBar* Progress() const { return progress_; }
    QPushButton* StopButton() const { return stop_; }

private:
    TransWindowRun& run_;
    QLabel* title_;
    QProgressBar* progress_;
    QPushButton* stop_;
};

}  // namespace mv::officeaddins
