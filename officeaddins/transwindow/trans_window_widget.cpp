/*
 * Builds a top-most window that mirrors a run: title, range and position are copied from it on
 * each refresh, while a click on the button sets the run's stop flag. The run is held by reference
 * and must outlive the widget. Nothing here polls it, so progress shows when the owner calls for a
 * refresh.
 */
#include "officeaddins/transwindow/trans_window_widget.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "officeaddins/transwindow/trans_window_run.h"

namespace mv::officeaddins {
namespace {

QString FromUtf16(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TransWindowWidget::TransWindowWidget(TransWindowRun& run, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      run_(run),
      title_(new QLabel(this)),
      progress_(new QProgressBar(this)),
      stop_(new QPushButton(QString::fromUtf8("中止"), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(progress_);
    layout->addWidget(stop_, 0, Qt::AlignRight);
    setMinimumWidth(320);
    connect(stop_, &QPushButton::clicked, this, [this] {
        run_.RequestStop();
        // Greys the button at once; a later refresh keeps it grey while the stop flag stands.
        stop_->setEnabled(false);
    });
    Refresh();
}

void TransWindowWidget::Refresh() {
    const QString title = FromUtf16(run_.Title());
    setWindowTitle(title);
    title_->setText(title);
    progress_->setRange(run_.Lower(), run_.Upper());
    progress_->setValue(run_.Position());
    stop_->setEnabled(run_.IsOpen() && !run_.StopRequested());
}

}  // namespace mv::officeaddins
