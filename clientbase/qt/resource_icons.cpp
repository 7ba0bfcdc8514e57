/*
 * Finds an icon resource of the running program by number and has Qt decode its bytes, singly as a
 * pixmap or several gathered into one icon.
 */
#include "clientbase/qt/resource_icons.h"

#include "platform/win32/resources.h"

namespace mv::client {

QPixmap ResourceIconPicture(int number) {
    QPixmap picture;
    // Resource numbers are 16 bits wide; unchecked, 65537 would be cast to 1 and fetch a different
    // icon.
    if (number <= 0 || number > 0xFFFF) return picture;
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(static_cast<WORD>(number)), RT_GROUP_ICON);
    if (!resource) return picture;
    const auto* bytes = static_cast<const uchar*>(LockResource(LoadResource(nullptr, resource)));
    const DWORD size = SizeofResource(nullptr, resource);
    if (bytes && size > 0) picture.loadFromData(bytes, size);
    return picture;
}

QIcon ResourceIcon(std::initializer_list<int> numbers) {
    QIcon icon;
    for (int number : numbers) {
        const QPixmap picture = ResourceIconPicture(number);
        if (!picture.isNull()) icon.addPixmap(picture);
    }
    return icon;
}

}  // namespace mv::client
