/*
 * Builds the about box, its icon and the frameless picture window the icon opens. A left press on
 * the icon runs the picture window modally over the dialog, and a left press there ends that inner
 * event loop, so control returns through the icon's handler to the dialog. The picture is painted
 * at run time, so no image has to be loaded.
 */
#include "touch/about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include <string>

#include "clientbase/qt/dictionary_credit_label.h"
#include "examples/applet/registry_helpers.h"
#include "touch/main_frame.h"

namespace mv::touch {

// Paints into a pixmap, so a QGuiApplication must exist before this is called.
QPixmap TouchAboutPicture() {
    QPixmap picture(240, 120);
    picture.fill(QColor(255, 255, 255));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pointing finger touching a line of text.
    painter.setPen(QPen(QColor(0, 0, 160), 2));
    painter.drawLine(20, 40, 220, 40);
    painter.setBrush(QColor(255, 224, 189));
    painter.setPen(QPen(QColor(120, 80, 40), 2));
    painter.drawRoundedRect(QRect(58, 44, 14, 40), 7, 7);
    // Painted after the finger on purpose: the finger spans y 44 to 84 and this palm starts at y
    // 70, so its fill covers the finger's lower end and the two look joined.
    painter.drawRoundedRect(QRect(50, 70, 36, 36), 8, 8);
    painter.setPen(QColor(0, 0, 160));
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.drawText(QRect(20, 10, 200, 24), Qt::AlignCenter, QStringLiteral("Touch, translate"));
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(96, 76, 140, 24), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(kTouchTitle));
    return picture;
}

CPictureDlg::CPictureDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("dialog129");
    // Without a frame there is no close button, so the mouse handler below supplies the closing
    // click.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    auto* picture = new QLabel;
    picture->setObjectName("bitmap130");
    picture->setPixmap(TouchAboutPicture());
    // Clicks on the picture go to the dialog.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture);
}

void CPictureDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        reject();
        return;
    }
    // Other buttons keep QDialog's own handling and leave the window open.
    QDialog::mousePressEvent(event);
}

CAboutIcon::CAboutIcon(QWidget* parent) : QLabel(parent) {
    setObjectName("icon1000");
    setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
}

void CAboutIcon::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // The window lives on the stack: exec() blocks until it closes, and it is destroyed on return.
    CPictureDlg picture(window());
    picture.exec();
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("dialog100");
    setWindowTitle(QString::fromUtf8("バージョン情報"));
    auto* icon = new CAboutIcon;
    auto* title = new QLabel(QString::fromUtf8(kTouchTitle));
    std::string product;
    // fromUtf8 copies the bytes, so the label does not depend on the local string after this
    // statement.
    auto* productName = new QLabel(QString::fromUtf8(applet::ReadProductName(product) ? product.c_str() : "製品名"));
    productName->setObjectName("control1001");
    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(productName);
    texts->addWidget(client::NewDictionaryCreditLabel());
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    // The widgets were made without a parent; joining a layout installed on the dialog makes them
    // its children, and it deletes them.
    layout->addLayout(row);
    layout->addWidget(buttons);
}

}  // namespace mv::touch
