#pragma once
// The pictures of the editor's dialogs, drawn here: the category tree's eight
// images (16 x 15: 0/1 a system category closed/open, 3/7 the database
// closed/open, 4/5 a user category closed/open) and the create button's.

#include <QIcon>
#include <QPixmap>

namespace mv::examples {

inline constexpr int kTreeImageCount = 8;

QPixmap CategoryTreeImage(int index);
QIcon CreateCategoryImage();

}  // namespace mv::examples
