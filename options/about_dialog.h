#pragma once
// The preferences editor's about box (dialog 100): its icon, its name with
// the version of the program file, the maker's notice, the dictionary's
// credit and OK.

#include <string>

#include "clientbase/qt/template_dialog.h"

namespace mv::options {

inline constexpr int kAboutBoxTemplate = 100;
inline constexpr int kBigIcon = 100;
inline constexpr int kSmallIcon = 101;
// The template's text that the dictionary's credit fills.
inline constexpr int kDictionaryCreditText = 1003;

// The name followed by " (", the FileVersion of the file's first translation
// and ")"; the name unchanged when the file has no readable version.
std::string AboutNameText(const std::string& name, const std::string& programPath);

class CAboutDlg : public client::TemplateDialog {
public:
    // Reads the version of programPath; empty means the running program.
    explicit CAboutDlg(QWidget* parent, std::string programPath = {});

protected:
    void OnInitDialog() override;

private:
    std::string programPath_;
    std::string name_;
};

}  // namespace mv::options
