/*
 * Shows two read-only lists: which applications were detected and have their add-in registered,
 * and which add-in files are installed in which version. The constructors only lay out the
 * widgets; the rows are made when a dialog is shown. CSupportedAppsDlg displays what its caller
 * stored through AddRow beforehand, as WindowDialogs::SupportedApplications does, while
 * CAddinVersionDlg asks AddinSetupCommands for each file name and path itself. The static helpers
 * give both dialogs the same list, column and button set-up.
 */
#include "addinsetup/window/addin_dialogs.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "addinsetup/window/addin_setup_commands.h"
#include "addinsetup/window/form_units.h"
#include "addinsetup/window/window_tables.h"
#include "examples/applet/version_strings.h"
#include "platform/win32/version_info.h"

namespace mv::addinsetup {

namespace {

QTreeWidget* MakeList(QWidget* owner, int id, const QRect& rect) {
    auto* list = new QTreeWidget(owner);
    // The object name carries the control id, for example "control1075", so a widget can be found
    // by its number.
    list->setObjectName(QStringLiteral("control%1").arg(id));
    list->setRootIsDecorated(false);
    list->setGeometry(rect);
    return list;
}

// Widths in pixels.
void SetColumns(QTreeWidget* list, std::initializer_list<std::pair<const char*, int>> columns) {
    // Old rows go first, so filling a list a second time does not double them.
    list->clear();
    QStringList names;
    for (const auto& column : columns) names << QString::fromUtf8(column.first);
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(names);
    int index = 0;
    for (const auto& column : columns) {
        list->setColumnWidth(index++, column.second);
    }
}

// Columns keep their given widths but grow to show their texts whole.
void FitColumns(QTreeWidget* list) {
    // Has to run after the rows are in. A column given 60 whose texts need 45 goes back to 60; one
    // whose texts need 90 stays at 90.
    for (int i = 0; i < list->columnCount(); ++i) {
        const int given = list->columnWidth(i);
        list->resizeColumnToContents(i);
        if (list->columnWidth(i) < given) list->setColumnWidth(i, given);
    }
}

QPushButton* AddOkButton(QDialog* dialog, const QRect& rect) {
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("control1"));
    ok->setDefault(true);
    ok->setGeometry(rect);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    return ok;
}

// The version strings of a file's block; false when it has none.
bool ReadVersionBlock(const std::string& path, std::string& version, std::string& description) {
    DWORD handle = 0;
    // A size of 0 means the file has no version block or cannot be read. Both output strings are
    // then left as they were.
    if (GetFileVersionInfoSizeA(path.c_str(), &handle) == 0) return false;
    applet::ReadVersionStrings(path, version, description);
    // A block without the translation pair or a string leaves that cell empty.
    if (version == "--") version.clear();
    if (description == "--") description.clear();
    return true;
}

}  // namespace

CSupportedAppsDlg::CSupportedAppsDlg(QWidget* parent) : QDialog(parent) {
    // The font comes first because the dialog units below are converted to pixels by its
    // measurements.
    const QFont font = AddinFormFont();
    setFont(font);
    setWindowTitle(QStringLiteral("対応アプリケーション一覧"));
    setObjectName(QStringLiteral("dialog152"));
    setFixedSize(DialogUnitsToPixels(font, 0, 0, 202, 171).size());
    list_ = MakeList(this, 1075, DialogUnitsToPixels(font, 7, 7, 186, 140));
    AddOkButton(this, DialogUnitsToPixels(font, 145, 152, 50, 14));
}

// The two vectors run in parallel: OnInitDialog reads entry i of both for one row, so they must
// grow together.
void CSupportedAppsDlg::AddRow(const std::string& name, unsigned short flags) {
    names_.push_back(name);
    flags_.push_back(flags);
}

void CSupportedAppsDlg::showEvent(QShowEvent* event) {
    // Runs at every show and rebuilds the rows from the stored vectors.
    OnInitDialog();
    QDialog::showEvent(event);
}

void CSupportedAppsDlg::OnInitDialog() {
    SetColumns(list_, {{"アプリケーション名", 180}, {"検出", 60}, {"アドイン", 60}});
    for (std::size_t i = 0; i < names_.size(); ++i) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::fromStdString(names_[i]));
        // Flags of 3 mark both columns; flags of 1 give "検出" and then "----".
        item->setText(1, QString::fromUtf8((flags_[i] & 1) ? "検出" : "----"));
        item->setText(2, QString::fromUtf8((flags_[i] & 2) ? "登録済" : "----"));
    }
    FitColumns(list_);
}

void WindowDialogs::SupportedApplications(const std::vector<SupportedApplication>& rows) {
    CSupportedAppsDlg dialog(mainWindow_);
    // Only the two lowest status bits are passed on, so a status of 0x81 arrives as 1.
    for (const SupportedApplication& row : rows) dialog.AddRow(row.name, static_cast<unsigned short>(row.status & 3));
    dialog.exec();
}

CAddinVersionDlg::CAddinVersionDlg(AddinSetupCommands& commands, QWidget* parent)
    : QDialog(parent), commands_(commands) {
    const QFont font = AddinFormFont();
    setFont(font);
    setWindowTitle(QStringLiteral("アドインのバージョン情報"));
    setObjectName(QStringLiteral("dialog138"));
    setFixedSize(DialogUnitsToPixels(font, 0, 0, 325, 185).size());
    upper_ = MakeList(this, 1040, DialogUnitsToPixels(font, 7, 7, 310, 82));
    lower_ = MakeList(this, 1041, DialogUnitsToPixels(font, 7, 95, 310, 62));
    AddOkButton(this, DialogUnitsToPixels(font, 268, 164, 50, 14));
}

void CAddinVersionDlg::showEvent(QShowEvent* event) {
    // The guard keeps a second show, or a show after a direct call of OnInitDialog, from reading
    // all the files again.
    if (!initialised_) OnInitDialog();
    QDialog::showEvent(event);
}

void CAddinVersionDlg::OnInitDialog() {
    initialised_ = true;
    SetColumns(upper_, {{"アプリケーション名", 100}, {"ファイル名", 180}, {"名称", 180}, {"バージョン", 80}});
    upperRows_ = 0;
    SetColumns(lower_, {{"アプリケーション名", 100}, {"ファイル名", 180}, {"日付", 180}, {"サイズ", 80}});
    lowerRows_ = 0;
    for (int i = 0; i < kWindowVersionLabelCount; ++i) {
        const std::string file = commands_.AddinFileName(kWindowVersionLabels[i].fileValue);
        // A label without a file name gets no row at all, unlike a named file that is absent,
        // which AddFile lists as unknown.
        if (!file.empty()) AddFile(kWindowVersionLabels[i].label, file);
    }
    FitColumns(upper_);
    FitColumns(lower_);
}

// Sorts a file into one of three cases: with a version block it goes to the upper list, without
// one but present on disk to the lower list, and if neither holds to the upper list with "不明" for
// name and version.
void CAddinVersionDlg::AddFile(const std::string& label, const std::string& fileName) {
    const std::string path = commands_.AddinFolderPath(fileName);
    auto row = [](QTreeWidget* list, const std::string& a, const std::string& b, const std::string& c,
                  const std::string& d) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, QString::fromStdString(a));
        item->setText(1, QString::fromStdString(b));
        item->setText(2, QString::fromStdString(c));
        item->setText(3, QString::fromStdString(d));
    };
    std::string version;
    std::string description;
    struct stat status {};
    if (ReadVersionBlock(path, version, description)) {
        row(upper_, label, fileName, description, version);
        ++upperRows_;
    } else if (::stat(path.c_str(), &status) == 0) {
        char time[64] = {};
        std::tm local{};
        // The modification time is shown in the machine's local time zone, with a two-digit year.
        localtime_r(&status.st_mtime, &local);
        std::strftime(time, sizeof time, "%y/%m/%d %H:%M:%S", &local);
        char size[64];
        std::snprintf(size, sizeof size, "%ld バイト", static_cast<long>(status.st_size));
        row(lower_, label, fileName, time, size);
        ++lowerRows_;
    } else {
        row(upper_, label, fileName, "不明", "不明");
        ++upperRows_;
    }
}

}  // namespace mv::addinsetup
