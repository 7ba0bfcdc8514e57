#pragma once
// The pictures of the example programs' category trees, drawn here: eight
// images of 16 x 15 (0/1 a system category closed/open, 2 a system example,
// 3/7 the database closed/open, 4/5 a user category closed/open, 6 a user
// example).

#include <QColor>
#include <QPixmap>

class QPainter;

namespace mv::examples {

inline constexpr int kTreeImageCount = 8;

QPixmap CategoryTreeImage(int index);
// A folder at the picture's left, for pictures built on it.
void DrawFolder(QPainter& p, const QColor& color, bool open);

}  // namespace mv::examples
