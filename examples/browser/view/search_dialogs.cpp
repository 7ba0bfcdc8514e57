/*
 * Builds the two search dialogs and turns their controls' signals into callbacks. The condition
 * dialog keeps a copy of the conditions: Fill sets the copy and the controls together, and later
 * changes by the user are read back into the copy before the callback runs. A flag keeps the
 * signals raised during filling from being taken for such changes. The progress dialog only moves
 * its bar and reports the stop button; its caller drives it with Begin and then Step.
 */
#include "examples/browser/view/search_dialogs.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace mv::examples {

namespace {

// The numeric id becomes the object name, by which the control can be found.
QCheckBox* MakeBox(QWidget* parent, int id, const char* text) {
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::number(id));
    return box;
}

}  // namespace

CSearchConditionDlg::CSearchConditionDlg(QWidget* parent)
    : QDialog(parent),
      targets_(new QComboBox(this)),
      content_(MakeBox(this, kIdContent, "内容から検索")),
      title_(MakeBox(this, kIdTitle, "タイトルから検索")),
      memo_(MakeBox(this, kIdMemo, "メモから検索")),
      matchCase_(MakeBox(this, kIdCase, "大文字と小文字を区別する")) {
    setWindowTitle(QStringLiteral("検索条件の設定"));
    setModal(false);
    targets_->setObjectName(QString::number(kIdTargets));
    targets_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* layout = new QVBoxLayout(this);
    auto* targetLine = new QHBoxLayout;
    targetLine->addWidget(new QLabel(QStringLiteral("検索する対象"), this));
    targetLine->addWidget(targets_, 1);
    layout->addLayout(targetLine);
    for (QCheckBox* box : {content_, title_, memo_, matchCase_}) {
        layout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] { Changed(); });
    }
    connect(targets_, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
}

QCheckBox* CSearchConditionDlg::Box(int id) const {
    switch (id) {
        case kIdContent: return content_;
        case kIdTitle: return title_;
        case kIdMemo: return memo_;
        case kIdCase: return matchCase_;
        default: return nullptr;
    }
}

void CSearchConditionDlg::Fill(const std::vector<std::string>& databases, const SearchConditions& conditions) {
    // Clearing and refilling the list changes its index and so emits signals. Without the flag,
    // Changed would overwrite the conditions with half-filled controls and call the callback.
    filling_ = true;
    conditions_ = conditions;
    targets_->clear();
    targets_->addItem(QStringLiteral("すべてのデータベース"));
    for (const std::string& name : databases) targets_->addItem(QString::fromStdString(name));
    // The first entry stands for all databases, so three databases make a count of 4 and targets 0
    // to 3 can be shown. A target of 4 shows entry 0, while conditions_ still holds 4.
    targets_->setCurrentIndex(conditions.target < static_cast<DWORD>(targets_->count())
                                  ? static_cast<int>(conditions.target)
                                  : 0);
    content_->setChecked(conditions.content != 0);
    title_->setChecked(conditions.title != 0);
    memo_->setChecked(conditions.memo != 0);
    matchCase_->setChecked(conditions.matchCase != 0);
    filling_ = false;
}

// One handler serves the list and the boxes. The boxes are all read again whichever control
// changed, and the callback comes last so that it sees the finished conditions.
void CSearchConditionDlg::Changed() {
    if (filling_) return;
    const auto target = static_cast<DWORD>(targets_->currentIndex());
    // The stored target stays until the list itself is changed.
    if (sender() == targets_) conditions_.target = target;
    conditions_.content = content_->isChecked() ? 1 : 0;
    conditions_.title = title_->isChecked() ? 1 : 0;
    conditions_.memo = memo_->isChecked() ? 1 : 0;
    conditions_.matchCase = matchCase_->isChecked() ? 1 : 0;
    if (onChange_) onChange_();
}

CSearchProgressDlg::CSearchProgressDlg(QWidget* parent, std::function<void()> onStop)
    : QDialog(parent), bar_(new QProgressBar(this)), stop_(new QPushButton(QStringLiteral("中止"), this)) {
    setWindowTitle(QStringLiteral("例文を検索中..."));
    setModal(false);
    bar_->setObjectName(QString::number(kIdProgress));
    stop_->setObjectName(QString::number(kIdStop));
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar_);
    layout->addWidget(stop_, 0, Qt::AlignHCenter);
    // The callback is moved into the connection, which keeps it as long as the button is
    // connected. An empty callback makes the click do nothing.
    connect(stop_, &QPushButton::clicked, this, [onStop = std::move(onStop)] {
        if (onStop) onStop();
    });
    resize(280, sizeHint().height());
}

void CSearchProgressDlg::Begin() { bar_->setValue(0); }

void CSearchProgressDlg::Step() {
    // Steps of 5 fill the bar after 20 calls, and later calls change nothing until Begin sets it
    // back to 0. The minimum keeps the value in range, since a progress bar ignores values beyond
    // its maximum.
    if (bar_->value() < 100) bar_->setValue(std::min(bar_->value() + kStep, 100));
}

}  // namespace mv::examples
