#pragma once
// TenzoQuick's options sheet: the Miscellaneous, Source and Hot Key pages
// (dialogs 206 to 208). Each page loads its values from the preference file
// when first shown and stores the changed ones when the sheet is applied;
// the main window lays itself out again after OK.

#include <QKeyCombination>
#include <QString>

#include "clientbase/engine/translation_engine_suite_owner.h"
#include "clientbase/qt/property_sheet_base.h"
#include "platform/win32/types.h"
#include "quick/prefs/vider_avovo_pref_file.h"

namespace mv::quick {

// The hot-key value's modifier flags, above the key code's byte.
inline constexpr WORD HOTKEYF_SHIFT = 1;
inline constexpr WORD HOTKEYF_CONTROL = 2;
inline constexpr WORD HOTKEYF_ALT = 4;

// The stored 16-bit form of a combination (key code low, flags above); 0 for
// no key or a key that cannot be a hot key.
WORD HotKeyValueOf(QKeyCombination keys);
// The combination of a stored value; an empty one for key code 0.
QKeyCombination HotKeyCombinationOf(WORD value);

// The caption of the sheet in a user-interface language.
QString ConfigDialogCaption(int uiLanguage);

class ConfigDialog;

class MiscUIOptionsPage : public client::PropertyPageBase {
    Q_OBJECT

public:
    explicit MiscUIOptionsPage(ViderAvovoPrefFile& preferences);
    void LoadFromPreferences() override;
    void SaveToPreferences() override;
    void UpdateControls() override;

private:
    ViderAvovoPrefFile& preferences_;
};

class SourceOptionsPage : public client::PropertyPageBase {
    Q_OBJECT

public:
    explicit SourceOptionsPage(ViderAvovoPrefFile& preferences);
    void LoadFromPreferences() override;
    void SaveToPreferences() override;
    void UpdateControls() override;

private:
    ViderAvovoPrefFile& preferences_;
    bool delayBound_ = false;
};

class HotKeyOptionsPage : public client::PropertyPageBase {
    Q_OBJECT

public:
    HotKeyOptionsPage(ViderAvovoPrefFile& preferences, ConfigDialog& sheet);
    void LoadFromPreferences() override;
    void SaveToPreferences() override;
    void UpdateControls() override;
    // Leaving is never refused; a failed hot-key check is told to the sheet.
    bool OnKillActive() override;
    // The combination must hold Alt; false when no usable one is set (the
    // hot key is then switched off: unchecked when leaving, stored as
    // UseHotKey 0 when saving).
    bool CheckHotKey(bool saving);

private:
    ViderAvovoPrefFile& preferences_;
    ConfigDialog& sheet_;
    bool keyBound_ = false;
};

class ConfigDialog : public client::PropertySheetBase {
    Q_OBJECT

public:
    static constexpr int kMiscellaneousPage = 0;
    static constexpr int kSourcePage = 1;
    static constexpr int kHotKeyPage = 2;

    // owner is accepted and not used; startPage -1 opens the page shown last.
    ConfigDialog(const QString& caption, QWidget* parent, client::TranslationEngineSuiteOwner* owner, int startPage);

    // How the pages ask and tell (alerts 304 and 310); the sheet's own
    // alert dialogs by default.
    void SetAlert(client::AlertFunction alert) { alert_ = std::move(alert); }
    int Alert(int number, const std::string& text);

    // OK applies every shown page and closes unless the hot-key check failed
    // while its page was left.
    void PressOK() override;

    bool validationFailed = false;

protected:
    void RestoreState() override;

private:
    ViderAvovoPrefFile preferences_;
    int startPage_;
    client::AlertFunction alert_;
};

}  // namespace mv::quick
