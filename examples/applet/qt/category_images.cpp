/*
 * Paints small tree pictures with QPainter calls instead of loading image files. The index picks a
 * folder, database or page painter and its colours, and each call builds a new pixmap. The
 * painters leave their pen and brush changed, so a caller that draws on must set its own.
 */
#include "examples/applet/qt/category_images.h"

#include <QPainter>
#include <QPainterPath>

namespace mv::examples {

namespace {

void FolderPicture(QPainter& p, const QColor& color, bool open) {
    p.setPen(color.darker(170));
    p.setBrush(color);
    p.drawRect(1, 3, 5, 2);
    // The open folder has a narrower back, 11 wide instead of 13, so the slanted flap can reach
    // past it to column 15.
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

void DatabasePicture(QPainter& p, bool open) {
    const QColor body = open ? QColor(90, 150, 220) : QColor(70, 110, 170);
    p.setPen(body.darker(160));
    p.setBrush(body);
    p.drawRect(2, 3, 11, 9);
    p.drawEllipse(2, 9, 11, 5);
    // The lid comes last because it has to cover the body's top edge.
    p.setBrush(body.lighter(140));
    p.drawEllipse(2, 1, 11, 5);
}

// A sheet with lines of text; a user's example has a coloured corner.
void PagePicture(QPainter& p, bool user) {
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(3, 1, 10, 13);
    p.setPen(QColor(120, 140, 190));
    for (int y = 4; y <= 11; y += 2) p.drawLine(5, y, 11, y);
    if (user) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 200, 60));
        p.drawRect(9, 1, 4, 4);
    }
}

}  // namespace

QPixmap CategoryTreeImage(int index) {
    QPixmap image(16, 15);
    // A new pixmap has undefined content, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    switch (index) {
        case 0: FolderPicture(p, QColor(170, 170, 170), false); break;
        case 1: FolderPicture(p, QColor(170, 170, 170), true); break;
        case 3: DatabasePicture(p, false); break;
        case 4: FolderPicture(p, QColor(240, 200, 60), false); break;
        case 5: FolderPicture(p, QColor(240, 200, 60), true); break;
        case 7: DatabasePicture(p, true); break;
        case 2: PagePicture(p, false); break;
        default: PagePicture(p, true); break;
    }
    return image;
}

void DrawFolder(QPainter& p, const QColor& color, bool open) { FolderPicture(p, color, open); }

}  // namespace mv::examples
