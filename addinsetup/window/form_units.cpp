/*
 * Asks the client library for a font matching the charset, then overrides only its point size.
 */
#include "addinsetup/window/form_units.h"

#include "clientbase/qt/fonts.h"

namespace mv::addinsetup {

namespace {
constexpr int kShiftJisCharset = 128;
}

QFont AddinFormFont() {
    QFont font = client::QFontFromLogFont(client::FindBestFontForCharset(kShiftJisCharset));
    font.setPointSize(9);
    return font;
}

}  // namespace mv::addinsetup
