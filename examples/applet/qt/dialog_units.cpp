#include "examples/applet/qt/dialog_units.h"

#include <QFontMetrics>
#include <QString>

namespace mv::applet {

QRect DialogUnitsToPixels(const QFont& font, int x, int y, int width, int height) {
    const QFontMetrics metrics(font);
    // The base units: half the average width of the 52 Latin letters, rounded, and the line height.
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int baseX = (letters / 26 + 1) / 2;
    const int baseY = metrics.height();
    auto across = [baseX](int units) { return units * baseX / 4; };
    auto down = [baseY](int units) { return units * baseY / 8; };
    return QRect(across(x), down(y), across(width), down(height));
}

}  // namespace mv::applet
