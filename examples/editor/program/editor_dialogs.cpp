/*
 * Runs the question of how to save an example and the dialog that picks a database, main category
 * and sub category for a new one. The first records the pressed button's number and accepts. The
 * second must be given its engine through Setup before its tree can be filled; from then on the
 * tree's current item decides which buttons work, and accept copies the choice into result_. The
 * flag filling_ silences the signal handlers while code, not the user, changes the combo box or
 * the tree.
 */
#include "examples/editor/program/editor_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "examples/applet/applet_reporter.h"
#include "examples/editor/program/editor_images.h"
#include "examples/editor/program/editor_strings.h"

namespace mv::examples {

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }
QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// ---- CSaveQueryDlg ------------------------------------------------------

CSaveQueryDlg::CSaveQueryDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("例文編集ツール"));
    auto* icon = new QLabel;
    icon->setObjectName("control133");
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    message_ = new QLabel;
    message_->setObjectName("control1017");
    message_->setWordWrap(true);
    message_->setMinimumWidth(300);
    saveNew_ = new QPushButton(QString::fromUtf8("新規保存"));
    overwrite_ = new QPushButton(QString::fromUtf8("上書き保存"));
    dontSave_ = new QPushButton(QString::fromUtf8("保存しない"));
    auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"));
    saveNew_->setDefault(true);
    for (auto [button, id] : {std::pair{saveNew_, 1016}, {overwrite_, 1015}, {dontSave_, 1019}}) {
        button->setObjectName(QString("control%1").arg(id));
        // The id is copied into the lambda because the loop variable is gone by the time a button
        // is clicked. chosen_ is set before accept, so it is valid once the dialog has ended;
        // cancelling leaves it alone.
        connect(button, &QPushButton::clicked, this, [this, id = id] {
            chosen_ = id;
            QDialog::accept();
        });
    }
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(message_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {saveNew_, overwrite_, dontSave_, cancel}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

void CSaveQueryDlg::SetMessage(UINT messageId) { message_->setText(EditorString(messageId)); }
void CSaveQueryDlg::SetOverwriteAllowed(bool allowed) { overwrite_->setEnabled(allowed); }

// Gives null for any other number; the cancel button has none.
QPushButton* CSaveQueryDlg::Button(int id) const {
    switch (id) {
        case 1016: return saveNew_;
        case 1015: return overwrite_;
        case 1019: return dontSave_;
        default: return nullptr;
    }
}

// ---- CSaveNewExampleDlg -------------------------------------------------

CSaveNewExampleDlg::CSaveNewExampleDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("新規例文の保存"));
    setSizeGripEnabled(true);
    label_ = new QLabel(QString::fromUtf8("データベース"), this);
    label_->setObjectName("control1004");
    databases_ = new QComboBox(this);
    databases_->setObjectName("control1001");
    databases_->setToolTip(EditorString(10008));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("control1024");
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    tree_->setIconSize(QSize(16, 15));
    create_ = new QToolButton(this);
    create_->setObjectName("control1026");
    create_->setText(QString::fromUtf8("カテゴリ作成"));
    create_->setIcon(CreateCategoryImage());
    create_->setIconSize(QSize(16, 15));
    create_->setToolTip(EditorString(10009));
    ok_ = new QPushButton(QString::fromUtf8("保存"), this);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QString::fromUtf8("キャンセル"), this);

    // The label takes its final size first, since the combo box starts 8 pixels after its right
    // edge. LayoutControls later keeps the positions and sizes set here as its fixed measures.
    label_->adjustSize();
    label_->move(10, 14);
    databases_->setGeometry(label_->x() + label_->width() + 8, 10, 150, databases_->sizeHint().height());
    create_->resize(26, 24);
    ok_->resize(80, ok_->sizeHint().height());
    cancel_->resize(80, cancel_->sizeHint().height());

    connect(ok_, &QPushButton::clicked, this, &CSaveNewExampleDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(create_, &QToolButton::clicked, this, &CSaveNewExampleDlg::OnCreateCategory);
    // Setup's clear and addItem also change the index; without the flag each change would query
    // the engine and rebuild the tree. A change by the user passes no names, so the database item
    // gets selected.
    connect(databases_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_) FillTree(index, {}, {});
    });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { OnSelectionChanged(); });
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { SetExpandedImage(item, true); });
    connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { SetExpandedImage(item, false); });

    // The default asker runs a modal dialog and gives no name when it is cancelled. SetNameAsker
    // replaces it.
    askName_ = [this](UINT captionId, UINT promptId) -> std::optional<std::string> {
        applet::CCategoryNameDlg dialog(this, EditorString(captionId), EditorString(promptId));
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Name();
    };
    setMinimumSize(250, 300);
    resize(320, 380);
}

// Keeps plain pointers to both helpers, so they must outlive the dialog's use of them. The first
// database named presets.DB is selected; if none matches, the index stays -1 and FillTree returns
// at once.
void CSaveNewExampleDlg::Setup(CEWExmEngineHelper& engine, CPiloExampleEditorCallbackHelper& callback,
                               const SaveNewChoice& presets) {
    engine_ = &engine;
    callback_ = &callback;
    std::vector<std::string> names;
    engine_->GetAllTabs(names, tabTypes_);
    filling_ = true;
    databases_->clear();
    int selected = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        databases_->addItem(Text(names[i]));
        if (!presets.DB.empty() && selected < 0 && names[i] == presets.DB) selected = static_cast<int>(i);
    }
    // Without a preset the last database is taken: index 2 of three, or -1 when there are none.
    if (presets.DB.empty()) selected = databases_->count() - 1;
    databases_->setCurrentIndex(selected);
    filling_ = false;
    // The index signal was suppressed above, so this one call fills the tree, and it can pass on
    // the preset categories.
    FillTree(selected, presets.MainCategory, presets.SubCategory);
    ok_->setEnabled(!presets.MainCategory.empty() && !presets.SubCategory.empty());
    LayoutControls();
}

// A null parent makes a top-level item. For the values -1, 0 and 1 the images 3, 0 and 4 are the
// collapsed ones that SetExpandedImage returns to.
QTreeWidgetItem* CSaveNewExampleDlg::AddItem(QTreeWidgetItem* parent, const std::string& text, LONG value) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, Text(text));
    item->setData(0, kItemValueRole, static_cast<int>(value));
    const int image = value == -1 ? 3 : value == 0 ? 0 : 4;
    item->setData(0, kItemImageRole, image);
    item->setIcon(0, QIcon(CategoryTreeImage(image)));
    return item;
}

void CSaveNewExampleDlg::SetExpandedImage(QTreeWidgetItem* item, bool expanded) {
    // The fill opens its items without selecting them.
    if (!filling_) tree_->setCurrentItem(item);
    const int value = item->data(0, kItemValueRole).toInt();
    // Collapsed and expanded images are 3 and 7 for the database, 0 and 1 for type 0, 4 and 5 for
    // type 1.
    int image = expanded ? 7 : 3;
    if (value == 0) image = expanded ? 1 : 0;
    if (value == 1) image = expanded ? 5 : 4;
    item->setData(0, kItemImageRole, image);
    item->setIcon(0, QIcon(CategoryTreeImage(image)));
}

// Rebuilds the whole tree for one database: the root, its categories and their sub categories. An
// index out of range or a missing engine leaves the tree as it was.
void CSaveNewExampleDlg::FillTree(int index, const std::string& category, const std::string& subCategory) {
    if (index < 0 || index >= databases_->count() || !engine_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    filling_ = true;
    tree_->clear();
    const std::string db = Utf8(databases_->itemText(index));
    QTreeWidgetItem* root = AddItem(nullptr, db, -1);
    QTreeWidgetItem* foundCategory = nullptr;
    QTreeWidgetItem* foundSub = nullptr;
    std::vector<std::string> names;
    std::vector<LONG> types;
    engine_->GetAllCategories(db, {}, names, types);
    // The inner loop reuses names and types for the sub categories, so the category lists are
    // copied before it overwrites them.
    const std::vector<std::string> categories = names;
    const std::vector<LONG> categoryTypes = types;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        // If the engine gives fewer types than names, the rest count as type 1.
        QTreeWidgetItem* item = AddItem(root, categories[i], i < categoryTypes.size() ? categoryTypes[i] : 1);
        if (!foundCategory && !category.empty() && categories[i] == category) foundCategory = item;
        engine_->GetAllCategories(db, categories[i], names, types);
        for (std::size_t j = 0; j < names.size(); ++j) {
            QTreeWidgetItem* sub = AddItem(item, names[j], j < types.size() ? types[j] : 1);
            if (!foundSub && !subCategory.empty() && names[j] == subCategory) foundSub = sub;
        }
    }
    // Done while filling_ is still set, so expanding an item changes only its image and not the
    // selection.
    for (QTreeWidgetItem* item : {root, foundCategory, foundSub}) {
        if (item) item->setExpanded(true);
    }
    QTreeWidgetItem* selected = foundSub ? foundSub : foundCategory ? foundCategory : root;
    tree_->setCurrentItem(selected);
    filling_ = false;
    // The handler ignored every change during the fill; this one call sets the buttons for the
    // final selection.
    OnSelectionChanged();
    QApplication::restoreOverrideCursor();
}

// The depth decides: an item with a grandparent is a sub category, the only place an example can
// be saved and the only one that takes no further category.
void CSaveNewExampleDlg::OnSelectionChanged() {
    if (filling_) return;
    QTreeWidgetItem* item = tree_->currentItem();
    const bool sub = item && item->parent() && item->parent()->parent();
    create_->setEnabled(!sub);
    ok_->setEnabled(sub);
}

// Adds a main category when the root is selected, otherwise a sub category under the selected
// category. OnSelectionChanged disables the button on a sub category, so a click does not arrive
// with one selected.
void CSaveNewExampleDlg::OnCreateCategory() {
    const int index = databases_->currentIndex();
    if (index < 0 || tree_->topLevelItemCount() == 0) return;
    const std::string db = Utf8(databases_->itemText(index));
    QTreeWidgetItem* root = tree_->topLevelItem(0);
    QTreeWidgetItem* selected = tree_->currentItem() ? tree_->currentItem() : root;
    const bool atRoot = selected == root;
    const std::optional<std::string> name = askName_(atRoot ? 10004 : 10005, atRoot ? 10006 : 10007);
    if (!name) return;
    const std::string category = atRoot ? *name : Utf8(selected->text(0));
    const std::string subCategory = atRoot ? std::string() : *name;
    // The callback goes first when there is one; the engine is called directly only without it,
    // and only then is an error shown here. kExmClientFailure brings up no message.
    if (callback_ && callback_->HasCallback()) {
        callback_->CreateCategory(db, category, subCategory);
    } else if (engine_) {
        const LONG code = engine_->CreateCategory(db, category, subCategory);
        if (code != 0 && code != kExmClientFailure) {
            std::string text;
            engine_->GetErrorMessage(0, code, text);
            applet::ShowAppletMessage(text, Utf8(EditorString(atRoot ? 10004 : 10005)), applet::MB_ICONWARNING);
        }
    }
    // A child that already has this name is reused, so the tree does not show it twice.
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < selected->childCount() && !found; ++i) {
        if (Utf8(selected->child(i)->text(0)) == *name) found = selected->child(i);
    }
    if (!found) found = AddItem(selected, *name, 1);
    // Expanding may make the parent current through SetExpandedImage, so the new item must be
    // selected after this.
    selected->setExpanded(true);
    tree_->setCurrentItem(found);
    tree_->scrollToItem(found);
    tree_->viewport()->repaint();
    // A new main category can still take sub categories but cannot hold the example; a new sub
    // category is the reverse.
    create_->setEnabled(atRoot);
    ok_->setEnabled(!atRoot);
}

// Takes the sub category from the current item and the main category from its parent. result_ is
// complete before the dialog ends; cancelling does not touch it.
void CSaveNewExampleDlg::accept() {
    QTreeWidgetItem* item = tree_->currentItem();
    result_.DB = Utf8(databases_->currentText());
    result_.MainCategory = item && item->parent() ? Utf8(item->parent()->text(0)) : std::string();
    result_.SubCategory = item ? Utf8(item->text(0)) : std::string();
    QDialog::accept();
}

void CSaveNewExampleDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayoutControls();
}

// Works from the current size and the label's fixed place. At 320 wide with the label at x 10, the
// create button starts at 286 and the combo box ends at 284.
void CSaveNewExampleDlg::LayoutControls() {
    const int W = width();
    const int H = height();
    const int g = label_->x();
    const int y0 = label_->y();
    const int h0 = label_->height();
    create_->move(W - create_->width() - g + 2, y0 - 4);
    databases_->setGeometry(databases_->x(), databases_->y(), W - databases_->x() - create_->width() - g,
                            databases_->height());
    // Centres the two buttons with 20 pixels between them: at width 320, 80 wide buttons start at
    // 70 and 170.
    ok_->move((W - 2 * ok_->width() - 20) / 2, H - ok_->height() - 10);
    cancel_->move(ok_->x() + ok_->width() + 20, H - cancel_->height() - 10);
    const int treeY = y0 + h0 + 10;
    // Comes last because the tree fills the space down to 10 pixels above the cancel button, which
    // has just been placed.
    tree_->setGeometry(g, treeY, W - 2 * g, cancel_->y() - treeY - 10);
}

}  // namespace mv::examples
