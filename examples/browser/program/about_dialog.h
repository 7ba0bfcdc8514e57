#pragma once
// The about box (dialog 100, "バージョン情報"): the product name, or
// "取得できません。" when it cannot be read, the program's name and version,
// and the dictionary's credit.

#include <QDialog>

class QLabel;

namespace mv::examples {

inline constexpr char kProductNameUnreadable[] = "取得できません。";

class CAboutDlg final : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // Control 1072's text.
    QString ProductNameText() const;

private:
    QLabel* productName_;
};

}  // namespace mv::examples
