#pragma once
// The editor's about box (dialog 100): the suite's product name (control
// 1072, or "取得できません。"), the program's version and the dictionary's
// credit.

#include <QDialog>

class QLabel;

namespace mv::examples {

class CAboutDlg final : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent);
    QString ProductNameText() const;

private:
    QLabel* productName_;
};

}  // namespace mv::examples
