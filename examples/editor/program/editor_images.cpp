/*
 * Draws a small folder with a red plus over its top right corner and returns it as an icon.
 */
#include "examples/editor/program/editor_images.h"

#include <QPainter>
#include <QPen>

namespace mv::examples {

QIcon CreateCategoryImage() {
    QPixmap image(16, 15);
    image.fill(Qt::transparent);
    QPainter p(&image);
    DrawFolder(p, QColor(240, 200, 60), false);
    p.setPen(QPen(QColor(200, 30, 30), 2));
    p.drawLine(11, 1, 11, 7);
    p.drawLine(8, 4, 14, 4);
    return QIcon(image);
}

}  // namespace mv::examples
