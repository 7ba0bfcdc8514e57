/*
 * Looks up a string-table text by its id and decodes it as UTF-8, giving an empty QString when the
 * load reports no length.
 */
#include "examples/browser/view/browser_strings.h"

#include "platform/win32/resources.h"

namespace mv::examples {

QString BrowserString(UINT id) {
    char text[1024] = {};
    const int length = LoadStringA(nullptr, id, text, sizeof text);
    return QString::fromUtf8(text, length > 0 ? length : 0);
}

}  // namespace mv::examples
