/*
 * Builds the manager's modal boxes in code and hands their results to the document's operations.
 * Boxes derived from AddinDialogBase file their controls by number through Keep, and later code
 * finds them again through Control. QtAddinDialogs creates a box on the stack over the main
 * window, runs it, and copies an answer out after acceptance. The context-menu box works
 * differently: its handlers change the caller's CIEMenuExtList on each click, so the rows shown
 * and the entries behind them must move in step. The removal box does its work inside its own
 * event loop, started by a timer.
 */
#include "addinsetup/dialogs/addin_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTranslator>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/ie_menu_ext_list.h"
#include "clientbase/qt/dictionary_credit_label.h"

namespace mv::addinsetup {

namespace {

// Both overloads read the bytes as UTF-8, so the Japanese literals below need this file to be
// compiled with UTF-8 strings.
QString Text(const char* text) { return QString::fromUtf8(text); }
QString Text(const std::string& text) { return QString::fromStdString(text); }

// The last row of the registered list. It has no entry behind it, so its row number equals the
// number of registered entries and selecting it means "append at the end".
constexpr char kMarker[] = "------------";
// The lists scroll sideways past this width.
constexpr int kListExtent = 240;

// Qt's own texts (the folder dialog's labels, buttons and menu) in the
// manager's language, Japanese; once per application.
void UseJapaneseQtTexts() {
    // The application owns the translator. When the application is destroyed the QPointer turns
    // null by itself, so a later application gets a translator of its own instead of a dangling
    // pointer counting as installed.
    static QPointer<QTranslator> installed;
    if (installed || !QCoreApplication::instance()) return;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // `installed` stays null here, so the next call tries to load the texts again.
        delete translator;  // the texts stay Qt's English
        return;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
}

}  // namespace

// Gives null for a number that was not kept. UpdateButtons uses the result unchecked, so its four
// buttons must be kept before it first runs.
QWidget* AddinDialogBase::Control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

void AddinDialogBase::CentreOverOwner() {
    // The layout has to settle the size first, because rect() below is taken from it.
    adjustSize();
    QRect area;
    if (QWidget* owner = parentWidget()) {
        area = owner->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    // Subtracts the box's own middle from the area's. For an area of 1000x800 at 0,0 and a box of
    // 400x200 that is (499,399) - (199,99), so the box goes to (300,300). With neither owner nor
    // screen the area stays invalid and the box is not moved.
    if (area.isValid()) move(area.center() - rect().center());
}

void AddinDialogBase::AddAnswerButtons(QBoxLayout* layout, const char* yes, const char* no, bool centred) {
    auto* row = new QHBoxLayout;
    // The leading stretch pushes the buttons to the right edge; the second stretch, added for
    // `centred`, balances it and brings them to the middle.
    row->addStretch();
    auto* accept = Keep(1, new QPushButton(Text(yes), this));
    auto* reject = Keep(2, new QPushButton(Text(no), this));
    accept->setDefault(true);
    row->addWidget(accept);
    row->addWidget(reject);
    if (centred) row->addStretch();
    layout->addLayout(row);
    // accept is virtual, so a click reaches the overrides in CPanelStartDlg and CCopyUserDataDlg,
    // which store the check box before closing.
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);
    connect(reject, &QPushButton::clicked, this, &QDialog::reject);
}

// About box 100.
CAboutDlg::CAboutDlg(const std::string& productName, QWidget* parent) : AddinDialogBase(parent) {
    setWindowTitle(Text("バージョン情報"));
    auto* layout = new QHBoxLayout(this);
    auto* icon = Keep(128, new QLabel(this));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    // Control numbers are unique within one box only: 1056 is this label here and the down button
    // in the context-menu box.
    texts->addWidget(Keep(1056, new QLabel(Text(productName), this)));
    texts->addWidget(new QLabel(Text("ルリズ翻訳の設定"), this));
    texts->addWidget(new QLabel(Text("アドインの登録と解除、翻訳サーバの切り替えとユーザデータの設定"), this));
    texts->addWidget(client::NewDictionaryCreditLabel(this));
    layout->addLayout(texts);
    auto* ok = Keep(1, new QPushButton(Text("OK"), this));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignTop);
}

// Dialog 139.
CIEContextMenuDlg::CIEContextMenuDlg(CIEMenuExtList& entries, QWidget* parent)
    : AddinDialogBase(parent), entries_(entries) {
    setWindowTitle(Text("Chromium コンテキストメニューのカスタマイズ"));
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(Text("利用できるメニュー"), this));
    available_ = Keep(1050, new QListWidget(this));
    left->addWidget(available_);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    auto* add = Keep(1046, new QPushButton(Text("追加(&A) ->"), this));
    auto* remove = Keep(1044, new QPushButton(Text("<- 削除(&R)"), this));
    auto* reset = Keep(1053, new QPushButton(Text("リセット(&E)"), this));
    for (QPushButton* button : {add, remove, reset}) middle->addWidget(button);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(Text("登録するメニュー"), this));
    registered_ = Keep(1051, new QListWidget(this));
    right->addWidget(registered_);
    auto* moves = new QHBoxLayout;
    auto* up = Keep(1054, new QPushButton(Text("上へ(&U)"), this));
    auto* down = Keep(1056, new QPushButton(Text("下へ(&D)"), this));
    moves->addWidget(up);
    moves->addWidget(down);
    right->addLayout(moves);
    lists->addLayout(left);
    lists->addLayout(middle);
    lists->addLayout(right);
    layout->addLayout(lists);
    AddAnswerButtons(layout, "OK", "キャンセル", false);
    for (QListWidget* list : {available_, registered_}) {
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // 240 / 2 + 60 gives both lists a minimum width of 180 pixels.
        list->setMinimumWidth(kListExtent / 2 + 60);
        list->setResizeMode(QListView::Adjust);
    }

    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(up, &QPushButton::clicked, this, [this] { OnUp(); });
    connect(down, &QPushButton::clicked, this, [this] { OnDown(); });
    connect(registered_, &QListWidget::itemDoubleClicked, this, [this] {
        // Keeps a double click on the marker from removing anything. With three entries and the
        // marker the count is 4, so rows 0 to 2 pass and row 3 does not.
        if (registered_->currentRow() <= registered_->count() - 2) OnRemove();
    });
    connect(available_, &QListWidget::itemDoubleClicked, this, [this] {
        if (available_->currentRow() <= available_->count() - 1) OnAdd();
    });
    // Connected before Fill, whose setCurrentRow calls already run UpdateButtons; the buttons
    // therefore have to exist by this point.
    connect(registered_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(available_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });

    Fill();
    UpdateButtons();
    CentreOverOwner();
}

void CIEContextMenuDlg::Fill() {
    // Rows are appended in the order of `entries_`, so a row number doubles as the entry's index.
    // Both lists must be empty on entry, which is why OnReset clears them first.
    for (int i = 0; i < entries_.RegisteredCount(); ++i) registered_->addItem(Text(*entries_.RegisteredText(i)));
    registered_->addItem(Text(kMarker));
    for (int i = 0; i < entries_.AvailableCount(); ++i) available_->addItem(Text(*entries_.AvailableText(i)));
    // Row 0 exists even without registered entries, since the marker was just added; it is then
    // the marker itself.
    registered_->setCurrentRow(0);
    if (available_->count() > 0) available_->setCurrentRow(0);
}

void CIEContextMenuDlg::UpdateButtons() {
    // The count includes the marker. With three entries c is 4: row 0 allows remove and down, row
    // 2 allows remove and up, and row 3, the marker, allows none of the three.
    const int c = registered_->count();
    const int s = registered_->currentRow();
    Control(1044)->setEnabled(c != s + 1);
    Control(1054)->setEnabled(s != 0 && c != s + 1);
    Control(1056)->setEnabled(s < c - 2);
    // Depends on the count and not on a selection, so OnAdd checks the current row itself.
    Control(1046)->setEnabled(available_->count() > 0);
}

void CIEContextMenuDlg::OnAdd() {
    const int a = available_->currentRow();
    const int n = available_->count();
    if (a < 0 || a >= n) return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete available_->takeItem(a);
    // Keeps a selection near the removed row. Of three rows, removing row 2 selects row 1, while
    // removing row 1 selects row 1 again, which now holds the former row 2. Removing the only row
    // selects nothing.
    if (n == a + 1 && a > 0) {
        available_->setCurrentRow(a - 1);
    } else if (available_->count() > 0) {
        available_->setCurrentRow(a);
    }
    // The row is already gone from the widget, but `entries_` still holds the entry at index a.
    // The text must be read before AddToRegistered moves it.
    const QString text = Text(*entries_.AvailableText(a));
    // Passes the selected registered row as the wanted place; the returned position is the one the
    // widget follows.
    const int position = entries_.AddToRegistered(a, registered_->currentRow());
    if (position < 0) return;
    registered_->insertItem(position, text);
    // Selects the row below the new one, which exists because the marker is last. Adding several
    // entries in a row thus offers each next one the place after the one before.
    registered_->setCurrentRow(position + 1);
    // currentRowChanged does not fire when the row number stays the same, though the counts have
    // changed, so the buttons are refreshed explicitly.
    UpdateButtons();
}

void CIEContextMenuDlg::OnRemove() {
    const int r = registered_->currentRow();
    // Refuses the marker: with a count of 4, row 3 is turned away.
    if (r < 0 || r >= registered_->count() - 1) return;
    // Copied first, because the next statement destroys the item.
    const QString text = registered_->item(r)->text();
    delete registered_->takeItem(r);
    // Row r now holds the entry that followed, or the marker if the last entry was removed.
    registered_->setCurrentRow(r);
    const int position = entries_.RemoveFromRegistered(r);
    // A negative position adds no row to the available list.
    if (position >= 0) {
        available_->insertItem(position, text);
        available_->setCurrentRow(position);
    }
    UpdateButtons();
}

void CIEContextMenuDlg::OnReset() {
    // The entries are reset first, since Fill rebuilds both lists from them.
    entries_.ResetToDefaults();
    registered_->clear();
    available_->clear();
    Fill();
    UpdateButtons();
}

void CIEContextMenuDlg::OnUp() {
    const int r = registered_->currentRow();
    if (r <= 0 || r >= registered_->count() - 1) return;
    // takeItem runs before insertItem, and taking row r does not shift row r - 1. With A, B, C,
    // marker and r = 2, C is taken and put at 1, giving A, C, B, marker.
    registered_->insertItem(r - 1, registered_->takeItem(r));
    registered_->setCurrentRow(r - 1);
    // Gets the row number from before the move; 1 asks for up and 0, in OnDown, for down.
    entries_.MoveRegistered(r, 1);
    UpdateButtons();
}

void CIEContextMenuDlg::OnDown() {
    const int r = registered_->currentRow();
    // The last entry stops here too, or it would pass the marker. With a count of 4, rows 0 and 1
    // may move down and row 2 may not.
    if (r < 0 || r >= registered_->count() - 2) return;
    // r + 1 counts after the removal: A, B, C, marker with r = 0 becomes B, C, marker, and A goes
    // in at 1, giving B, A, C, marker.
    registered_->insertItem(r + 1, registered_->takeItem(r));
    registered_->setCurrentRow(r + 1);
    entries_.MoveRegistered(r, 0);
    UpdateButtons();
}

// Dialog 151.
CPanelStartDlg::CPanelStartDlg(bool startWithTools, QWidget* parent) : AddinDialogBase(parent), flag_(startWithTools) {
    setWindowTitle(Text("操作パネルの起動設定"));
    auto* layout = new QVBoxLayout(this);
    check_ = Keep(1073, new QCheckBox(Text("ツール起動時に、操作パネルも同時に起動する。"), this));
    check_->setChecked(flag_);
    layout->addWidget(check_);
    AddAnswerButtons(layout, "OK", "キャンセル", false);
    CentreOverOwner();
}

void CPanelStartDlg::accept() {
    // Until this runs flag_ keeps the value passed in, so a cancelled box still reports the old
    // setting.
    flag_ = check_->isChecked();
    QDialog::accept();
}

// Dialog 148.
CRunningAppsDlg::CRunningAppsDlg(const std::vector<std::string>& names, QWidget* parent) : AddinDialogBase(parent) {
    setWindowTitle(Text("動作中のアプリケーション"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Text("以下のアプリケーションが動作しています。\nこれらが動作しているときは\n"
                                      "ユーザデータフォルダの変更はできません。\n"
                                      "いったん、これらのアプリケーションを終了させてください。"),
                                 this));
    auto* list = Keep(1058, new QListWidget(this));
    // The names are for reading only; no row can be picked.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    for (const std::string& name : names) list->addItem(Text(name));
    layout->addWidget(list);
    auto* ok = Keep(1, new QPushButton(Text("OK"), this));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

// Dialog 165.
CCopyUserDataDlg::CCopyUserDataDlg(QWidget* parent) : AddinDialogBase(parent) {
    setWindowTitle(Text("ユーザデータの複写"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Text("新しいフォルダに今までのユーザデータを複写しますか？"), this));
    keep_ = Keep(1088, new QCheckBox(Text("複写先にユーザデータがある場合は上書きしない。"), this));
    layout->addWidget(keep_);
    AddAnswerButtons(layout, "はい", "いいえ", true);
    CentreOverOwner();
}

void CCopyUserDataDlg::accept() {
    // The box asks the opposite question, so its state is inverted: left unchecked, as it starts,
    // "はい" means overwrite; checked means existing data stays.
    overwriteExisting_ = !keep_->isChecked();
    QDialog::accept();
}

// Box 141.
CRemovingAddinDlg::CRemovingAddinDlg(CPiloAddinSetupDoc& doc, int kind, QWidget* parent)
    : AddinDialogBase(parent), doc_(doc), kind_(kind) {
    // CustomizeWindowHint without further hints drops the title bar and with it the close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    auto* layout = new QVBoxLayout(this);
    auto* label = Keep(-1, new QLabel(Text("アドインを解除しています..."), this));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(220);
    layout->addWidget(label);
    // The delay lets the box appear and paint before RunRemoval occupies the event loop. The timer
    // is only prepared here; DoModal starts it.
    timer_.setSingleShot(true);
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, [this] {
        RunRemoval();
        done(kDialogOk);
    });
}

void CRemovingAddinDlg::RunRemoval() {
    doc_.RemoveAddinOfKind(kind_);
    // Says that the removal call has returned, not what came of it.
    removed_ = true;
}

int CRemovingAddinDlg::DoModal() {
    // The running check has shown its message; nothing is removed.
    if (kind_ >= 1 && kind_ <= 6 && doc_.IsKindRunning(kind_)) return kDialogOk;
    CentreOverOwner();
    // Started before exec, but it can fire only once exec's event loop runs.
    timer_.start();
    exec();
    return kDialogOk;
}

void QtAddinDialogs::About(const std::string& productName) { CAboutDlg(productName, mainWindow_).exec(); }

int QtAddinDialogs::IEContextMenu(CIEMenuExtList& entries) {
    // The handlers write to `entries` while the box is open, so kDialogCancel does not restore the
    // former lists; the result tells the caller how the box ended.
    CIEContextMenuDlg dialog(entries, mainWindow_);
    return dialog.exec() == QDialog::Accepted ? kDialogOk : kDialogCancel;
}

int QtAddinDialogs::PanelStart(bool& startWithTools) {
    CPanelStartDlg dialog(startWithTools, mainWindow_);
    // On cancel the caller's variable keeps its value.
    if (dialog.exec() != QDialog::Accepted) return kDialogCancel;
    startWithTools = dialog.startWithTools();
    return kDialogOk;
}

void QtAddinDialogs::RunningApps(const std::vector<std::string>& names) {
    CRunningAppsDlg(names, mainWindow_).exec();
}

int QtAddinDialogs::CopyUserData(bool& overwriteExisting) {
    CCopyUserDataDlg dialog(mainWindow_);
    // "いいえ" is the rejecting button, so it gives the same kDialogCancel as closing the box and
    // leaves overwriteExisting untouched.
    if (dialog.exec() != QDialog::Accepted) return kDialogCancel;
    overwriteExisting = dialog.overwriteExisting();
    return kDialogOk;
}

int QtAddinDialogs::RemovingAddin(CPiloAddinSetupDoc& doc, int kind) {
    return CRemovingAddinDlg(doc, kind, mainWindow_).DoModal();
}

std::string QtAddinDialogs::BrowseFolder(const std::string& title, const std::string& initial) {
    // Must come before the dialog is created, so that its labels are built with the translator in
    // place.
    UseJapaneseQtTexts();
    QFileDialog dialog(mainWindow_, Text(title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Qt's own dialog on every desktop, so it opens on the folder given and not on a portal's choice.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!initial.empty()) dialog.setDirectory(Text(initial));
    // An empty string means that no folder was chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst().toStdString();
}

void QtAddinDialogs::SupportedApplications(const std::vector<SupportedApplication>& rows) {
    QDialog dialog(mainWindow_);
    dialog.setWindowTitle(Text("サポートしているアプリケーション"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* tree = new QTreeWidget(&dialog);
    tree->setHeaderLabels({Text("アプリケーション"), Text("インストール"), Text("アドイン")});
    for (const SupportedApplication& row : rows) {
        auto* item = new QTreeWidgetItem(tree);
        item->setText(0, Text(row.name));
        // status is a set of bits and the two columns test theirs separately, so a host can show
        // as installed without its add-in.
        item->setText(1, (row.status & kHostInstalled) ? Text("○") : Text("×"));
        item->setText(2, (row.status & kAddinRegistered) ? Text("○") : Text("×"));
    }
    // Comes after the rows, because the width is measured from their contents.
    tree->resizeColumnToContents(0);
    layout->addWidget(tree);
    auto* ok = new QPushButton(Text("OK"), &dialog);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    dialog.resize(460, 320);
    dialog.exec();
}

void QtAddinDialogs::BringToFront() {
    // The main window may be null; the boxes then open without an owner.
    if (!mainWindow_) return;
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

void QtAddinDialogs::SetWaitCursor(bool on) {
    if (on) {
        // Qt stacks override cursors, so each call with true needs its own call with false.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace mv::addinsetup
