/*
 * Fills the about dialog and works out the version text shown in it. CAboutDlg picks the program
 * path, AboutNameText turns it into a label, and FileVersion reads the version block of that file.
 * A failure at any step comes back as an empty string, which leaves the name without a version.
 */
#include "quick/window/about_dialog.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "clientbase/qt/dictionary_credit_label.h"
#include "platform/win32/module.h"
#include "platform/win32/version_info.h"
#include "quick/window/main_window.h"

namespace mv::quick {
namespace {

constexpr const char* kAboutName = "マルチリンガル クイック翻訳";
constexpr const char* kMakersNotice = "Copyright (C) Merovance.\nAll rights reserved.";

std::string RunningProgramPath() {
    char path[261] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path that does not fit returns the full buffer size, so a length of 261 means it was cut
    // and counts as failure.
    return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

// FileVersion of the block's first language and code page; empty on any failure.
std::string FileVersion(const std::string& path) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0) return {};
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data())) return {};
    void* translation = nullptr;
    UINT length = 0;
    // The value is a list of language and code page pairs of two 16-bit words; fewer than 4 bytes
    // hold no pair.
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &translation, &length) || !translation ||
        length < 4) {
        return {};
    }
    unsigned short pair[2];
    std::memcpy(pair, translation, sizeof pair);
    char query[64];
    // The pair 0x0411, 0x04b0 selects the key \StringFileInfo\041104b0\FileVersion.
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\FileVersion", pair[0], pair[1]);
    void* value = nullptr;
    if (!VerQueryValueA(block.data(), query, &value, &length) || !value) return {};
    // The reported length can include the terminating zero; strnlen leaves it out and never reads
    // beyond the value.
    return std::string(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), length));
}

}  // namespace

std::string AboutNameText(const std::string& programPath) {
    const std::string version = programPath.empty() ? std::string() : FileVersion(programPath);
    return version.empty() ? kAboutName : std::string(kAboutName) + " (" + version + ")";
}

CAboutDlg::CAboutDlg(QWidget* parent, const std::string& programPath) : QDialog(parent) {
    setObjectName("dialog100");
    setWindowTitle(QString::fromUtf8("バージョン情報"));
    auto* icon = new QLabel;
    icon->setObjectName("control1001");
    icon->setPixmap(QuickIcon().pixmap(32, 32));
    auto* name = new QLabel(QString::fromStdString(AboutNameText(programPath.empty() ? RunningProgramPath() : programPath)));
    name->setObjectName("control1002");
    auto* notice = new QLabel(QString::fromUtf8(kMakersNotice));
    notice->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    notice->setMargin(4);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->setCenterButtons(true);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("control1");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(name, 1);
    auto* layout = new QVBoxLayout(this);
    // The row and its widgets were created without a parent; adding the row to the dialog's own
    // layout makes the dialog their owner.
    layout->addLayout(row);
    layout->addWidget(notice);
    layout->addWidget(client::NewDictionaryCreditLabel());
    layout->addWidget(buttons);
}

}  // namespace mv::quick
