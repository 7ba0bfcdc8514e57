#pragma once
// Dialog units to pixels for a font, as the platform's dialogs convert them:
// the forms and dialogs of the add-in line are laid out from their templates' units.

#include <QFont>
#include <QRect>

namespace mv::applet {

QRect DialogUnitsToPixels(const QFont& font, int x, int y, int width, int height);

}  // namespace mv::applet
