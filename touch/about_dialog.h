#pragma once
// The touch window's about box (dialog 100) and the picture box (dialog 129)
// that a left click on its icon opens.

#include <QDialog>
#include <QLabel>
#include <QPixmap>

namespace mv::touch {

// Bitmap 130, drawn here: the program's picture for dialog 129.
QPixmap TouchAboutPicture();

// Dialog 129: the picture alone; a left click anywhere closes it (cancel).
class CPictureDlg final : public QDialog {
public:
    explicit CPictureDlg(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// Icon 1000 of dialog 100: a left click opens dialog 129.
class CAboutIcon final : public QLabel {
public:
    explicit CAboutIcon(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// Dialog 100, "バージョン情報": icon, title, product name (control 1001,
// "製品名" when the name cannot be read), the dictionary's credit and OK.
class CAboutDlg final : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace mv::touch
