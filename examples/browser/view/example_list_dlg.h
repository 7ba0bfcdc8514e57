#pragma once
// The bookmark and memo list windows: a flat, filterable list of examples
// with their location, whose jump and delete requests go to the main view.
// The entries are the document's; the window removes the ones it deletes.

#include <functional>
#include <vector>

#include <QDialog>

#include "examples/browser/document/bookmark_object.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace mv::examples {

enum class ExampleListKind { kBookmarks = 1, kMemos = 2 };

class CExampleListDlg final : public QDialog {
public:
    static constexpr int kIdDelete = 1045;
    static constexpr int kIdFilter = 1046;
    static constexpr int kIdSearch = 1048;
    static constexpr int kIdAll = 1049;
    static constexpr int kIdList = 1044;
    static constexpr int kIdDatabase = 1052;
    static constexpr int kIdMainCategory = 1040;
    static constexpr int kIdSubCategory = 1041;
    static constexpr int kIdJump = 1050;
    static constexpr int kIdClose = 1;
    static constexpr int kMinimumSize = 240;

    CExampleListDlg(QWidget* owner, std::vector<CBookmarkObject>& entries, ExampleListKind kind,
                    const QString& caption);

    // The jump request (posted to the owner) and, for memos, the request to
    // delete the chosen entry's memo in the store.
    void SetOnJump(std::function<void()> onJump) { onJump_ = std::move(onJump); }
    void SetOnDeleteMemo(std::function<void()> onDeleteMemo) { onDeleteMemo_ = std::move(onDeleteMemo); }

    ExampleListKind Kind() const { return kind_; }
    const CBookmarkObject& ChosenEntry() const { return chosen_; }
    // Appends a new bookmark and selects it.
    void AddEntry(const CBookmarkObject& entry);
    // Deletes the selected entry (for memos every entry of its example);
    // `byUser` when the delete button asked.
    void DeleteSelectedEntry(bool byUser);
    // Memo hint: the entries of `oldId` take `newId`, or `records` join the
    // list, or with an empty memo the entries of `oldId` go.
    void RefreshMemos(const std::vector<CBookmarkObject>& records, const std::string& oldId, const std::string& newId,
                      const std::string& memo);
    void Search();
    void ShowAll();
    void Jump();
    // Enter: in the filter field a search (or all entries when it is empty),
    // elsewhere a jump.
    void PressEnter();

    QTreeWidget* List() const { return list_; }
    QLineEdit* Filter() const { return filter_; }
    QPushButton* Button(int id) const;
    QLabel* Line(int id) const;
    bool IsFiltered() const { return filtered_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Insert(const CBookmarkObject& entry);
    void Fill(bool filtered);
    void ShowLocation();
    void EnableForEntries();
    void LayOut();

    std::vector<CBookmarkObject>& entries_;
    ExampleListKind kind_;
    QPushButton* delete_;
    QLineEdit* filter_;
    QPushButton* search_;
    QPushButton* all_;
    QTreeWidget* list_;
    QWidget* group_;
    QLabel* database_;
    QLabel* mainCategory_;
    QLabel* subCategory_;
    QPushButton* jump_;
    QPushButton* close_;
    bool filtered_ = false;
    CBookmarkObject chosen_;
    std::function<void()> onJump_;
    std::function<void()> onDeleteMemo_;
};

}  // namespace mv::examples
