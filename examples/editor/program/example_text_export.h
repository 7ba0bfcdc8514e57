#pragma once
// The copy and export commands' side of the example texts: the three
// compositions on the clipboard, and the plain one written to a file the
// user picks.

#include <QString>
#include <functional>
#include <optional>
#include <string>

class QMimeData;
class QWidget;

namespace mv::examples {

// The registered formats' MIME types, as Qt names registered formats.
QString RegisteredFormatMimeType(const char* formatName);

// The clipboard content for the Japanese and English texts (code page 932,
// CR LF line ends; empty for a text not copied): the plain text, and the
// Japanese-first and English-first compositions as the two registered
// formats, each with one NUL. An empty composition is not offered.
QMimeData* CreateExampleMimeData(const std::string& japanese, const std::string& english);

// What the export asks of the save dialog: the folder it opens in (empty for
// none), the suggested name and the filter; the chosen path, or none.
struct ExportDialogRequest {
    QString folder;
    QString fileName;
    QString filter;
    QString defaultSuffix;
};
using ExportDialog = std::function<std::optional<QString>(QWidget* owner, const ExportDialogRequest& request)>;

class ExampleTextExporter {
public:
    // The Qt save dialog by default.
    ExampleTextExporter();
    void SetDialog(ExportDialog dialog) { dialog_ = std::move(dialog); }

    // Writes the plain composition to the chosen file; a failure shows
    // "ファイルの保存に失敗しました". False when cancelled or failed.
    bool ExportExampleText(QWidget* owner, const std::string& japanese, const std::string& english);
    bool FirstExportDone() const { return firstExportDone_; }

private:
    ExportDialog dialog_;
    bool firstExportDone_ = false;
};

// The documents folder the first export opens in: the XDG documents folder,
// else the installation folder; empty when neither is known.
QString ExportStartFolder();

}  // namespace mv::examples
