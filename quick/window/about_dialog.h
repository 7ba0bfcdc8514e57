#pragma once
// TenzoQuick's about box (dialog 100): the program's icon, its Japanese name
// with the version of the running program file, the maker's notice, the
// dictionary's credit and OK.
// It looks the same in every interface language.

#include <string>

#include <QDialog>

namespace mv::quick {

// The Japanese name followed by " (FileVersion)" of the first translation of
// the file's version block; the name alone when the file has no readable block.
std::string AboutNameText(const std::string& programPath);

class CAboutDlg final : public QDialog {
public:
    // Reads the version of programPath; empty means the running program.
    explicit CAboutDlg(QWidget* parent = nullptr, const std::string& programPath = {});
};

}  // namespace mv::quick
