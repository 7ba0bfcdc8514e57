#include "examples/browser/view/example_clipboard.h"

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

}  // namespace

ExampleClipboardTexts ComposeExampleClipboardTexts(const std::string& japanese, const std::string& english) {
    const std::string j = Cp932(japanese);
    const std::string e = Cp932(english);
    return {ComposeExampleClipboardText(j, e, 0), ComposeJapaneseFirstText(j, e), ComposeEnglishFirstText(j, e)};
}

QMimeData* CreateExampleDataSource(const std::string& japanese, const std::string& english) {
    const ExampleClipboardTexts texts = ComposeExampleClipboardTexts(japanese, english);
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
    return data;
}

}  // namespace mv::examples
