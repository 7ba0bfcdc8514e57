/*
 * Builds the clipboard and drag data for an example and reads a tree reference back from it. The
 * Japanese and English texts are converted to code page 932, composed in three orders and stored
 * as Unicode text and two private formats; empty ones are left out. A tree reference may be added,
 * and for a drag it ends with a random token of this process, which ReadTreeReference demands.
 */
#include "examples/browser/view/example_clipboard.h"

#include <cstring>
#include <random>

#include <QMimeData>
#include <QString>

#include "examples/applet/example_text.h"
#include "examples/browser/browser_process.h"
#include "platform/win32/codepage.h"

namespace mv::examples {

namespace {

std::string Cp932(const std::string& text) {
    return ClipboardText(QString::fromStdString(text).toStdU16String(), false);
}

QByteArray WithNul(const std::string& bytes) {
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    data.append('\0');
    return data;
}

QString TreeMimeType() { return QString::fromStdString(ClipboardMimeType(kTreeClipboardFormat)); }

}  // namespace

// Made once, at the first call, and kept until the process ends, so a reference signed by another
// running browser does not match.
const std::array<std::uint8_t, 16>& BrowserDragToken() {
    static const std::array<std::uint8_t, 16> token = [] {
        std::array<std::uint8_t, 16> made{};
        std::random_device random;
        for (std::uint8_t& byte : made) byte = static_cast<std::uint8_t>(random());
        return made;
    }();
    return token;
}

ExampleClipboardTexts ComposeExampleClipboardTexts(const std::string& japanese, const std::string& english,
                                                   int kind) {
    const std::string j = Cp932(japanese);
    const std::string e = Cp932(english);
    return {ComposeExampleClipboardText(j, e, kind), ComposeJapaneseFirstText(j, e), ComposeEnglishFirstText(j, e)};
}

QMimeData* CreateExampleDataSource(const std::string& japanese, const std::string& english, int kind,
                                   const TreeReference* tree, bool signedForDrag) {
    const ExampleClipboardTexts texts = ComposeExampleClipboardTexts(japanese, english, kind);
    // The caller owns the returned object.
    auto* data = new QMimeData;
    if (!texts.plain.empty()) {
        // Qt keeps plain text as Unicode with LF.
        QString plain = QString::fromStdU16String(ToWide(texts.plain, CP_SJIS));
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        data->setText(plain);
    }
    if (!texts.japaneseFirst.empty())
        data->setData(QString::fromStdString(ClipboardMimeType(kTWClipboardFormat)), WithNul(texts.japaneseFirst));
    if (!texts.englishFirst.empty())
        data->setData(QString::fromStdString(ClipboardMimeType(kTQClipboardFormat)), WithNul(texts.englishFirst));
    if (tree) {
        // The database goes into bytes 0 to 3 and the item handle into bytes 4 to 7, in the
        // machine's own byte order.
        QByteArray bytes(kTreeReferenceSize, '\0');
        std::memcpy(bytes.data(), &tree->database, 4);
        std::memcpy(bytes.data() + 4, &tree->item, 4);
        // Without the token the data is 16 bytes shorter, and ReadTreeReference refuses it by its
        // size alone.
        if (signedForDrag) {
            const auto& token = BrowserDragToken();
            bytes.append(reinterpret_cast<const char*>(token.data()), static_cast<qsizetype>(token.size()));
        }
        data->setData(TreeMimeType(), bytes);
    }
    return data;
}

bool ReadTreeReference(const QMimeData* data, TreeReference& reference) {
    if (!data || !data->hasFormat(TreeMimeType())) return false;
    const QByteArray bytes = data->data(TreeMimeType());
    const auto& token = BrowserDragToken();
    // The size is compared first, so the token comparison and the copies below stay inside the
    // array. On failure the caller's reference is left untouched.
    if (static_cast<std::size_t>(bytes.size()) != kTreeReferenceSize + token.size() ||
        std::memcmp(bytes.constData() + kTreeReferenceSize, token.data(), token.size()) != 0)
        return false;
    std::memcpy(&reference.database, bytes.constData(), 4);
    std::memcpy(&reference.item, bytes.constData() + 4, 4);
    return true;
}

}  // namespace mv::examples
