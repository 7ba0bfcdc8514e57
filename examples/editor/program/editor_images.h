#pragma once
// The pictures of the editor's dialogs: the category tree's shared images
// and the create button's, drawn here.

#include <QIcon>

#include "examples/applet/qt/category_images.h"

namespace mv::examples {

QIcon CreateCategoryImage();

}  // namespace mv::examples
