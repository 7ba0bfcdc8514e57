#pragma once
// Dialog units of the add-in manager's forms and dialogs in pixels of the
// form's font, and that font: the framework's Japanese interface font at 9 points.

#include <QFont>
#include <QRect>

namespace mv::addinsetup {

QFont AddinFormFont();
QRect DialogUnitsToPixels(const QFont& font, int x, int y, int width, int height);

}  // namespace mv::addinsetup
