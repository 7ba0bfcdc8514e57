/*
 * Builds one combo box per panel button and relies on row position to tie each box to its entry in
 * kPanelButtons. SetHost fills the boxes for one host, Accept writes the choices back for that
 * same host, and Cancel only hides the window. SetHost has to come before Accept, since it
 * supplies both the host name and the items. Showing the window takes a server lock and hiding it
 * gives the lock back.
 */
#include "officeaddins/buttonutility/button_utility_window.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "officeaddins/buttonutility/button_choices.h"
#include "platform/atl/server/server_module.h"

namespace mv::officeaddins {

ButtonUtilityWindow::ButtonUtilityWindow(QWidget* parent) : QWidget(parent, Qt::Window), heading_(new QLabel(this)) {
    setWindowTitle(QString::fromUtf8("パネルボタンの設定"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    auto* grid = new QGridLayout;
    for (std::size_t row = 0; row < kPanelButtons.size(); ++row) {
        grid->addWidget(new QLabel(QString::fromUtf8(kPanelButtons[row].caption), this), static_cast<int>(row), 0);
        auto* choice = new QComboBox(this);
        choice->setMinimumWidth(340);
        grid->addWidget(choice, static_cast<int>(row), 1);
        choices_.push_back(choice);
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::hide);
    layout->addWidget(buttons);
}

ButtonUtilityWindow::~ButtonUtilityWindow() = default;

void ButtonUtilityWindow::SetHost(const std::string& host) {
    host_ = host;
    heading_->setText(QString::fromUtf8(host.c_str()) + QString::fromUtf8(" のパネルボタンを実行するコンポーネント"));
    for (std::size_t row = 0; row < kPanelButtons.size(); ++row) {
        QComboBox* choice = choices_[row];
        choice->clear();
        const std::int16_t command = kPanelButtons[row].command;
        const std::string current = ButtonProgId(host, command);
        for (const ButtonCandidate& candidate : ButtonCandidates(command)) {
            const QString label = candidate.text.empty()
                                      ? QString::fromUtf8(candidate.progId.c_str())
                                      : QString::fromUtf8(candidate.text.c_str()) + QString::fromUtf8("（") +
                                            QString::fromUtf8(candidate.progId.c_str()) + QString::fromUtf8("）");
            choice->addItem(label, QString::fromUtf8(candidate.progId.c_str()));
            // The new item is the last one, hence count() - 1. Qt selects the first item added to
            // an empty box, so that one stays selected when no candidate equals the current
            // component.
            if (candidate.progId == current) choice->setCurrentIndex(choice->count() - 1);
        }
        choice->setEnabled(choice->count() > 0);
        // The placeholder goes in after the enabled state is set; the other way round it would
        // count as a component. It carries no data, and Accept skips the disabled box.
        if (choice->count() == 0) choice->addItem(QString::fromUtf8("（インストールされていません）"));
    }
}

QComboBox* ButtonUtilityWindow::Choice(std::int16_t command) const {
    for (std::size_t row = 0; row < kPanelButtons.size(); ++row)
        if (kPanelButtons[row].command == command) return choices_[row];
    return nullptr;
}

void ButtonUtilityWindow::Accept() {
    for (std::size_t row = 0; row < kPanelButtons.size(); ++row) {
        const QComboBox* choice = choices_[row];
        if (!choice->isEnabled()) continue;
        PickComponent(host_, kPanelButtons[row].command, choice->currentData().toString().toStdString());
    }
    hide();
}

void ButtonUtilityWindow::showEvent(QShowEvent* event) {
    // A further show event keeps the lock already held, so one hide is enough to release it.
    if (!lock_) lock_ = std::make_unique<atl::ServerLock>();
    QWidget::showEvent(event);
}

void ButtonUtilityWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    lock_.reset();
}

ButtonUtilityWindow& UtilityWindow() {
    // The window is never deleted, so its destructor does not run among the static destructors,
    // when the application object may already be gone.
    static ButtonUtilityWindow* window = new ButtonUtilityWindow;
    return *window;
}

}  // namespace mv::officeaddins
