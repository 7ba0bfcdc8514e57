/*
 * Shows the document's bookmark or memo entries as a flat list with a text filter, and passes jump
 * and memo-delete requests on through callbacks. A list item holds only the position of its entry
 * in the shared entries_ vector, so a change that shifts entries must be followed by Fill, which
 * rebuilds the items. A jump, or a memo deletion by the user, first copies the entry into chosen_,
 * where the receiver of the callback reads it. Selecting a row fills the three location labels.
 */
#include "examples/browser/view/example_list_dlg.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

namespace mv::examples {

namespace {

// Role under which an item keeps the position of its entry in entries_.
constexpr int kEntryRole = Qt::UserRole;

// The object name is the id in decimal, "1045" for the delete button; Button and Line find the
// widgets by it.
template <typename Widget>
Widget* Make(QWidget* parent, int id, const char* text = "") {
    auto* widget = new Widget(QString::fromUtf8(text), parent);
    widget->setObjectName(QString::number(id));
    return widget;
}

// The item must not be null, and its index holds only until entries_ shifts.
std::size_t EntryIndex(const QTreeWidgetItem* item) { return item->data(0, kEntryRole).value<std::size_t>(); }

// A push button as wide as its text needs, as the window's buttons are.
QSize ButtonSize(const QPushButton* button) {
    // A text 30 pixels wide gives 50; one of 20 would give 40 and is raised to 44.
    const int width = button->fontMetrics().horizontalAdvance(button->text()) + 20;
    return {std::max(width, 44), button->sizeHint().height()};
}

// Case counts. An empty part is found in every text, so filtering by an empty field keeps all
// entries.
bool Contains(const std::string& text, const QString& part) { return QString::fromStdString(text).contains(part); }

}  // namespace

// The entries are kept by reference, so the vector must outlive the window.
CExampleListDlg::CExampleListDlg(QWidget* owner, std::vector<CBookmarkObject>& entries, ExampleListKind kind,
                                 const QString& caption)
    : QDialog(owner),
      entries_(entries),
      kind_(kind),
      delete_(Make<QPushButton>(this, kIdDelete, "削除")),
      filter_(new QLineEdit(this)),
      search_(Make<QPushButton>(this, kIdSearch, "検索")),
      all_(Make<QPushButton>(this, kIdAll, "全て")),
      list_(new QTreeWidget(this)),
      group_(new QGroupBox(QStringLiteral("例文情報"), this)),
      database_(Make<QLabel>(this, kIdDatabase)),
      mainCategory_(Make<QLabel>(this, kIdMainCategory)),
      subCategory_(Make<QLabel>(this, kIdSubCategory)),
      jump_(Make<QPushButton>(this, kIdJump, "ｼﾞｬﾝﾌﾟ")),
      close_(Make<QPushButton>(this, kIdClose, "閉じる")) {
    setWindowTitle(caption);
    setModal(false);
    setWindowFlag(Qt::Tool);
    filter_->setObjectName(QString::number(kIdFilter));
    list_->setObjectName(QString::number(kIdList));
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    // The labels are siblings of the group box, not its children, so the box goes to the bottom
    // and cannot cover them.
    group_->lower();
    // An auto-default button with the focus would take Enter as a click; without it the key
    // reaches keyPressEvent and PressEnter decides.
    for (QPushButton* button : {delete_, search_, all_, jump_, close_}) button->setAutoDefault(false);
    setMinimumSize(kMinimumSize, kMinimumSize);
    if (const QScreen* screen = QApplication::primaryScreen()) setMaximumSize(screen->availableGeometry().size());

    connect(delete_, &QPushButton::clicked, this, [this] { DeleteSelectedEntry(true); });
    connect(search_, &QPushButton::clicked, this, [this] { Search(); });
    connect(all_, &QPushButton::clicked, this, [this] { ShowAll(); });
    connect(jump_, &QPushButton::clicked, this, [this] { Jump(); });
    // Hiding keeps the filter and the selection for the next time the window is shown.
    connect(close_, &QPushButton::clicked, this, [this] { hide(); });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] { ShowLocation(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { Jump(); });
    // Typing changes only the search button; the list is filtered when Search runs.
    connect(filter_, &QLineEdit::textChanged, this,
            [this](const QString& text) { search_->setEnabled(!text.isEmpty()); });

    // Insert works out the position from the address, so this must loop over references into
    // entries_, not copies.
    for (const CBookmarkObject& entry : entries_) Insert(entry);
    EnableForEntries();
    resize(300, 360);
}

// Null for an id that is not one of the five buttons, such as the filter's.
QPushButton* CExampleListDlg::Button(int id) const {
    for (QPushButton* button : {delete_, search_, all_, jump_, close_})
        if (button->objectName() == QString::number(id)) return button;
    return nullptr;
}

QLabel* CExampleListDlg::Line(int id) const {
    for (QLabel* line : {database_, mainCategory_, subCategory_})
        if (line->objectName() == QString::number(id)) return line;
    return nullptr;
}

// The entry must be an element of entries_: its distance from data() is the index, so the third
// element gives 2. A copy would give a meaningless position.
void CExampleListDlg::Insert(const CBookmarkObject& entry) {
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(entry.Title())});
    item->setData(0, kEntryRole, QVariant::fromValue(static_cast<std::size_t>(&entry - entries_.data())));
    list_->addTopLevelItem(item);
}

// Goes by the rows shown. With rows, selecting the first one also fills the labels through
// currentItemChanged; without rows the filter and the labels are emptied.
void CExampleListDlg::EnableForEntries() {
    const bool any = list_->topLevelItemCount() > 0;
    for (QWidget* control : std::initializer_list<QWidget*>{delete_, jump_, filter_}) control->setEnabled(any);
    search_->setEnabled(false);
    all_->setEnabled(false);
    if (any) {
        list_->setCurrentItem(list_->topLevelItem(0));
        return;
    }
    filter_->clear();
    search_->setEnabled(false);
    for (QLabel* line : {database_, mainCategory_, subCategory_}) line->clear();
}

void CExampleListDlg::ShowLocation() {
    const QTreeWidgetItem* item = list_->currentItem();
    if (!item) return;
    const CBookmarkObject& entry = entries_[EntryIndex(item)];
    database_->setText(QString::fromStdString(entry.Tab()));
    mainCategory_->setText(QString::fromStdString(entry.MainCategory()));
    subCategory_->setText(QString::fromStdString(entry.SubCategory()));
}

// An entry passes when its main category, sub category or title contains the filter text; the
// database name is not compared. The mode is kept in filtered_, so that rebuilds after a change
// show the same kind of list, using the text the field holds at that moment.
void CExampleListDlg::Fill(bool filtered) {
    list_->clear();
    const QString part = filter_->text();
    for (const CBookmarkObject& entry : entries_)
        if (!filtered || Contains(entry.MainCategory(), part) || Contains(entry.SubCategory(), part) ||
            Contains(entry.Title(), part))
            Insert(entry);
    filtered_ = filtered;
    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
}

void CExampleListDlg::Search() {
    Fill(true);
    all_->setEnabled(true);
    search_->setEnabled(true);
    // Without a match there is no location to show, so the first label carries the message.
    if (list_->topLevelItemCount() == 0) {
        database_->setText(QStringLiteral("検索文字列を含む例文はありません。"));
        mainCategory_->clear();
        subCategory_->clear();
    }
}

void CExampleListDlg::ShowAll() {
    Fill(false);
    // The list is complete again, so this button stays on only while the field still holds text.
    all_->setEnabled(!filter_->text().isEmpty());
    search_->setEnabled(true);
}

void CExampleListDlg::Jump() {
    const QTreeWidgetItem* item = list_->currentItem();
    if (!item) return;
    // A copy, because the callback runs later from the event loop and may itself delete the entry
    // from entries_.
    chosen_ = entries_[EntryIndex(item)];
    // Queued so that the key press or double-click on the item has been dealt with before the
    // receiver changes the list.
    if (onJump_) QMetaObject::invokeMethod(this, [this] { onJump_(); }, Qt::QueuedConnection);
}

void CExampleListDlg::PressEnter() {
    if (filter_->hasFocus()) {
        if (filter_->text().isEmpty())
            ShowAll();
        else
            Search();
        return;
    }
    Jump();
}

void CExampleListDlg::DeleteSelectedEntry(bool byUser) {
    QTreeWidgetItem* item = list_->currentItem();
    if (!item) return;
    const std::size_t index = EntryIndex(item);
    if (kind_ == ExampleListKind::kBookmarks) {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
        // Copied, because erase_if moves entries about while the predicate is still comparing with
        // the id.
        const std::string id = entries_[index].ID();
        // The callback reads ChosenEntry, so chosen_ is set first. With byUser false only the list
        // entries go and the callback is not called.
        if (byUser) {
            chosen_ = entries_[index];
            if (onDeleteMemo_) onDeleteMemo_();
        }
        std::erase_if(entries_, [&](const CBookmarkObject& entry) { return entry.ID() == id; });
    }
    // The items point into the array by position: rebuild them as shown.
    const int row = list_->indexOfTopLevelItem(item);
    // Fill destroys the item, which is why its row is read before.
    Fill(filtered_);
    if (list_->topLevelItemCount() == 0) {
        EnableForEntries();
        return;
    }
    // The row that moved up is selected, or the new last one: after deleting row 4 of five, min(4,
    // 3) gives 3.
    list_->setCurrentItem(list_->topLevelItem(std::min(row, list_->topLevelItemCount() - 1)));
}

void CExampleListDlg::AddEntry(const CBookmarkObject& entry) {
    const bool first = list_->topLevelItemCount() == 0;
    // An entry that already lies inside entries_ is only shown; one from elsewhere is appended.
    if (&entry < entries_.data() || &entry >= entries_.data() + entries_.size()) entries_.push_back(entry);
    Fill(filtered_);
    QTreeWidgetItem* last = list_->topLevelItemCount() ? list_->topLevelItem(list_->topLevelItemCount() - 1) : nullptr;
    // This selects the first row, so the last one is selected afterwards.
    if (first) EnableForEntries();
    if (last) {
        list_->setCurrentItem(last);
        list_->scrollToItem(last);
    }
}

void CExampleListDlg::RefreshMemos(const std::vector<CBookmarkObject>& records, const std::string& oldId,
                                   const std::string& newId, const std::string& memo) {
    // EnableForEntries resets the buttons and selects the first row, so it runs only when the
    // vector changes between empty and filled.
    const bool wasEmpty = entries_.empty();
    if (!memo.empty()) {
        auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const CBookmarkObject& entry) { return entry.ID() == oldId; });
        if (found != entries_.end())
            found->SetID(newId);
        else
            entries_.insert(entries_.end(), records.begin(), records.end());
    } else {
        std::erase_if(entries_, [&](const CBookmarkObject& entry) { return entry.ID() == oldId; });
    }
    Fill(filtered_);
    if (wasEmpty != entries_.empty()) EnableForEntries();
}

// Enter and Escape end here, so QDialog's own handling of them, the default button and reject,
// does not run.
void CExampleListDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        PressEnter();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CExampleListDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOut();
}

// Places the top row, then the buttons and the group upwards from the bottom edge; the list gets
// the height left between them.
void CExampleListDlg::LayOut() {
    const int w = width(), h = height();
    const QSize deleteSize = ButtonSize(delete_), allSize = ButtonSize(all_), searchSize = ButtonSize(search_);
    delete_->setGeometry(4, 4, deleteSize.width(), deleteSize.height());
    all_->setGeometry(w - allSize.width() - 4, 4, allSize.width(), allSize.height());
    search_->setGeometry(all_->x() - 4 - searchSize.width(), 4, searchSize.width(), searchSize.height());
    const int filterLeft = delete_->x() + deleteSize.width() + 4;
    // With w = 300 and buttons 50, 44 and 44 wide, "all" starts at 252, "search" at 204 and the
    // filter at 58, which leaves it 204 - 4 - 58 = 142.
    filter_->setGeometry(filterLeft, 4, std::max(search_->x() - 4 - filterLeft, 0), filter_->sizeHint().height());

    // Both buttons get the larger size, so the pair can be centred: with w = 300 and 60 each, jump
    // starts at 88 and close ends at 212.
    const QSize jumpSize = ButtonSize(jump_).expandedTo(ButtonSize(close_));
    const int buttonTop = h - jumpSize.height() - 4;
    jump_->setGeometry((w - 2 * jumpSize.width() - 4) / 2, buttonTop, jumpSize.width(), jumpSize.height());
    close_->setGeometry(jump_->x() + jumpSize.width() + 4, buttonTop, jumpSize.width(), jumpSize.height());

    const int lineHeight = database_->sizeHint().height();
    // Three lines with gaps, a title line and 8 at the bottom: a line height of 16 gives 48 + 12 +
    // 16 + 8 = 84.
    const int groupHeight = 3 * lineHeight + 3 * 4 + lineHeight + 8;
    const int groupTop = buttonTop - 4 - groupHeight;
    group_->setGeometry(4, groupTop, w - 8, groupHeight);
    int lineTop = groupTop + lineHeight + 4;
    for (QLabel* line : {database_, mainCategory_, subCategory_}) {
        line->setGeometry(12, lineTop, w - 24, lineHeight);
        lineTop += lineHeight + 4;
    }
    const int listTop = delete_->y() + deleteSize.height() + 4;
    list_->setGeometry(4, listTop, w - 8, std::max(groupTop - 4 - listTop, 0));
}

}  // namespace mv::examples
