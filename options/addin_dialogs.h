#pragma once
// The add-in page's two dialogs: the wait box shown while one version's
// add-in is taken out, and the list of the versions found.

#include <functional>
#include <string>
#include <vector>

#include "clientbase/qt/template_dialog.h"
#include "platform/win32/types.h"

class QTimer;
class QTreeWidget;

namespace mv::options {

// "アドインを解除しています..." without a caption, centred over its parent.
// The removal runs on the first tick of a 500 ms timer, so that the text is
// painted before the removal blocks the thread; then the dialog ends with OK.
class CWaitDialog : public client::TemplateDialog {
    Q_OBJECT

public:
    CWaitDialog(int code, std::function<void(int code)> removal, QWidget* parent);
    int Code() const { return code_; }

protected:
    void OnInitDialog() override;
    void OnCancel() override {}

private:
    void RunRemoval();

    int code_;
    std::function<void(int)> removal_;
    QTimer* timer_ = nullptr;
    bool ran_ = false;
};

// "対応アプリケーション一覧": name, detected and add-in columns, one row per version.
class CAddinAppDialog : public client::TemplateDialog {
    Q_OBJECT

public:
    explicit CAddinAppDialog(QWidget* parent);
    void AddRow(const std::string& name, DWORD state);
    QTreeWidget* List() const { return list_; }

protected:
    void OnInitDialog() override;

private:
    struct Row {
        std::string name;
        DWORD state;
    };
    std::vector<Row> rows_;
    QTreeWidget* list_ = nullptr;
};

}  // namespace mv::options
