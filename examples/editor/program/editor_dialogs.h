#pragma once
// The editor's dialogs: the save question (132), the save-new dialog with its
// category tree (136) and the category name (138). Command 32801 ends the
// first two as cancelled.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "examples/applet/qt/category_name_dialog.h"
#include "examples/editor/editor_document.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace mv::examples {

// Tree item data: the item value (-1 the database, else the category type)
// and the index of the image it shows.
inline constexpr int kItemValueRole = Qt::UserRole;
inline constexpr int kItemImageRole = Qt::UserRole + 1;

class CSaveQueryDlg final : public QDialog {
public:
    explicit CSaveQueryDlg(QWidget* parent);
    void SetMessage(UINT messageId);
    void SetOverwriteAllowed(bool allowed);
    // 1016, 1015 or 1019 after OK.
    int Chosen() const { return chosen_; }
    QPushButton* Button(int id) const;
    // Command 32801.
    void OnDeleteNotice() { reject(); }

private:
    QLabel* message_;
    QPushButton* saveNew_;
    QPushButton* overwrite_;
    QPushButton* dontSave_;
    int chosen_ = 0;
};

class CSaveNewExampleDlg final : public QDialog {
public:
    // Asks a category name: (caption id, prompt id) -> the name, or none.
    using NameAsker = std::function<std::optional<std::string>(UINT, UINT)>;

    explicit CSaveNewExampleDlg(QWidget* parent);
    void Setup(CEWExmEngineHelper& engine, CPiloExampleEditorCallbackHelper& callback, const SaveNewChoice& presets);
    SaveNewChoice GetResult() const { return result_; }
    // Tests answer the name dialog here.
    void SetNameAsker(NameAsker asker) { askName_ = std::move(asker); }
    // Command 32801.
    void OnDeleteNotice() { reject(); }

    QComboBox* Databases() const { return databases_; }
    QTreeWidget* Tree() const { return tree_; }
    QToolButton* CreateButton() const { return create_; }
    QPushButton* OkButton() const { return ok_; }
    void OnCreateCategory();
    void FillTree(int index, const std::string& category, const std::string& subCategory);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void accept() override;

private:
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const std::string& text, LONG value);
    void SetExpandedImage(QTreeWidgetItem* item, bool expanded);
    void OnSelectionChanged();
    void LayoutControls();

    CEWExmEngineHelper* engine_ = nullptr;
    CPiloExampleEditorCallbackHelper* callback_ = nullptr;
    std::vector<LONG> tabTypes_;
    QLabel* label_;
    QComboBox* databases_;
    QTreeWidget* tree_;
    QToolButton* create_;
    QPushButton* ok_;
    QPushButton* cancel_;
    SaveNewChoice result_;
    NameAsker askName_;
    bool filling_ = false;
};

}  // namespace mv::examples
