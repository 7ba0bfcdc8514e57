#include "examples/editor/program/editor_images.h"

#include <QPainter>
#include <QPainterPath>

namespace mv::examples {

namespace {

void Folder(QPainter& p, const QColor& color, bool open) {
    p.setPen(color.darker(170));
    p.setBrush(color);
    p.drawRect(1, 3, 5, 2);
    if (open) {
        p.drawRect(1, 4, 11, 9);
        QPainterPath flap;
        flap.moveTo(3, 7);
        flap.lineTo(15, 7);
        flap.lineTo(13, 13);
        flap.lineTo(1, 13);
        flap.closeSubpath();
        p.setBrush(color.lighter(120));
        p.drawPath(flap);
    } else {
        p.drawRect(1, 4, 13, 9);
    }
}

void Database(QPainter& p, bool open) {
    const QColor body = open ? QColor(90, 150, 220) : QColor(70, 110, 170);
    p.setPen(body.darker(160));
    p.setBrush(body);
    p.drawRect(2, 3, 11, 9);
    p.drawEllipse(2, 9, 11, 5);
    p.setBrush(body.lighter(140));
    p.drawEllipse(2, 1, 11, 5);
}

}  // namespace

QPixmap CategoryTreeImage(int index) {
    QPixmap image(16, 15);
    image.fill(Qt::transparent);
    QPainter p(&image);
    switch (index) {
        case 0: Folder(p, QColor(170, 170, 170), false); break;
        case 1: Folder(p, QColor(170, 170, 170), true); break;
        case 3: Database(p, false); break;
        case 4: Folder(p, QColor(240, 200, 60), false); break;
        case 5: Folder(p, QColor(240, 200, 60), true); break;
        case 7: Database(p, true); break;
        case 2: Folder(p, QColor(120, 170, 120), false); break;
        default: Folder(p, QColor(120, 170, 120), true); break;
    }
    return image;
}

QIcon CreateCategoryImage() {
    QPixmap image(16, 15);
    image.fill(Qt::transparent);
    QPainter p(&image);
    Folder(p, QColor(240, 200, 60), false);
    p.setPen(QPen(QColor(200, 30, 30), 2));
    p.drawLine(11, 1, 11, 7);
    p.drawLine(8, 4, 14, 4);
    return QIcon(image);
}

}  // namespace mv::examples
