/*
 * Paints a toolbar button's icon at run time from a table that gives each command a colour and a
 * letter. ToolbarImage searches the table for the command, paints its picture on a transparent 16
 * by 15 pixmap and stops at the first match. A command that the table lacks gets a fully
 * transparent icon, not a null one.
 */
#include "addinsetup/window/toolbar_images.h"

#include <QPainter>
#include <QPixmap>

namespace mv::addinsetup {

namespace {

struct Picture {
    int command;
    QRgb colour;
    char mark;
};

// One colour and mark per button: the settings' components and the add-in rows.
constexpr Picture kPictures[] = {
    {32815, 0xff2f6fbf, 'W'}, {32817, 0xff3f9f5f, 'M'}, {32773, 0xff8f5fbf, 'C'}, {32821, 0xffbf7f2f, 'P'},
    {32824, 0xff5f7f9f, 'B'}, {32823, 0xffcf9f2f, 'F'}, {32822, 0xffbf3f5f, 'S'}, {32825, 0xff2f5fcf, 'W'},
    {32826, 0xff2f9f4f, 'C'}, {32827, 0xff3f6faf, 'T'}, {32830, 0xffcf5f2f, 'I'}, {32828, 0xff8f2f2f, 'A'},
    {32829, 0xff2f8f8f, 'H'}, {32831, 0xff6f6f6f, 'J'},
};

}  // namespace

QIcon ToolbarImage(int toolbar, int command) {
    QPixmap pixmap(16, 15);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Picture& picture : kPictures) {
        if (picture.command != command) continue;
        QColor colour = QColor::fromRgba(picture.colour);
        if (command == 32823 && toolbar == 130) {
            // The other product's folder: a folder shape instead of the tile.
            painter.setBrush(QColor(0xe0, 0xb0, 0x40));
            painter.setPen(QColor(0x80, 0x60, 0x10));
            painter.drawRect(1, 4, 13, 9);
            painter.drawRect(1, 2, 6, 2);
            break;
        }
        painter.setBrush(colour);
        painter.setPen(colour.darker(150));
        // The half-pixel inset puts the one-pixel outline on pixel centres, from 0.5 to 15.5
        // across and 0.5 to 14.5 down, so it stays inside the pixmap.
        painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 14), 3, 3);
        QFont font;
        font.setPixelSize(11);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, QString(QChar(picture.mark)));
        break;
    }
    // The painter must let go of the pixmap before the icon takes its copy.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace mv::addinsetup
