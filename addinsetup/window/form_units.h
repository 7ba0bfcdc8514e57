#pragma once
// The font of the add-in manager's forms and dialogs, whose dialog units
// they are laid out from: the framework's Japanese interface font at 9 points.

#include <QFont>
#include <QRect>

#include "examples/applet/qt/dialog_units.h"

namespace mv::addinsetup {

QFont AddinFormFont();
using applet::DialogUnitsToPixels;

}  // namespace mv::addinsetup
