/*
 * Builds the settings sheet from three pages that move values between their controls and the
 * preferences, and converts hot keys between Qt combinations and a Windows hot key word. That word
 * holds the key code in the low byte and the modifier flags in the high byte. Each page loads,
 * saves and enables its own controls. The hot key page also validates: it asks through the sheet's
 * Alert and records failure in validationFailed, which PressOK clears first and reads last to
 * decide whether the sheet closes.
 */
#include "quick/window/config_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/alert_dialogs.h"
#include "quick/window/main_window.h"
#include "quick/window/quick_dialogs.h"

namespace mv::quick {

namespace {

constexpr int kMiscellaneousDialog = 206;
constexpr int kSourceDialog = 207;
constexpr int kHotKeyDialog = 208;
constexpr int kMinimumDelay = 500;
constexpr int kMaximumDelay = 5000;
constexpr int kErrorAlert = 304;
constexpr int kQuestionAlert = 310;

int Language() {
    const int language = client::CurrentUILanguage();
    return language >= 0 && language <= 2 ? language : 0;
}

const char* const kCaptions[3] = {"Settings for TenzoQuick", "クイック翻訳の環境設定", "Preferencias para TenzoQuick"};

const char* const kNoHotKey[3] = {
    "You have not specified a hot key combination for TenzoQuick. Hot keys will be disabled.",
    "ホットキーの組み合わせが指定されていません。ホットキーの使用は無効になります。",
    "No se ha especificado una combinación de teclas de acceso rápido a TenzoQuick. Las teclas de acceso rápido "
    "serán desactivadas.",
};

const char* const kAddAlt[3] = {
    "You have specified a hot key combination for TenzoQuick that does not contain the alt key. Would you like to "
    "add the alt key to the combination (otherwise the hot key must be disabled)?",
    "クイック翻訳用に指定されたホットキーの組み合わせに、Alt-キーが含まれていません。指定したキーの組み合わせに、"
    "Alt-キーを追加しますか?（追加しない場合は、ホットキーの使用は無効になります）",
    "La combinación de teclas de acceso rápido a TenzoQuick especificada no contiene la tecla Alt. ¿Desea agregar "
    "la tecla alt a la combinación (o se debe desactivar la tecla de acceso rápido)?",
};

// The keys a hot key can have besides letters, digits and function keys.
struct NamedKey {
    Qt::Key key;
    WORD code;
};
// The codes are Windows virtual key codes. The table is searched in both directions, so a key or
// code must not appear twice.
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Space, 0x20},  {Qt::Key_PageUp, 0x21}, {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},   {Qt::Key_Insert, 0x2D}, {Qt::Key_Delete, 0x2E},
};
constexpr WORD kFirstFunctionKey = 0x70;  // F1
constexpr int kFunctionKeys = 24;

WORD KeyCodeOf(Qt::Key key) {
    // Qt's values for A to Z and 0 to 9 equal the virtual key codes, so a cast is enough.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return static_cast<WORD>(key);
    // F5 becomes 0x70 + 4 = 0x74.
    if (key >= Qt::Key_F1 && key < Qt::Key_F1 + kFunctionKeys) return static_cast<WORD>(kFirstFunctionKey + (key - Qt::Key_F1));
    for (const NamedKey& named : kNamedKeys) {
        if (named.key == key) return named.code;
    }
    return 0;
}

// The inverse of KeyCodeOf; a code outside its three groups gives Key_unknown.
Qt::Key KeyOf(WORD code) {
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return static_cast<Qt::Key>(code);
    if (code >= kFirstFunctionKey && code < kFirstFunctionKey + kFunctionKeys) {
        return static_cast<Qt::Key>(Qt::Key_F1 + (code - kFirstFunctionKey));
    }
    for (const NamedKey& named : kNamedKeys) {
        if (named.code == code) return named.key;
    }
    return Qt::Key_unknown;
}

void OnClicks(client::PropertyPageBase& page, std::initializer_list<int> ids) {
    for (int id : ids) {
        if (auto* box = qobject_cast<QCheckBox*>(page.Control(id))) {
            // clicked fires for the user's clicks but not for setChecked, so code that changes a
            // box has to call UpdateControls itself. Passing the page as context ends the
            // connection when the page is destroyed.
            QObject::connect(box, &QCheckBox::clicked, &page, [&page] { page.UpdateControls(); });
        }
    }
}

void Enable(client::PropertyPageBase& page, int id, bool enabled) {
    if (QWidget* control = page.Control(id)) control->setEnabled(enabled);
}

struct CheckOption {
    int id;
    const char* name;
    int defaultValue;
};

// Loading and saving both walk this table, so an option added here takes part in both. The default
// is used for loading only.
constexpr CheckOption kMiscellaneousChecks[] = {
    {1101, kAppFloats.name, 0},        {1102, kWindowPinned.name, 1},       {1103, kShowSrcWindow.name, 1},
    {1104, kUseSplitterHandV.name, 1}, {1105, kAutoResizeCommand.name, 0}, {1107, kShowMenuBar.name, 1},
    {1106, kShowStatusBar.name, 1},
};

}  // namespace

// Ctrl+Alt+T gives 0x54 with flags 2 and 4 in the high byte, 0x0654. A key without a code gives 0
// whatever its modifiers, which CheckHotKey treats as no hot key. Modifiers other than Shift, Ctrl
// and Alt are dropped.
WORD HotKeyValueOf(QKeyCombination keys) {
    const WORD code = KeyCodeOf(keys.key());
    if (code == 0) return 0;
    WORD flags = 0;
    if (keys.keyboardModifiers() & Qt::ShiftModifier) flags |= HOTKEYF_SHIFT;
    if (keys.keyboardModifiers() & Qt::ControlModifier) flags |= HOTKEYF_CONTROL;
    if (keys.keyboardModifiers() & Qt::AltModifier) flags |= HOTKEYF_ALT;
    return static_cast<WORD>(code | flags << 8);
}

QKeyCombination HotKeyCombinationOf(WORD value) {
    const Qt::Key key = KeyOf(value & 0xFF);
    // A default combination carries Key_unknown, which LoadFromPreferences tests to show an empty
    // field.
    if (key == Qt::Key_unknown) return QKeyCombination();
    const WORD flags = value >> 8;
    Qt::KeyboardModifiers modifiers;
    if (flags & HOTKEYF_SHIFT) modifiers |= Qt::ShiftModifier;
    if (flags & HOTKEYF_CONTROL) modifiers |= Qt::ControlModifier;
    if (flags & HOTKEYF_ALT) modifiers |= Qt::AltModifier;
    return QKeyCombination(modifiers, key);
}

QString ConfigDialogCaption(int uiLanguage) {
    return QString::fromUtf8(kCaptions[uiLanguage >= 0 && uiLanguage <= 2 ? uiLanguage : 0]);
}

namespace {

// The pages' templates are found when the page base is built.
int Registered(int dialog) {
    // Runs while the argument for the base constructor is evaluated, hence before the page base
    // exists.
    RegisterQuickDialogs();
    return dialog;
}

}  // namespace

MiscUIOptionsPage::MiscUIOptionsPage(ViderAvovoPrefFile& preferences)
    : PropertyPageBase(Registered(kMiscellaneousDialog)), preferences_(preferences) {
    OnClicks(*this, {1103});
}

void MiscUIOptionsPage::LoadFromPreferences() {
    for (const CheckOption& option : kMiscellaneousChecks) {
        InitCheckFromPref(preferences_, option.name, option.id, option.defaultValue);
    }
}

void MiscUIOptionsPage::SaveToPreferences() {
    for (const CheckOption& option : kMiscellaneousChecks) SaveCheckToPref(preferences_, option.name, option.id);
}

// Disabling a box leaves its check mark alone, and SaveToPreferences still saves it.
void MiscUIOptionsPage::UpdateControls() {
    const bool source = Controls().IsChecked(1103);
    Enable(*this, 1104, source);
    Enable(*this, 1105, source);
}

SourceOptionsPage::SourceOptionsPage(ViderAvovoPrefFile& preferences)
    : PropertyPageBase(Registered(kSourceDialog)), preferences_(preferences) {
    OnClicks(*this, {1101, 1102});
}

void SourceOptionsPage::LoadFromPreferences() {
    InitCheckFromPref(preferences_, kSrcFromClipboard.name, 1101, 0);
    InitCheckFromPref(preferences_, kAutoTranslate.name, 1102, 1);
    InitCheckFromPref(preferences_, kBringAppToFrontWhenXlateCompletes.name, 1103, 1);
    // The check boxes are set on each load, but the delay only on the first, so a later load does
    // not overwrite what the user typed.
    if (delayBound_) return;
    delayBound_ = true;
    if (auto* delay = qobject_cast<QLineEdit*>(Control(1104))) {
        // Digits only, as a number edit box takes them.
        delay->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), delay));
        delay->setText(QString::number(static_cast<LONG>(preferences_.Read(kTickCount))));
    }
}

void SourceOptionsPage::SaveToPreferences() {
    SaveCheckToPref(preferences_, kSrcFromClipboard.name, 1101);
    SaveCheckToPref(preferences_, kBringAppToFrontWhenXlateCompletes.name, 1103);
    SaveCheckToPref(preferences_, kAutoTranslate.name, 1102);
    int delay = 0;
    if (auto* edit = qobject_cast<QLineEdit*>(Control(1104))) {
        bool ok = false;
        delay = edit->text().trimmed().toInt(&ok);
        if (!ok) delay = 0;
    }
    // Text that is empty or too large for an int counts as 0 and is stored as 500. "1200" is
    // stored as it is, and "9000" becomes 5000.
    preferences_.Write(kTickCount, static_cast<DWORD>(std::clamp(delay, kMinimumDelay, kMaximumDelay)));
}

// The boxes are independent: 1101 governs 1103, while 1102 governs the delay field 1104 and
// control 1105.
void SourceOptionsPage::UpdateControls() {
    Enable(*this, 1103, Controls().IsChecked(1101));
    const bool automatic = Controls().IsChecked(1102);
    Enable(*this, 1104, automatic);
    Enable(*this, 1105, automatic);
}

HotKeyOptionsPage::HotKeyOptionsPage(ViderAvovoPrefFile& preferences, ConfigDialog& sheet)
    : PropertyPageBase(Registered(kHotKeyDialog)), preferences_(preferences), sheet_(sheet) {
    OnClicks(*this, {1101});
}

void HotKeyOptionsPage::LoadFromPreferences() {
    InitCheckFromPref(preferences_, kUseHotKey.name, 1101, 0);
    // As with the delay, the key field is filled once, so an edited combination survives further
    // loads.
    if (keyBound_) return;
    keyBound_ = true;
    if (auto* keys = qobject_cast<QKeySequenceEdit*>(Control(1102))) {
        const QKeyCombination combination = HotKeyCombinationOf(static_cast<WORD>(preferences_.Read(kHotKey) & 0xFFFF));
        keys->setKeySequence(combination.key() == Qt::Key_unknown ? QKeySequence() : QKeySequence(combination));
    }
}

void HotKeyOptionsPage::SaveToPreferences() {
    SaveCheckToPref(preferences_, kUseHotKey.name, 1101);
    // Must follow the saving of the check box: on failure it writes 0 to kUseHotKey, which the
    // opposite order would overwrite with the checked state.
    CheckHotKey(true);
}

void HotKeyOptionsPage::UpdateControls() { Enable(*this, 1102, Controls().IsChecked(1101)); }

// A failed check does not block leaving the page; the base class alone decides that. The failure
// only reaches the sheet through validationFailed.
bool HotKeyOptionsPage::OnKillActive() {
    const bool leave = PropertyPageBase::OnKillActive();
    if (!CheckHotKey(false)) sheet_.validationFailed = true;
    return leave;
}

// Returns true when the hot key is off or ends up with Alt, and false when there is no usable key
// or the user declines Alt. With saving false it corrects the controls; with saving true it writes
// preferences, though an accepted Alt is shown in the field either way.
bool HotKeyOptionsPage::CheckHotKey(bool saving) {
    if (!Controls().IsChecked(1101)) return true;
    auto* keys = qobject_cast<QKeySequenceEdit*>(Control(1102));
    const DWORD stored = preferences_.Read(kHotKey);
    // A key sequence can hold several combinations; only the first is used.
    WORD value = keys && !keys->keySequence().isEmpty() ? HotKeyValueOf(keys->keySequence()[0]) : 0;
    // Without saving, the box itself is cleared, so a saving pass that follows returns early and
    // does not alert again.
    const auto switchOff = [&] {
        if (saving) {
            preferences_.Write(kUseHotKey, 0);
        } else {
            Controls().SetChecked(1101, false);
            UpdateControls();
        }
    };
    if ((value & 0xFF) == 0) {
        sheet_.Alert(kErrorAlert, kNoHotKey[Language()]);
        switchOff();
        return false;
    }
    bool passed = true;
    if (!((value >> 8) & HOTKEYF_ALT)) {
        if (sheet_.Alert(kQuestionAlert, kAddAlt[Language()]) == 1) {
            // The shift binds tighter than the OR: Ctrl+T, 0x0254, becomes 0x0254 | 0x0400 =
            // 0x0654.
            value = static_cast<WORD>(value | HOTKEYF_ALT << 8);
            if (keys) keys->setKeySequence(QKeySequence(HotKeyCombinationOf(value)));
        } else {
            passed = false;
        }
    }
    // Tested again because the answer above may have added Alt. The preference is written only
    // when the value differs from the stored one.
    if (!((value >> 8) & HOTKEYF_ALT)) {
        switchOff();
    } else if (saving && value != stored) {
        preferences_.Write(kHotKey, value);
    }
    return passed;
}

ConfigDialog::ConfigDialog(const QString& caption, QWidget* parent, client::TranslationEngineSuiteOwner* /*owner*/,
                           int startPage)
    : PropertySheetBase(caption, parent, 0, QuickIcon()), startPage_(startPage) {
    AddPage(std::make_unique<MiscUIOptionsPage>(preferences_));
    AddPage(std::make_unique<SourceOptionsPage>(preferences_));
    AddPage(std::make_unique<HotKeyOptionsPage>(preferences_, *this));
}

int ConfigDialog::Alert(int number, const std::string& text) {
    // A function set in alert_ replaces the dialog and must return the same codes; CheckHotKey
    // takes 1 as consent to add Alt.
    if (alert_) return alert_(number, text, "");
    return client::ShowAlertDialog(number, this, text, "");
}

void ConfigDialog::RestoreState() {
    PropertySheetBase::RestoreState();
    // Comes after the base class has restored its state, so a requested start page wins; -1 leaves
    // the base's result as it is.
    if (startPage_ != -1) SetActivePage(startPage_);
}

void ConfigDialog::PressOK() {
    // Leaving a page earlier may have set the flag; without this reset that old failure would keep
    // the sheet open.
    validationFailed = false;
    SaveState();
    // The pages have stored what they hold even when the sheet stays open.
    ApplyNow();
    if (!validationFailed) done(1);
}

}  // namespace mv::quick
