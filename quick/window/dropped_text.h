#pragma once
// The text of something dropped on the main window: UTF-16 text first (an
// odd byte count loses only its last, broken byte), then plain text; a drop
// without text (a list of files) gives nothing.

#include <string>

class QByteArray;
class QMimeData;

namespace mv::quick {

// The MIME type of UTF-16 text (little-endian unless a byte-order mark says
// otherwise).
inline constexpr const char* kUtf16TextFormat = "text/plain;charset=utf-16";

bool OffersText(const QMimeData& data);
// Whole characters of the bytes, up to the first NUL.
std::u16string Utf16DropText(const QByteArray& bytes);
std::u16string GetDroppedText(const QMimeData& data);

}  // namespace mv::quick
