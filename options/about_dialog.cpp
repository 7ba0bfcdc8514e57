/*
 * Fills the about box when it opens, putting the dictionary credit in one control and the
 * program's name with its file version in another.
 */
#include "options/about_dialog.h"

#include "clientbase/ui/dictionary_credit.h"
#include "examples/applet/version_strings.h"
#include "options/font_options.h"

namespace mv::options {

// "Editor" with version "2.1" gives "Editor (2.1)".
std::string AboutNameText(const std::string& name, const std::string& programPath) {
    std::string version;
    std::string description;
    applet::ReadVersionStrings(programPath, version, description);
    // "--" is how a missing block or value reads.
    if (version.empty() || version == "--") return name;
    return name + " (" + version + ")";
}

// The comma expression registers the dialogs before the base constructor receives the template
// number.
CAboutDlg::CAboutDlg(QWidget* parent, std::string programPath)
    : TemplateDialog((RegisterOptionsDialogs(), kAboutBoxTemplate), parent),
      programPath_(programPath.empty() ? applet::ProgramFilePath() : std::move(programPath)) {}

void CAboutDlg::OnInitDialog() {
    if (QWidget* credit = Control(kDictionaryCreditText)) {
        client::SetControlText(credit, QString::fromUtf8(client::kDictionaryCredit));
    }
    QWidget* text = Control(1002);
    // The name is kept from the first opening; reading the control again would pick up the version
    // already added.
    if (!text) return;
    // The template's name, once, so that opening the box again adds nothing.
    if (name_.empty()) name_ = client::ControlText(text).toStdString();
    client::SetControlText(text, QString::fromStdString(AboutNameText(name_, programPath_)));
}

}  // namespace mv::options
