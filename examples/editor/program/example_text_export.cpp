/*
 * Turns a Japanese and an English text into clipboard data and into a saved text file. Both routes
 * start from the same plain composition; the clipboard also carries the two ordered compositions
 * as raw bytes under registered format names. The exporter asks for a path through a replaceable
 * dialog function and remembers whether a path was ever chosen, which decides the folder the next
 * dialog opens in.
 */
#include "examples/editor/program/example_text_export.h"

#include <QFileDialog>
#include <QMimeData>

#include "examples/applet/applet_reporter.h"
#include "examples/applet/registry_helpers.h"
#include "examples/applet/user_data_folder.h"
#include "examples/editor/editor_app.h"
#include "examples/applet/example_text.h"
#include "platform/win32/codepage.h"

namespace mv::examples {

namespace {

QByteArray WithNul(const std::string& bytes) {
    // The size is passed explicitly and the NUL then counts as data: "ab" becomes three bytes.
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    data.append('\0');
    return data;
}

// Code page 932 with CR LF as Qt keeps plain text: Unicode with LF.
QString PlainText(const std::string& bytes) {
    QString text = QString::fromStdU16String(ToWide(bytes, CP_SJIS));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

}  // namespace

QString RegisteredFormatMimeType(const char* formatName) {
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QString::fromLatin1(formatName));
}

QMimeData* CreateExampleMimeData(const std::string& japanese, const std::string& english) {
    // Made without a parent, so the caller owns it until it is handed on, for example to the
    // clipboard.
    auto* data = new QMimeData;
    const std::string plain = ComposeExampleClipboardText(japanese, english, 0);
    const std::string japaneseFirst = ComposeJapaneseFirstText(japanese, english);
    const std::string englishFirst = ComposeEnglishFirstText(japanese, english);
    if (!plain.empty()) data->setText(PlainText(plain));
    // These bytes stay in their original encoding and line ends; only the plain text above is
    // converted to Unicode.
    if (!japaneseFirst.empty()) data->setData(RegisteredFormatMimeType(kEditorTWClipboardFormat), WithNul(japaneseFirst));
    if (!englishFirst.empty()) data->setData(RegisteredFormatMimeType(kEditorTQClipboardFormat), WithNul(englishFirst));
    return data;
}

QString ExportStartFolder() {
    const std::string documents = applet::DocumentsFolder();
    if (!documents.empty()) return QString::fromStdString(documents);
    std::string install;
    // The registry is asked only when there is no documents folder.
    if (applet::ReadRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\InstallFolder", "Tenzo", install)) {
        return QString::fromStdString(install);
    }
    return {};
}

ExampleTextExporter::ExampleTextExporter() {
    dialog_ = [](QWidget* owner, const ExportDialogRequest& request) -> std::optional<QString> {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(request.defaultSuffix);
        dialog.setNameFilter(request.filter);
        // With an empty folder the directory is left alone, so the dialog opens where Qt decides.
        if (!request.folder.isEmpty()) dialog.setDirectory(request.folder);
        dialog.selectFile(request.fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().front();
    };
}

bool ExampleTextExporter::ExportExampleText(QWidget* owner, const std::string& japanese, const std::string& english) {
    const std::string plain = ComposeExampleClipboardText(japanese, english, 0);
    ExportDialogRequest request;
    // Only exports before the first chosen path name a folder. Later ones pass an empty string.
    request.folder = firstExportDone_ ? QString() : ExportStartFolder();
    request.fileName = QString::fromUtf8("無題");
    request.filter = QString::fromUtf8("ﾃｷｽﾄ ﾌｧｲﾙ (*.txt);;すべてのﾌｧｲﾙ (*)");
    request.defaultSuffix = QStringLiteral("txt");
    const std::optional<QString> chosen = dialog_(owner, request);
    if (!chosen) return false;
    // Set once a path is chosen and before the write, so a failed write counts as the first export
    // but a cancelled dialog does not.
    firstExportDone_ = true;
    if (!ReplaceFileContents(chosen->toStdString(), plain)) {
        applet::ShowAppletMessage("ファイルの保存に失敗しました", "エラー", applet::MB_ICONWARNING);
        return false;
    }
    return true;
}

}  // namespace mv::examples
