#pragma once
// A program's own icons: resources of type RT_GROUP_ICON whose bytes are a
// picture Qt reads (the programs keep theirs as XPM drawings in their
// resource folders).

#include <QIcon>
#include <QPixmap>

namespace mv::client {

// The program's icon of that number; a null picture when it has none.
QPixmap ResourceIconPicture(int number);

// The icons of those numbers as one icon (the sizes of each picture).
QIcon ResourceIcon(std::initializer_list<int> numbers);

}  // namespace mv::client
