#pragma once
// The font page (221): for every language the installed engines know, the
// font in which the suite shows it, with a sample sentence in that font. The
// font of a language is written when the user leaves it and, on OK, for every
// language touched.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "clientbase/qt/fonts.h"
#include "clientbase/qt/property_sheet_base.h"

class QComboBox;
class QListWidget;
class QPushButton;

namespace mv::options {

class EditText_Led;

inline constexpr int kFontPageTemplate = 221;

// Makes the program's dialog templates known (once per process).
void RegisterOptionsDialogs();

// The shown name of an engine language in the user-interface language; a
// name it does not know is shown as it is.
std::string LanguageDisplayName(const std::string& language, int uiLanguage);
// The sample sentence of a language, read from its code page; the message
// that the code page is missing when it cannot be converted.
std::u16string SampleTextFor(const std::string& language, int uiLanguage);

// The page base of this program: a page saves on OK only when it was shown.
class PreferencesEditorPage : public client::PropertyPageBase {
    Q_OBJECT

public:
    using client::PropertyPageBase::PropertyPageBase;
    void SaveIfCreated();
};

class FontOptions : public PreferencesEditorPage {
    Q_OBJECT

public:
    // The source and the target languages of the installed engines.
    using LanguageSource = std::function<std::pair<std::vector<std::string>, std::vector<std::string>>()>;
    // The engine locator's lists by default.
    explicit FontOptions(LanguageSource languages = {});

    static const std::vector<int>& PointSizes();

    void LoadFromPreferences() override;
    void SaveToPreferences() override;
    void UpdateControls() override;

    void OnLanguageChanged();
    void OnFaceChanged();
    void OnSizeChanged();
    void OnUseDefaultFont();

    std::string LanguageAt(int row) const;
    std::string SelectedLanguage() const;
    client::LogFontA FontForLanguage(const std::string& language) const;
    void StoreFont(const std::string& language, const client::LogFontA& font);
    void FillFontLists();

    const std::vector<std::string>& Languages() const { return languages_; }
    const client::LogFontA& CurrentFont() const { return current_; }
    EditText_Led* SampleView() const { return sample_; }
    QListWidget* LanguageList() const { return list_; }
    QComboBox* FaceList() const { return faces_; }
    QComboBox* SizeList() const { return sizes_; }
    QPushButton* DefaultButton() const { return defaultButton_; }

private:
    LanguageSource languageSource_;
    std::vector<std::string> languages_;
    std::vector<std::string> faceNames_;
    std::map<std::string, client::LogFontA> fonts_;
    int lastSelected_ = -1;
    client::LogFontA current_{};
    EditText_Led* sample_ = nullptr;
    QListWidget* list_ = nullptr;
    QComboBox* faces_ = nullptr;
    QComboBox* sizes_ = nullptr;
    QPushButton* defaultButton_ = nullptr;
    bool filling_ = false;
};

}  // namespace mv::options
