/*
 * Picks the text out of a drop: GetDroppedText prefers the UTF-16 bytes, decoded by Utf16DropText,
 * and falls back to Qt's own text when that format is missing or empty.
 */
#include "quick/window/dropped_text.h"

#include <QByteArray>
#include <QMimeData>

namespace mv::quick {

namespace {

// Plain text in any character set; a list of files is no text here.
bool HasPlainText(const QMimeData& data) {
    for (const QString& format : data.formats()) {
        if (format.startsWith(QStringLiteral("text/plain"))) return true;
    }
    return false;
}

}  // namespace

bool OffersText(const QMimeData& data) { return HasPlainText(data); }

std::u16string Utf16DropText(const QByteArray& bytes) {
    // Clearing the lowest bit rounds down to whole units: 7 bytes give 6, so data[at + 1] stays
    // inside the buffer.
    const auto size = static_cast<std::size_t>(bytes.size()) & ~std::size_t{1};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    bool bigEndian = false;
    std::size_t at = 0;
    if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        bigEndian = true;
        at = 2;
    } else if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        at = 2;
    }
    std::u16string text;
    text.reserve((size - at) / 2);
    for (; at < size; at += 2) {
        // Little-endian bytes 41 00 give 0x0041; after the mark FE FF the same letter comes as 00
        // 41.
        const char16_t unit = bigEndian ? static_cast<char16_t>(data[at] << 8 | data[at + 1])
                                        : static_cast<char16_t>(data[at + 1] << 8 | data[at]);
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

std::u16string GetDroppedText(const QMimeData& data) {
    if (data.hasFormat(kUtf16TextFormat)) {
        const QByteArray bytes = data.data(kUtf16TextFormat);
        if (!bytes.isEmpty()) return Utf16DropText(bytes);
    }
    if (HasPlainText(data)) return data.text().toStdU16String();
    return {};
}

}  // namespace mv::quick
