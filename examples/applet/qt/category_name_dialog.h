#pragma once
// The category-name box (template 138) of the example programs: a prompt,
// the name and "OK", which is usable only while a name is typed.

#include <string>

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace mv::applet {

class CCategoryNameDlg final : public QDialog {
public:
    CCategoryNameDlg(QWidget* parent, const QString& caption, const QString& prompt);
    std::string Name() const { return name_; }
    QLineEdit* NameField() const { return field_; }
    QPushButton* OkButton() const { return ok_; }

private:
    std::string name_;
    QLineEdit* field_;
    QPushButton* ok_;
};

}  // namespace mv::applet
