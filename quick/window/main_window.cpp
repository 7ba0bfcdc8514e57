/*
 * Runs the main window: source text comes from typing, the clipboard, a drop or a fetched
 * selection, and an engine's background run appends its translation sentence by sentence. OnIdle
 * starts a run when the schedule says it is due, and AppendTranslatedSentence records the
 * sentences that highlighting, dictionary lookup and alternate words later work from.
 * StartTranslation first ends the run before it, and returns at once while engineFailed is set.
 * CreateFrame builds the panes and has to come before options, menus and the hot key can be
 * applied.
 */
#include "quick/window/main_window.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStackedLayout>
#include <QSystemTrayIcon>
#include <QWindow>

#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/appbase/ui_language.h"
#include "clientbase/engine/dictionary_browser_link.h"
#include "clientbase/engine/engine_configurations.h"
#include "clientbase/engine/dictionary_list_prefs.h"
#include "clientbase/engine/engine_interface_set.h"
#include "clientbase/engine/features_supported_helper.h"
#include "clientbase/engine/suite_launch.h"
#include "clientbase/qt/alert_dialogs.h"
#include "clientbase/qt/app_base.h"
#include "clientbase/qt/engine_chooser_controls.h"
#include "clientbase/qt/fonts.h"
#include "clientbase/qt/unicode_menu.h"
#include "interfaces/suite_components.h"
#include "clientbase/qt/window_utilities.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/codepage.h"
#include "quick/window/about_dialog.h"
#include "quick/window/command_prompts.h"
#include "quick/window/config_dialog.h"
#include "quick/window/dropped_text.h"
#include "quick/window/menu_resources.h"
#include "quick/window/preferences_editor.h"
#include "quick/window/translation_file.h"

namespace mv::quick {

namespace {

// How often a running translation looks whether its engine is still there.
constexpr int kEngineWatchMs = 250;

constexpr int kMinimumWidth = 300;
constexpr int kMinimumHeight = 120;
constexpr int kMinimumPaneSize = 16;
constexpr DWORD kNotifyNameAndValue = 5;  // REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET
constexpr const char* kDefaultLanguagePair = "English to Japanese";

// The system menu's entries, offered as a pop-up of the status bar's menu.
struct SystemEntry {
    int id;
    // One text for each user-interface language in the order English, Japanese, Spanish, indexed
    // by UiLanguageIndex().
    const char* text[3];
};
// Id 0 marks a separator, so no command here may use it.
constexpr SystemEntry kSystemEntries[] = {
    {ID_SYS_OPTIONS, {"Edit &TenzoQuick Options...", "クイック翻訳の環境設定(&Q)...", "Editar opciones de &TenzoQuick..."}},
    {ID_SYS_SHARED_OPTIONS, {"Edit &Shared Options...", "共通環境設定(&F)...", "Editar opciones &compartidas..."}},
    {0, {}},
    {ID_SYS_RESIDENT, {"Resi&dent", "常駐する(&D)", "Resi&dent"}},
    {0, {}},
    {ID_SYS_HELP, {"&Help", "ヘルプ(&H)", "&Ayuda"}},
    {ID_SYS_ABOUT, {"&About TenzoQuick...", "バージョン情報(&A)...", "&Acerca de TenzoQuick..."}},
};

const char* const kAlternateWordsTitle[3] = {"Alternate Words", "訳語置換", "Palabras alternas"};
// BuildAlternatesMenu numbers the texts from this base, so 5303 is the fourth one;
// ChooseAlternateWord subtracts the base again.
constexpr int kFirstAlternateCommand = 5300;
constexpr int kLastAlternateCommand = 5399;

const char* const kNoUserDictionary[3] = {
    "There is no user dictionary installed. Please go to Translations Options and add user dictionary.",
    "ユーザ辞書がロードされていません。「翻訳設定」でユーザ辞書をロードしてください。",
    "No hay ningún diccionario de usuario instalado. Vaya a Opciones de traducción y agregue el diccionario de usuario.",
};
// The offset from this base is the place in the list of user dictionaries: 5102 means index 2. An
// index past the end becomes 0 in AddWordToUserDictionary.
constexpr int kFirstUserDictionaryCommand = 5100;
constexpr int kLastUserDictionaryCommand = 5199;

const char* const kPickwellMissing[3] = {"The Pickwell application was not found.",
                                         "Pickwell アプリケーションが見つかりませんでした。",
                                         "No se encontró la aplicación Pickwell."};

// Keeps the index inside the tables of three texts: a language outside 0 to 2 gets index 0, the
// English texts.
int UiLanguageIndex() {
    const int language = client::CurrentUILanguage();
    return language >= 0 && language <= 2 ? language : 0;
}

// The engine options key, or the connector's own when its product is installed.
std::string EngineOptionsKeyPath() {
    // The ordinary path is the answer at each step that fails. The connector's path wins only when
    // its ProgID is stored, that ProgID resolves to a class, and TopLevelCommonPrefs is not empty.
    std::string path = client::kTranslationEnginePreferencesPath;
    client::TenzoConnectorPrefFile connector;
    std::string progId;
    if (!connector.ReadString("InstalledCheckProgID", progId) || progId.empty()) return path;
    CLSID clsid{};
    const std::u16string wide(progId.begin(), progId.end());
    if (FAILED(CLSIDFromProgID(wide.c_str(), &clsid))) return path;
    std::string topLevel;
    if (connector.ReadString("TopLevelCommonPrefs", topLevel) && !topLevel.empty()) path = topLevel;
    return path;
}

// Accelerator table 128: the keys of the window's commands.
struct Accelerator {
    QKeyCombination keys;
    int command;
};
// Several keys may give one command: Ctrl+Z and Alt+Backspace both stand for 57643.
// InstallAccelerators makes one action for each row.
const Accelerator kAccelerators[] = {
    {Qt::CTRL | Qt::Key_Z, 57643},      {Qt::CTRL | Qt::Key_R, 57644},       {Qt::CTRL | Qt::Key_X, 57635},
    {Qt::CTRL | Qt::Key_C, 57634},      {Qt::CTRL | Qt::Key_V, 57637},       {Qt::CTRL | Qt::Key_L, 5004},
    {Qt::ALT | Qt::Key_Backspace, 57643}, {Qt::SHIFT | Qt::Key_Delete, 57635}, {Qt::CTRL | Qt::Key_Insert, 57634},
    {Qt::SHIFT | Qt::Key_Insert, 57637}, {QKeyCombination(Qt::Key_F6), 57680}, {Qt::SHIFT | Qt::Key_F6, 57681},
    {QKeyCombination(Qt::Key_F1), 57670}, {Qt::CTRL | Qt::Key_A, 57642},      {Qt::CTRL | Qt::Key_T, 5003},
    {Qt::CTRL | Qt::Key_K, 5013},
};

// Command 5011's text: editing a hot key in use, else adding one.
const char* const kHotKeyCommandTexts[2][3] = {
    {"Add Hot &Key...", "ホットキー設定(&K)...", "Agregar &Tecla de acceso rápido(K)..."},
    {"Edit Hot &Key...", "ホットキー変更(&K)...", "Editar &Tecla de acceso rápido(K)..."},
};

// The editing commands of a menu, enabled as the pane allows them now.
void EnableEditCommands(QMenu* menu, const MainWindowEditView& pane) {
    // Works by command id, so entries with other ids keep their state. Undo and redo also get a
    // text naming the step they would act on, which is why a menu has to be refreshed each time
    // before it is shown.
    for (QAction* action : menu->actions()) {
        switch (client::CommandId(action)) {
            case 57643:
                action->setEnabled(pane.CanUndo());
                action->setText(QString::fromStdString(
                    ComposeUndoMenuText(false, UndoCommandName(pane.UndoName(), UiLanguageIndex()), UiLanguageIndex())));
                break;
            case 57644:
                action->setEnabled(pane.CanRedo());
                action->setText(QString::fromStdString(
                    ComposeUndoMenuText(true, UndoCommandName(pane.RedoName(), UiLanguageIndex()), UiLanguageIndex())));
                break;
            case 57635: action->setEnabled(pane.CanCut()); break;
            case 57634: action->setEnabled(pane.CanCopy()); break;
            case 57637: action->setEnabled(pane.CanPaste()); break;
            case 57632: action->setEnabled(pane.CanClear()); break;
            case 6001:
            case 6002:
            case 6003:
            case 6004: action->setEnabled(pane.CanFindCommand(client::CommandId(action))); break;
            default: break;
        }
    }
}

}  // namespace

namespace {

// The same filter in every user-interface language.
const char* const kSaveAsFilter = "Web ページ (*.htm *.html);;Unicode テキスト (*.txt)";

const char* const kWriteError[3] = {"Write Error.", "ファイルの書き込みに失敗しました。", "Write Error."};

// Gives an empty path when the dialog is cancelled, which SaveTranslationAs takes as nothing to
// do. A name typed without an extension gets "htm", and the resulting name later decides which
// form is written.
std::filesystem::path ChooseSavePath(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("htm"));
    dialog.setNameFilter(QString::fromUtf8(kSaveAsFilter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

void ShowWarningBox(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.exec();
}

}  // namespace

std::string QuickDisplayTitle(int uiLanguage) {
    return uiLanguage == client::kUILanguageJapanese ? "マルチリンガル クイック翻訳" : "TenzoQuick";
}

// A blue square with a white "Q".
QIcon QuickIcon() {
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap picture(size, size);
        picture.fill(QColor(0x1F, 0x4E, 0x9A));
        QPainter painter(&picture);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setBold(true);
        // Three quarters of the picture: a 12-pixel letter in the 16-pixel icon, 24 pixels in the
        // 32-pixel one.
        font.setPixelSize(size * 3 / 4);
        painter.setFont(font);
        painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Q"));
        // The painter has to let go of the pixmap before the icon takes a copy of it.
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

RegistryKeyWatcherHelper::RegistryKeyWatcherHelper(std::string keyPath, std::function<void()> wake)
    : keyPath_(std::move(keyPath)), wake_(std::move(wake)) {}

// The watcher was started with a reference to this object, so it must stop before the object is
// gone.
RegistryKeyWatcherHelper::~RegistryKeyWatcherHelper() { watcher_.Stop(); }

// Does nothing when the state is already the wanted one. A start or stop that throws is swallowed
// and leaves active_ as it was, so a later call tries again.
void RegistryKeyWatcherHelper::SetActive(bool on) {
    if (on == active_) return;
    try {
        if (on) {
            watcher_ = client::RegistryKeyWatcher::Start(*this, HKEY_CURRENT_USER, keyPath_, true, kNotifyNameAndValue);
        } else {
            watcher_.Stop();
        }
        active_ = on;
    } catch (...) {
    }
}

// Only leaves a mark and wakes the window; the work itself is done in OnIdle, which collects the
// mark through TakeChanged. The mark is set first so that the woken step finds it.
void RegistryKeyWatcherHelper::KeyChanged() {
    changed_ = true;
    if (wake_) wake_();
}

// Prepares the engine, the dictionary browser link and the watchers, but no window: panes and
// status bar come in CreateFrame. The engine and link steps each swallow their own failure, so one
// of them failing does not keep the next from being tried.
MainWindow::MainWindow(AppReferences& references, GlobalHotKeys* hotKeys, TickClock clock)
    : references_(references),
      hotKeys_(hotKeys),
      schedule_(std::move(clock)),
      alert_(client::ShowAlert),
      savePathChooser_(ChooseSavePath),
      warningBox_(ShowWarningBox),
      engineOptionsWatcher_(client::kTranslationEnginePreferencesPath, [this] { Wake(); }),
      fontWatcher_(client::kFontPreferencesPath, [this] { Wake(); }) {
    // OnIdle starts this timer with the time left until the next run is due. When it fires it only
    // wakes the idle step, which then asks the schedule again.
    dueTimer_.setSingleShot(true);
    connect(&dueTimer_, &QTimer::timeout, this, [this] { Wake(); });
    engineWatch_.setInterval(kEngineWatchMs);
    connect(&engineWatch_, &QTimer::timeout, this, [this] { CheckEngineAlive(); });
    try {
        // Has to come before SetActive at the end of the constructor, because the watcher takes
        // over the path when it starts.
        engineOptionsWatcher_.SetKeyPath(EngineOptionsKeyPath());
    } catch (...) {
    }
    try {
        // The default pair is stored only when none is chosen yet and an engine is found for it.
        // Otherwise an empty choice stays empty, and no engine is started below.
        if (CurrentLanguagePair().empty() && !client::ResolveEngineSpecification(kDefaultLanguagePair).IsEmpty()) {
            prefs_.WriteString(kCurrentLanguagePair, kDefaultLanguagePair);
        }
        // Starts the engine; a failure shows when a translation is asked for.
        if (!CurrentLanguagePair().empty()) CurrentEngine();
    } catch (...) {
    }
    try {
        client::DictionaryBrowserLink& link = client::GetDictionaryBrowserLink();
        // Until the frame exists the window handle is given as 0, since calling winId() would
        // force a native window into being.
        link.SetHostProvider([this] {
            const bool japanese = client::CurrentUILanguage() == client::kUILanguageJapanese;
            return client::DictionaryBrowserHost{"TenzoQuick", japanese ? "クイック翻訳" : "TenzoQuick",
                                                 created_ ? static_cast<LONG>(winId()) : 0};
        });
        if (HasEngine()) link.SetEngine(CurrentSpecification(), CurrentPreferences().Get());
    } catch (...) {
    }
    // The shared key matters only while the engine configuration is not stored locally.
    // SetStoreEngineConfigurationLocally switches this watcher together with that setting.
    if (!StoreEngineConfigurationLocally()) engineOptionsWatcher_.SetActive(true);
    fontWatcher_.SetActive(true);
}

// The idler is taken out first, so that no idle step meets a window half taken down. Then the run
// ends before its engine is released, and the remaining lines undo what the constructor,
// UpdateHotKey and AddTaskBarIcon set up.
MainWindow::~MainWindow() {
    if (auto* app = client::AppBase::Instance()) app->RemoveIdler(this);
    try {
        StopTranslation();
        ReleaseEngine();
    } catch (...) {
    }
    try {
        client::GetDictionaryBrowserLink().Close(true);
    } catch (...) {
    }
    // The provider set in the constructor captured this object, so it must not outlive it.
    client::GetDictionaryBrowserLink().SetHostProvider({});
    if (hotKeys_ && hotKeyBound_) hotKeys_->Unregister(kHotKeyId);
    if (trayIcon_) client::RemoveTrayIcon(trayIcon_);
    fontWatcher_.SetActive(false);
    engineOptionsWatcher_.SetActive(false);
}

void MainWindow::Wake() {
    // Any event wakes the idle step; this one crosses from the watcher's thread.
    QMetaObject::invokeMethod(this, [] {}, Qt::QueuedConnection);
}

std::unique_ptr<client::RegistryInterface> MainWindow::CreatePreferenceFile() {
    return std::make_unique<ViderAvovoPrefFile>();
}

namespace {

// The dictionary's name as the user knows it.
std::u16string DictionaryDisplayName(std::u16string name) {
    for (std::u16string_view prefix : {std::u16string_view(u"file:///"), std::u16string_view(u"builtin://")}) {
        if (name.starts_with(prefix)) name.erase(0, prefix.size());
    }
    return name;
}

std::string DictionaryLoadFailureText(const std::u16string& displayName) {
    const std::string name = ToNarrow(displayName, CP_ACP);
    switch (client::CurrentUILanguage()) {
    case client::kUILanguageEnglish:
        return "Attempt to load dictionary " + name + " failed. It is damaged or missing.";
    case client::kUILanguageJapanese:
        return "辞書 " + name + " のロードに失敗しました。この辞書は壊れているか、あるいは存在しません。";
    default:
        return "Falló el intento de cargar el diccionario " + name + ". Falta o está dañado.";
    }
}

// Asks the newer interface first and the older one only when that is missing. An object with
// neither answers E_NOINTERFACE, which the caller treats like a failed check.
HRESULT ValidateDictionary(IDispatch* preferences, const std::u16string& name) {
    Bstr bstrName{std::u16string_view(name)};
    ComPtr<IDispatch> object(preferences);
    if (auto second = object.As<ITranslationPreferences2>()) return second->ValidateDictionary(bstrName.Get(), nullptr);
    if (auto first = object.As<ITranslationPreferences>()) return first->ValidateDictionary(bstrName.Get(), nullptr);
    return E_NOINTERFACE;
}

HRESULT Validate(IDispatch* preferences, IDispatch* errors) {
    ComPtr<IDispatch> object(preferences);
    if (auto second = object.As<ITranslationPreferences2>()) return second->Validate(errors);
    if (auto first = object.As<ITranslationPreferences>()) return first->Validate(errors);
    return E_NOINTERFACE;
}

}  // namespace

// Makes a preferences object fit for use: dictionaries that do not validate are announced and left
// out, the plain-text settings are forced, and then the whole set is validated. A null object is
// passed over without a word.
void MainWindow::PreparePreferences(IDispatch* preferences) {
    if (!preferences) return;
    // Only the suite's own object gets its dictionary list rewritten; another one keeps the list
    // it came with.
    if (preferences == suite.GetPreferences().Get()) {
        client::DictionaryListPrefs list(preferences);
        std::vector<std::u16string> kept;
        for (std::u16string& name : list.ReadDictionaryList()) {
            if (SUCCEEDED(ValidateDictionary(preferences, name))) {
                kept.push_back(std::move(name));
            } else {
                alert_(302, DictionaryLoadFailureText(DictionaryDisplayName(name)), "");
            }
        }
        // The kept names have no gaps: when the second of three fails, the third is written as the
        // second.
        list.WriteNumbered(u"Dictionary_", kept);
    }
    SetPlainTextPreferences(preferences);
    ComPtr<ErrorLoggingAlerter> alerter = MakeComObject<ErrorLoggingAlerter>(alert_);
    // The alerter is passed as the error receiver, so what the engine finds wrong can reach the
    // user while the check runs. The inner cast settles which base the IDispatch pointer is taken
    // from.
    const HRESULT validated =
        Validate(preferences, static_cast<IDispatch*>(static_cast<atl::DispatchImpl<ITranslationError>*>(alerter.Get())));
    // Throwing here skips the lines below, so engineFailed is cleared only after a check that
    // succeeded.
    if (FAILED(validated)) throw validated;
    engineFailed = false;
    UpdateEngineState();
}

// Wraps the base class's making of the engine. When this very call made it, the state and the
// fonts follow; when it throws, engineFailed is set before the exception goes on to the caller.
ComPtr<IDispatch> MainWindow::CurrentEngine() {
    try {
        const bool had = HasEngine();
        ComPtr<IDispatch> engine = TranslationEngineSuiteOwner::CurrentEngine();
        if (!had && HasEngine()) {
            UpdateEngineState();
            ApplyLanguageFonts(false);
        }
        return engine;
    } catch (...) {
        engineFailed = true;
        throw;
    }
}

// With an empty specification nothing is rebuilt or reset, and only the start of the engine is
// tried.
void MainWindow::EngineConfigurationChanged(const client::EngineSpecWrapper& spec) {
    if (!spec.IsEmpty()) {
        // The object suite is replaced only when the full name differs, so a change of settings
        // alone keeps the objects at hand.
        if (suite.Specification().IsEmpty() || suite.Specification().FullNameA() != spec.FullNameA()) {
            suite = client::TranslationEngineObjectSuite(spec);
        }
        // A changed configuration makes the shown translation out of date, so it is handled like
        // an edit: the run ends and the schedule is told.
        NoteSourceChanged();
        // Cleared before the try block below, because CurrentEngine sets it again when the engine
        // cannot start.
        engineFailed = false;
        if (statusBar_) statusBar_->update();
        ApplyLanguageFonts(false);
        UpdateEngineState();
    }
    try {
        // Made here, an engine that cannot start marks the failure at once.
        CurrentEngine();
        client::GetDictionaryBrowserLink().SetEngine(CurrentSpecification(), CurrentPreferences().Get());
    } catch (...) {
    }
}

// The run is ended before the pair changes, since it belongs to the old one. State and fonts are
// brought up to date last, when the new choice is in place.
void MainWindow::SelectLanguagePair(const std::string& pair) {
    StopTranslation();
    SetCurrentLanguagePair(pair);
    // While engineFailed is set no run will come to replace the old translation, so it is wiped
    // here.
    if (engineFailed && created_ && TranslationPane()) TranslationPane()->ReplaceAllText(u"");
    UpdateEngineState();
    ApplyLanguageFonts(false);
}

// Keeps the order used for a new pair: end the run, switch the objects, clear a translation that
// no run would replace, then refresh state and fonts.
void MainWindow::SetEngineEtc(IDispatch* engine, IDispatch* preferences, IDispatch* specification) {
    StopTranslation();
    SetEngineObjects(engine, preferences, specification);
    if (engineFailed && created_ && TranslationPane()) TranslationPane()->ReplaceAllText(u"");
    UpdateEngineState();
    ApplyLanguageFonts(false);
}

void MainWindow::ReadStoredConfiguration(bool local, const client::EngineSpecWrapper& spec, IDispatch* preferences) {
    TranslationEngineSuiteOwner::ReadStoredConfiguration(local, spec, preferences);
    // Done after the base class has read the stored values, so that those cannot leave the markup
    // settings switched on.
    if (preferences) SetPlainTextPreferences(preferences);
}

void MainWindow::SaveEngineConfigurationTo(bool local, const client::EngineSpecWrapper& spec, IDispatch* preferences) {
    // Here the plain-text settings go in first, so that the stored copy holds them as well.
    // Afterwards the text counts as changed, because other settings may translate it differently.
    if (preferences) SetPlainTextPreferences(preferences);
    TranslationEngineSuiteOwner::SaveEngineConfigurationTo(local, spec, preferences);
    NoteSourceChanged();
}

void MainWindow::SetStoreEngineConfigurationLocally(bool local) {
    try {
        TranslationEngineSuiteOwner::SetStoreEngineConfigurationLocally(local);
    } catch (...) {
        // The switch may be stored even when moving the preferences failed.
        engineOptionsWatcher_.SetActive(!StoreEngineConfigurationLocally());
        throw;
    }
    // The getter is asked again instead of using the argument, so the watcher follows what is
    // really in force.
    engineOptionsWatcher_.SetActive(!StoreEngineConfigurationLocally());
}

namespace {

bool StoredLocally(const client::ConfigureEnginesPage::ConfigureEnginesPageOwner& owner, bool storedFlag) {
    // A configurationPlace of -1 leaves the answer to the stored flag; otherwise 0 means shared
    // and other values mean local.
    return owner.configurationPlace != -1 ? owner.configurationPlace != 0 : storedFlag;
}

ComPtr<IDispatch> DictionaryBrowserOrNull() {
    try {
        return client::GetDictionaryBrowserLink().GetBrowser();
    } catch (...) {
        return ComPtr<IDispatch>();
    }
}

}  // namespace

// Answers false for an empty specification and for an engine without an editor, otherwise whatever
// the editor answers. Unlike OpenPreferencesEditor it works on the preferences passed in and
// leaves storing them to the caller.
bool MainWindow::EditEngineConfiguration(const client::EngineSpecWrapper& spec, IDispatch* preferences,
                                         QWidget* ownerWindow) {
    if (spec.IsEmpty()) return false;
    QWidget* parent = ownerWindow ? ownerWindow : this;
    ComPtr<IUnknown> editor;
    try {
        editor = PreferencesEditorForSpecification(spec);
    } catch (const client::TranslationPreferencesCreationError_NotSupported&) {
    }
    if (!editor) return false;
    const std::string title = PreferencesEditorTitle(StoredLocally(*this, StoreEngineConfigurationLocally()),
                                                     client::CurrentUILanguage());
    return ShowPreferencesEditor(parent, editor.Get(), preferences, ToWide(title, CP_UTF8), true,
                                 DictionaryBrowserOrNull().Get(), alert_);
}

void MainWindow::OpenPreferencesEditor(const char16_t* panel, QWidget* parent) {
    if (!parent) parent = this;
    ComPtr<IUnknown> editor;
    try {
        editor = CreatePreferencesEditor();
    } catch (const client::TranslationPreferencesCreationError_NotSupported&) {
        // The engine names no editor.
    }
    // Choosing a panel is a convenience: when that throws, the editor is still opened.
    if (editor && panel) {
        try {
            SelectPreferencesPanel(editor.Get(), panel);
        } catch (...) {
        }
    }
    ComPtr<IDispatch> preferences = CurrentPreferences();
    const std::string title = PreferencesEditorTitle(StoredLocally(*this, StoreEngineConfigurationLocally()),
                                                     client::CurrentUILanguage());
    // The preferences are stored only when the editor answers true. engineFailed is cleared then,
    // so that the next request tries the engine with the new settings.
    if (ShowPreferencesEditor(parent, editor.Get(), preferences.Get(), ToWide(title, CP_UTF8), true,
                              DictionaryBrowserOrNull().Get(), alert_)) {
        SetEngineConfiguration(CurrentSpecification(), preferences.Get());
        engineFailed = false;
    }
}

// Builds the window once; a further call answers true and changes nothing. Size and place are set
// first, then panes, status bar and keys. created_ must be set before ApplyWindowOptions, which
// returns at once without it.
bool MainWindow::CreateFrame(QWidget* parent) {
    if (created_) return true;
    int left = static_cast<int>(prefs_.Read(kMainWindowLeft));
    int top = static_cast<int>(prefs_.Read(kMainWindowTop));
    int width = static_cast<int>(prefs_.Read(kMainWindowWidth));
    int height = static_cast<int>(prefs_.Read(kMainWindowHeight));
    // One coordinate with the marker value is enough to count as no stored place. The zeros below
    // then serve only for fitting the size, and move() is left out so that the window system
    // chooses the place.
    const bool defaultPlace = static_cast<DWORD>(left) == kUseDefaultPosition || static_cast<DWORD>(top) == kUseDefaultPosition;
    if (defaultPlace) {
        left = 0;
        top = 0;
    }
    client::ClampWindowRectToWorkArea(left, top, width, height);
    if (parent) setParent(parent, windowFlags());
    setWindowTitle(QString::fromStdString(QuickDisplayTitle(client::CurrentUILanguage())));
    setWindowIcon(QuickIcon());
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(width, height);
    if (!defaultPlace) move(left, top);
    if (auto* app = client::AppBase::Instance()) app->AddIdler(this);

    CreatePanes();
    statusBar_ = new client::EngineChooserStatusBar(-1, this);
    setStatusBar(statusBar_);
    try {
        statusBar_->SetChooserOwner(&pairChoice_, true);
    } catch (...) {
    }
    statusBar_->installEventFilter(this);
    enginePane_ = new QLabel(statusBar_);
    enginePane_->setObjectName(QStringLiteral("pane%1").arg(kEngineStatePaneId));
    // Left of the chooser, whose button reaches out past its own pane.
    statusBar_->insertPermanentWidget(0, enginePane_);
    // Whenever no command is described the idle text shows.
    connect(statusBar_, &QStatusBar::messageChanged, this, [this](const QString& message) {
        if (message.isEmpty()) {
            statusBar_->showMessage(QString::fromStdString(StatusText(kIdleMessageId, UiLanguageIndex())));
        }
    });
    UpdateStatusPanes();
    setAcceptDrops(true);
    InstallAccelerators();
    created_ = true;
    ApplyWindowOptions();
    // Text set before the panes existed has waited in source_. It is cleared before being set
    // again because SetSourceText ignores a text equal to the present one and would leave the pane
    // empty.
    if (!source_.Empty()) {
        const std::u16string kept = source_.PaneText();
        source_.Clear();
        SetSourceText(kept);
    }
    if (prefs_.Read(kTaskBarIcon)) AddTaskBarIcon();
    return true;
}

// Builds both layouts at once, each with its own two panes: panes_ 0 and 1 lie side by side, 2 and
// 3 are stacked, and the even ones hold the source. Switching the layout later only changes which
// two sourcePane_ and translationPane_ point to.
void MainWindow::CreatePanes() {
    central_ = new QWidget(this);
    layout_ = new QStackedLayout(central_);
    sideBySide_ = new QSplitter(Qt::Horizontal, central_);
    stacked_ = new QSplitter(Qt::Vertical, central_);
    for (int i = 0; i < 4; ++i) {
        QSplitter* splitter = i < 2 ? sideBySide_ : stacked_;
        panes_[i] = new MainWindowEditView(this, i % 2 == 0, splitter);
        splitter->addWidget(panes_[i]);
        // i % 2 is the place inside the splitter, 0 for the source and 1 for the translation.
        splitter->setCollapsible(i % 2, false);
    }
    for (QSplitter* splitter : {sideBySide_, stacked_}) layout_->addWidget(splitter);
    setCentralWidget(central_);
    sideBySideInUse_ = prefs_.Read(kUseSplitterHandV);
    sourcePane_ = panes_[sideBySideInUse_ ? 0 : 2];
    translationPane_ = panes_[sideBySideInUse_ ? 1 : 3];
    for (MainWindowEditView* pane : panes_) pane->SetPaneReadOnly(!pane->IsSourcePane());
    layout_->setCurrentWidget(ActiveSplitter());
    ApplyLanguageFonts(true);
}

QSplitter* MainWindow::ActiveSplitter() const { return sideBySideInUse_ ? sideBySide_ : stacked_; }

MainWindowEditView* MainWindow::TranslationPane() const {
    // The single pane used while the source is hidden takes precedence, so callers reach the
    // visible translation in either arrangement.
    return translationOnly_ ? translationOnly_ : translationPane_;
}

void MainWindow::ApplyLanguageFonts(bool force) {
    std::string source, target;
    try {
        // Only an engine in use names the languages; none is made for the fonts.
        if (!HasEngine() || !sourcePane_) return;
        const client::EngineSpecWrapper spec = suite.Specification();
        if (spec.IsEmpty()) return;
        source = spec.SourceLanguageA();
        target = spec.TargetLanguageA();
    } catch (...) {
        return;
    }
    // Unchanged languages normally end the work here. force is for a changed font or newly chosen
    // panes, where the language names are the same but the panes still need setting.
    if (!force && source == sourceLanguage_ && target == targetLanguage_) return;
    sourceLanguage_ = source;
    targetLanguage_ = target;
    SetPaneLanguage(sourcePane_, source);
    SetPaneLanguage(translationPane_, target);
    if (translationOnly_) SetPaneLanguage(translationOnly_, target);
}

void MainWindow::SetPaneLanguage(MainWindowEditView* pane, const std::string& language) {
    if (!pane) return;
    pane->SetLanguage(language);
    // The input method is the focused pane's (Japanese opens it, others close it).
    if (pane->hasFocus()) pane->setAttribute(Qt::WA_InputMethodEnabled, language == "Japanese");
    pane->setFont(client::QFontFromLogFont(client::GetSharedFontForLanguage(language, true)));
}

void MainWindow::SplitInHalf(QSplitter* splitter) {
    const int whole = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    // A width of 400 gives 197 and 203. A width of 20 would give 7 for the first pane, which is
    // raised to 16; the 4 left for the second is raised to 16 as well.
    const int half = std::max(kMinimumPaneSize, whole / 2 - 3);
    splitter->setSizes({half, std::max(kMinimumPaneSize, whole - half)});
}

// Brings the window in line with the preferences, both at the end of CreateFrame and after OK in
// the options sheet. The arrangement of the panes is settled first, because focus, sizes and the
// input state all depend on which panes are in use.
void MainWindow::ApplyWindowOptions() {
    if (!created_) return;
    try {
        // Only an engine in use can differ from the chosen one.
        if (HasEngine() && !engineFailed && RefreshIfEngineNameChanged()) schedule_.SetPending(true);
    } catch (...) {
    }
    tickCount_ = prefs_.Read(kTickCount);
    const bool wasSideBySide = sideBySideInUse_;
    // Taken before sourcePane_ moves to the other splitter: GetSourceText may read the pane, and
    // the new one does not hold the text yet.
    const std::u16string text = GetSourceText();
    sideBySideInUse_ = prefs_.Read(kUseSplitterHandV);
    sourcePane_ = panes_[sideBySideInUse_ ? 0 : 2];
    translationPane_ = panes_[sideBySideInUse_ ? 1 : 3];
    const bool showSource = prefs_.Read(kShowSrcWindow);
    if (showSource) {
        ApplyLanguageFonts(true);
        if (wasSideBySide != sideBySideInUse_) {
            // The text moves into the other splitter's panes and is translated again.
            StopTranslation();
            // Emptied first, because SetSourceText ignores a text equal to the present one; the
            // second call then really fills the new pane.
            SetSourceText(u"");
            panes_[wasSideBySide ? 1 : 3]->ReplaceAllText(u"");
            SetSourceText(text);
        }
    }
    SetFloats(prefs_.Read(kAppFloats));
    UpdateSourceInputState();
    if (statusBar_) statusBar_->setVisible(prefs_.Read(kShowStatusBar));
    if (showSource) {
        // Coming back from the single pane: its text is carried over before it is deleted, and the
        // pointer is nulled so that TranslationPane() means the splitter's pane again.
        if (translationOnly_) {
            translationPane_->ReplaceAllText(translationOnly_->Text());
            layout_->removeWidget(translationOnly_);
            delete translationOnly_;
            translationOnly_ = nullptr;
        }
        layout_->setCurrentWidget(ActiveSplitter());
        sourcePane_->setFocus();
        const QList<int> sizes = ActiveSplitter()->sizes();
        // A source pane of size 0 or the auto-resize option leads to equal halves; otherwise the
        // split the user made is kept.
        if (sizes.isEmpty() || sizes.front() == 0 || prefs_.Read(kAutoResizeCommand)) SplitInHalf(ActiveSplitter());
    } else if (!translationOnly_) {
        // The single pane starts with the translation shown so far. Its undo history is cleared so
        // that this first filling cannot be undone.
        translationOnly_ = new MainWindowEditView(this, false, central_);
        translationOnly_->SetPaneReadOnly(true);
        translationOnly_->ReplaceAllText(translationPane_->Text());
        translationOnly_->ClearUndoHistory();
        layout_->addWidget(translationOnly_);
        layout_->setCurrentWidget(translationOnly_);
        translationOnly_->setFocus();
        ApplyLanguageFonts(true);
    }
    UpdateMenuBar();
    UpdateHotKey();
}

void MainWindow::SetFloats(bool floats) {
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == floats) return;
    // Changing the flags hides the window for a moment; that is no close.
    const bool visible = isVisible();
    // While this is set, showEvent and hideEvent leave the references alone, so the short hiding
    // does not count as the window going away.
    changingFlags_ = true;
    setWindowFlag(Qt::WindowStaysOnTopHint, floats);
    if (visible) show();
    changingFlags_ = false;
}

void MainWindow::SetSourceReadOnly(bool readOnly) {
    sourceReadOnly_ = readOnly;
    UpdateSourceInputState();
}

void MainWindow::UpdateSourceInputState() {
    if (!sourcePane_) return;
    const bool observe = prefs_.Read(kSrcFromClipboard);
    // Two causes can lock the source pane, so ending one of them leaves the other in force.
    sourcePane_->SetPaneReadOnly(sourceReadOnly_ || observe);
    // Every program hears of each clipboard change: nothing is passed on.
    if (observe && !clipboardConnection_) {
        // The stored connection doubles as the mark that the clipboard is being observed. It is
        // made once when the option goes on, and emptied when it goes off so that it can be made
        // again.
        clipboardConnection_ =
            connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { OnClipboardChange(); });
    } else if (!observe && clipboardConnection_) {
        disconnect(clipboardConnection_);
        clipboardConnection_ = {};
    }
}

void MainWindow::UpdateMenuBar() {
    if (!prefs_.Read(kShowMenuBar)) {
        setMenuBar(nullptr);  // the old bar is deleted
        return;
    }
    // The bar is built anew at each call, since the auto-translate option chooses between two
    // menus and the language chooses the texts.
    auto* bar = new QMenuBar(this);
    const int menu = prefs_.Read(kAutoTranslate) != 0 ? kMenuBarAutoTranslate : kMenuBarManual;
    LoadMenuBar(bar, menu, UiLanguageIndex());
    bar->setProperty("menuResource", menu);
    for (QAction* popup : bar->actions()) {
        if (QMenu* sub = popup->menu()) {
            // Refreshed just before a popup opens, so its entries match the selection, undo steps
            // and focus of that moment.
            connect(sub, &QMenu::aboutToShow, this, [this, sub] { UpdateEditCommands(sub); });
        }
    }
    connect(bar, &QMenuBar::triggered, this, [this](QAction* action) {
        // An action whose id is 0 carries no command and is passed over.
        if (const int id = client::CommandId(action)) OnCommand(id);
    });
    setMenuBar(bar);
    bar->setVisible(true);
}

// Gives up the old key before registering the new one, as both use the same id. A virtual key of 0
// means there is nothing to bind, and a refused registration leaves hotKeyBound_ false.
void MainWindow::UpdateHotKey() {
    if (!hotKeys_) return;
    if (hotKeyBound_) {
        hotKeys_->Unregister(kHotKeyId);
        hotKeyBound_ = false;
    }
    const HotKeyBinding binding = HotKeyFromPreferences(prefs_.Read(kUseHotKey), prefs_.Read(kHotKey));
    if (binding.virtualKey != 0) hotKeyBound_ = hotKeys_->Register(kHotKeyId, binding);
    // One reference is held for as long as a key is bound. hotKeyReference_ remembers it, so
    // changing from one key to another takes no second one.
    if (hotKeyBound_ != hotKeyReference_) {
        hotKeyReference_ = hotKeyBound_;
        if (hotKeyBound_) {
            references_.TakeReference();
        } else {
            references_.DropReference();
        }
    }
}

// Replaces the source, empties the translation and tells the schedule. Setting the same text again
// changes nothing, so the translation already shown stays.
void MainWindow::SetSourceText(const std::u16string& text) {
    // Compared in pane form, so the same text with CR LF is the same text.
    if (PaneForm(text) == GetSourceText()) return;
    source_.Set(text);
    if (!sourcePane_) return;  // kept until the window exists
    const std::u16string paneText = source_.PaneText();
    sourcePane_->ReplaceAllText(paneText);
    TranslationPane()->ReplaceAllText(u"");
    schedule_.NoteTextSet();
    sourcePane_->ClearUndoHistory();
}

// source_ works as a cache: NoteSourceChanged empties it after an edit, and the next request fills
// it from the pane here. Before the window exists it is the only place the text is kept.
std::u16string MainWindow::GetSourceText() {
    if (created_ && source_.Empty() && sourcePane_) source_.Set(sourcePane_->Text());
    return source_.PaneText();
}

std::u16string MainWindow::GetTranslatableText() {
    // Called for its side effect of filling source_; the pane form it returns is not needed.
    GetSourceText();
    return source_.EngineText();
}

std::u16string MainWindow::ReadSourceChunk(std::size_t count) {
    // Makes sure source_ is filled before a chunk is read. Reading goes on from an offset that
    // StartTranslation sets back for each run.
    GetTranslatableText();
    return source_.ReadChunk(count);
}

std::u16string MainWindow::GetTranslatedText() const {
    return TranslationPane() ? TranslationPane()->Text() : std::u16string();
}

// The records describe the old text by position, so they have to go with it. The run is stopped
// too, as it would go on adding sentences of the old text.
void MainWindow::NoteSourceChanged() {
    schedule_.NoteEdit();
    source_.Clear();
    records_.clear();
    StopTranslation();
}

void MainWindow::SetAlert(client::AlertFunction alert) {
    // The function is kept twice: here for the alerts of this class, and in the base class through
    // SetAlertFunction.
    alert_ = alert;
    SetAlertFunction(std::move(alert));
}

void MainWindow::SetSaveAsDialogs(SavePathChooser chooser, WarningBox warning) {
    savePathChooser_ = std::move(chooser);
    warningBox_ = std::move(warning);
}

void MainWindow::SaveTranslationAs() {
    const std::filesystem::path path = savePathChooser_(this);
    if (path.empty()) return;
    TranslationPage page;
    try {
        // Only an engine in use names the languages; without one no font elements are written.
        if (HasEngine()) {
            const client::EngineSpecWrapper spec = suite.Specification();
            if (!spec.IsEmpty()) {
                page.sourceFace = client::GetSharedFontForLanguage(spec.SourceLanguageA(), true).FaceName();
                page.targetFace = client::GetSharedFontForLanguage(spec.TargetLanguageA(), true).FaceName();
            }
        }
    } catch (...) {
        // Both names are cleared together: when the second lookup throws, the first must not be
        // left standing alone.
        page.sourceFace.clear();
        page.targetFace.clear();
    }
    page.source = GetSourceText();
    page.translation = GetTranslatedText();
    page.title = QuickDisplayTitle(UiLanguageIndex());
    page.sideBySide = prefs_.Read(kUseSplitterHandV);
    // The file name alone picks the form: a page that uses the fonts and the layout, or just the
    // two texts.
    const std::string bytes = IsHtmlFileName(path) ? TranslationHtml(page)
                                                   : TranslationUnicodeText(page.source, page.translation);
    if (!WriteWholeFile(path, bytes)) warningBox_(kWriteError[UiLanguageIndex()], page.title);
}

int MainWindow::EngineState() const {
    // 2 means a run is held, 1 that an engine exists without a run, 0 that there is no engine.
    // UpdateEngineState compares these numbers to notice a change.
    if (backgroundTranslation_) return 2;
    return HasEngine() ? 1 : 0;
}

namespace {

void CheckResult(HRESULT result) {
    if (FAILED(result)) throw result;
}

// The engine's preferences seen through the newest interface it answers.
void SetPreference(IDispatch* preferences, const char16_t* name, const char16_t* value) {
    // Failures leave as a thrown HRESULT, also for a null object or one with neither interface, so
    // a caller that can do without the setting has to catch it.
    if (!preferences) throw E_NOINTERFACE;
    Bstr bstrName(name), bstrValue(value);
    if (ComPtr<ITranslationPreferences2> second = ComPtr<IDispatch>(preferences).As<ITranslationPreferences2>()) {
        CheckResult(second->put_Preference(bstrName.Get(), bstrValue.Get()));
    } else if (ComPtr<ITranslationPreferences> first = ComPtr<IDispatch>(preferences).As<ITranslationPreferences>()) {
        CheckResult(first->SetPreference(bstrName.Get(), bstrValue.Get()));
    } else {
        throw E_NOINTERFACE;
    }
}

}  // namespace

// Repeated when preferences are prepared, read, saved and used for a run, so that a change made in
// between does not last into the translation.
void MainWindow::SetPlainTextPreferences(IDispatch* preferences) {
    SetPreference(preferences, u"HTML", u"0");
    SetPreference(preferences, u"SGML", u"0");
}

// Starts a run over the whole source text. It returns quietly while engineFailed is set or when
// there is no text; a missing engine or a refused setting is thrown, and OnIdle and TranslateNow
// report it.
void MainWindow::StartTranslation() {
    if (engineFailed) return;
    StopTranslation();
    // Emptied before the test for text below, so a source that has been cleared also loses its old
    // translation.
    if (TranslationPane()) TranslationPane()->ReplaceAllText(u"");
    const std::u16string text = GetTranslatableText();
    if (text.empty()) return;
    ComPtr<IDispatch> engine = CurrentEngine();
    if (!engine) {
        engineFailed = true;
        throw E_FAIL;
    }
    client::EngineInterfaceSet engines(engine.Get());

    // These three resets belong together: the records are built from chunks read in order from the
    // start of the source, so all must be done before the first sentence can arrive.
    records_.clear();
    sentenceRecords_ = true;
    source_.ResetReadOffset();

    ComPtr<ErrorLoggingAlerter> alerter = MakeComObject<ErrorLoggingAlerter>(alert_);
    engines.SetErrorInterface(static_cast<IDispatch*>(static_cast<atl::DispatchImpl<ITranslationError>*>(alerter.Get())));

    SetPlainTextPreferences(CurrentPreferences().Get());

    ComPtr<MyComboSourceSinkProgressGuy> callbacks = MakeComObject<MyComboSourceSinkProgressGuy>(this);
    // callbacksDispatch_ holds a reference that outlives the local pointer, while callbacks_ gives
    // access by type. StopTranslation clears both together.
    callbacks_ = callbacks.Get();
    callbacksDispatch_ = callbacks.As<IDispatch>();
    // The text has to be in place before the engine is handed the object, since it may ask for
    // text as soon as the run starts.
    callbacks_->SetText(text);

    backgroundTranslation_.Reset();
    IDispatch* all = callbacksDispatch_.Get();
    // One object is passed for the first three arguments, so everything the run wants or reports
    // passes through it.
    backgroundTranslation_ = engines.StartTranslation(all, all, all, nullptr);
    if (backgroundTranslation_) engineWatch_.start();
    UpdateEngineState();
}

// Called by the timer while a run is held. An engine that dies reports no end, so without this
// check the window would go on showing a running translation.
void MainWindow::CheckEngineAlive() {
    if (!backgroundTranslation_) {
        engineWatch_.stop();
        return;
    }
    // Turns false once the link to a remote object is broken, as when the engine's process has
    // ended.
    if (CoIsHandlerConnected(backgroundTranslation_.Get())) return;
    // Stopped before the alert, whose own loop would otherwise let further ticks in.
    engineWatch_.stop();
    StopTranslation();
    // One alert; requests do nothing until the engine is set up again.
    engineFailed = true;
    alert_(304, EngineEndedText(), "");
    UpdateEngineState();
}

void MainWindow::StopTranslation() {
    // Taken out of the member first: asking a remote run for its interface
    // waits for an answer, and a Done served meanwhile comes back here and
    // would release the run under the outer call.
    const ComPtr<IDispatch> running = std::move(backgroundTranslation_);
    if (running) {
        // Errors while ending the run are dropped: the window lets go of it in any case, and the
        // engine may no longer be able to answer.
        try {
            if (auto second = running.As<IBackgroundTranslation2>()) {
                static_cast<void>(second->Terminate());
            } else if (auto first = running.As<IBackgroundTranslation>()) {
                static_cast<void>(first->Terminate());
            }
        } catch (...) {
        }
    }
    if (callbacks_) {
        // The engine may still hold the callback object and call it after the run was ended, so it
        // is cut off from the window before the pointers are dropped.
        callbacks_->SetOwner(nullptr);
        callbacks_ = nullptr;
        callbacksDispatch_.Reset();
    }
    // engineState_ is the state last announced; 2 means the window still says that a translation
    // is running.
    if (engineState_ == 2) UpdateEngineState();
}

// Wakes the idle step only when the state really changed. OnIdle then shows it through
// UpdateStatusPanes.
void MainWindow::UpdateEngineState() {
    const int state = EngineState();
    if (state == engineState_) return;
    engineState_ = state;
    Wake();
}

void MainWindow::UpdateStatusPanes() {
    if (!statusBar_) return;
    const int language = UiLanguageIndex();
    const QString state = QString::fromStdString(EngineStateText(EngineState(), engineFailed, language));
    if (enginePane_->text() != state) enginePane_->setText(state);
    if (auto* button = statusBar_->ChooserButton()) {
        // Set only when it changes: each set is an event, which would wake the idle step again.
        const QString tip = QString::fromStdString(TooltipText(kEngineChooserButtonId, language));
        if (button->toolTip() != tip) button->setToolTip(tip);
    }
    // The idle text is put in only when no message shows, so the description of a command is not
    // overwritten.
    if (statusBar_->currentMessage().isEmpty()) {
        statusBar_->showMessage(QString::fromStdString(StatusText(kIdleMessageId, language)));
    }
}

void MainWindow::AppendTranslatedSentence(std::vector<DictSourceInfo> entries, std::uint32_t inputTextConsumed,
                                          const std::u16string& outputText) {
    // A record needs the length of its source text. The first sentence that comes without one
    // switches recording off for the rest of the run, because the source positions of all later
    // sentences would be wrong.
    if (sentenceRecords_ && inputTextConsumed != 0) {
        TranslatedSentence record;
        record.source = ReadSourceChunk(inputTextConsumed);
        // The ranges come from the engine, so they are checked against the real lengths of both
        // texts before they are kept.
        KeepEntriesInside(entries, record.source.size(), outputText.size());
        record.translation = outputText;
        record.entries = std::move(entries);
        records_.push_back(std::move(record));
    } else {
        sentenceRecords_ = false;
    }
    if (TranslationPane()) TranslationPane()->AppendText(PaneForm(outputText));
}

void MainWindow::TranslationWriteFailed() {
    // Blocks further runs before the alert's own loop can start one.
    engineFailed = true;
    alert_(304, WriteFailureText(), "");
}

// Searches the records for the word at a position; a negative position means the start of the
// pane's selection. Panes of the arrangement not in use belong to neither side and answer false.
bool MainWindow::FindWordAt(WordHit& hit, MainWindowEditView* pane, int position) {
    PaneSide side = PaneSide::Other;
    if (pane && pane == sourcePane_) side = PaneSide::Source;
    else if (pane && pane == TranslationPane()) side = PaneSide::Translation;
    if (side == PaneSide::Other) return false;
    if (position < 0) position = pane->textCursor().selectionStart();
    return quick::FindWordAt(records_, GetSourceText(), GetTranslatedText(), side,
                             static_cast<std::uint32_t>(position), hit);
}

// Does the work put off by events and watchers. Only one changed key is handled in a step: the
// answer true asks for another step, in which the rest gets its turn.
bool MainWindow::OnIdle() {
    UpdateStatusPanes();
    if (engineOptionsWatcher_.TakeChanged()) {
        ReloadEngineConfiguration();
        return true;
    }
    if (fontWatcher_.TakeChanged()) {
        ApplyLanguageFonts(true);
        return true;
    }
    // Comes before the schedule is asked, so a request to stop ends the old run and not one
    // started in this same step.
    if (stopRequest_) {
        stopRequest_ = false;
        StopTranslation();
    }
    if (prefs_.Read(kAutoTranslate) != 0) {
        if (schedule_.Due(tickCount_)) {
            try {
                StartTranslation();
                schedule_.Started();
            } catch (...) {
                // One alert; until the engine is set up again requests do
                // nothing, so the alert does not come back at every step.
                client::AppBase::ReportCurrentException();
                engineFailed = true;
            }
            return false;
        }
        // Not yet due: sleep until it is instead of asking again at once.
        if (schedule_.Pending()) dueTimer_.start(static_cast<int>(std::max<DWORD>(1, schedule_.Remaining(tickCount_))));
    }
    return false;
}

void MainWindow::Reveal() {
    if (isMinimized() && !isVisible()) {
        references_.TakeReference();
        showNormal();
    } else if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    try {
        // A failure is swallowed here because CurrentEngine has already set engineFailed, which
        // the status pane shows.
        if (!CurrentLanguagePair().empty()) CurrentEngine();
    } catch (...) {
    }
}

// True means that the component was reached, even if it gave no text. OnHotKey shows its alert
// only for false.
bool MainWindow::FetchSelection() {
    ComPtr<ISelectionWatcher> watcher;
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(u"TZPickwell.Application", &clsid)) || FAILED(CreateInstance(clsid, CLSCTX_ALL, &watcher)) ||
        !watcher) {
        return false;
    }
    // The text starts empty, not null; the component hands out its own.
    BSTR initial = SysAllocString(u"");
    BSTR text = initial;
    static_cast<void>(watcher->GetSelectedText(&text));
    // When the component put its own string in place, the first one still has to be freed here.
    // When it left the pointer alone there is just one string, freed further down.
    if (text != initial) SysFreeString(initial);
    watcher.Reset();
    if (text) {
        const std::u16string selected(BstrView(text));
        SysFreeString(text);
        StopTranslation();
        SetSourceText(selected);
        Wake();
    }
    return true;
}

std::u16string MainWindow::ReadClipboardText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return {};
    std::u16string text = data->text().toStdU16String();
    // The text ends at the first NUL, as dropped UTF-16 text does.
    if (const std::size_t nul = text.find(u'\0'); nul != std::u16string::npos) text.resize(nul);
    return text;
}

void MainWindow::OnClipboardChange() {
    // PaneWritesClipboard sets this flag, so text copied out of this window is not taken back in
    // as a new source. It covers a single change and is used up here.
    if (ignoreNextClipboardChange) {
        ignoreNextClipboardChange = false;
        return;
    }
    const std::u16string text = ReadClipboardText();
    // A clipboard without text leaves the present source and its translation alone.
    if (text.empty()) return;
    StopTranslation();
    SetSourceText(text);
    if (prefs_.Read(kBringAppToFrontWhenXlateCompletes)) ForceForeground();
    Wake();
}

void MainWindow::ForceForeground() {
    if (isMinimized() || !isVisible()) Reveal();
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::MoveNearCaret(bool enabled) {
    // A pinned window stays where it is. Otherwise the mouse pointer gives the place: with the
    // pointer at (300, 200) the window's corner goes to (300, 220).
    if (prefs_.Read(kWindowPinned) || !enabled) return;
    const QPoint at = QCursor::pos();
    move(at.x(), at.y() + 20);
}

void MainWindow::SelectWindow() {
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

// Starts without asking the schedule whether a run is due, and tells it afterwards so that the
// request counts as served. After an exception Started() is skipped.
void MainWindow::TranslateNow() {
    try {
        StartTranslation();
        schedule_.Started();
    } catch (...) {
        client::AppBase::ReportCurrentException();
    }
}


client::ScreenRect MainWindow::WindowRect() {
    // Before the frame exists the rectangle last set is the answer. Right and bottom lie just
    // outside the window: x 10 with width 300 gives a right edge of 310.
    if (created_) rect_ = {x(), y(), x() + width(), y() + height()};
    return rect_;
}

void MainWindow::SetWindowRect(const client::ScreenRect& rect) {
    rect_ = rect;
    if (!created_) return;
    move(rect.left, rect.top);
    resize(rect.Width(), rect.Height());
    update();
}

void MainWindow::OnHotKey() {
    // The selection is fetched before this window is shown and activated, because activation takes
    // the focus away from the program that holds the selection. The alert waits until the window
    // is up.
    const bool reached = FetchSelection();
    if (reached) MoveNearCaret(true);
    Reveal();
    raise();
    activateWindow();
    if (!reached) client::ShowAlert(304, kPickwellMissing[UiLanguageIndex()], "");
}

void MainWindow::OnResidentCommand() {
    // The new state is the opposite of what ResidentEntryExists finds, not of the stored
    // preference, which is then written to match.
    const bool resident = !ResidentEntryExists();
    prefs_.Write(kResidentCommand, resident ? 1 : 0);
    SetResident(references_, resident, true, true);
}

void MainWindow::OnCommandHelp() {
    if (!helpFilePath.empty()) return client::ShowHtmlHelp(helpFilePath, 0);
    if (auto* app = client::AppBase::Instance()) app->WinHelp();
}

MainWindowEditView* MainWindow::FocusedPane() const {
    // Without a focused pane the single pane or the source pane is the answer, so a command from a
    // menu still has a target. Callers test for null because there are no panes before
    // CreateFrame.
    for (MainWindowEditView* pane : {sourcePane_, TranslationPane()}) {
        if (pane && pane->hasFocus()) return pane;
    }
    return translationOnly_ ? translationOnly_ : sourcePane_;
}

void MainWindow::UpdateEditCommands(QMenu* menu) { UpdateCommands(menu); }

void MainWindow::UpdateCommands(QMenu* menu) {
    // The pane's editing entries are set first; the loop below then adds the status tips and the
    // states that depend on the window.
    if (MainWindowEditView* pane = FocusedPane()) EnableEditCommands(menu, *pane);
    for (QAction* action : menu->actions()) {
        if (const int id = client::CommandId(action); id > 0) {
            action->setStatusTip(QString::fromStdString(StatusText(id, UiLanguageIndex())));
        }
        switch (client::CommandId(action)) {
            case 5013: action->setEnabled(CanClearAll()); break;
            case 5004: action->setEnabled(!LookupWord(nullptr).empty()); break;
            case 57604: action->setEnabled(CanSaveTranslationAs()); break;
            case 5011:
                // The comparison gives 0 or 1 and so picks the row: adding a key, or editing the
                // one in use.
                action->setText(QString::fromUtf8(kHotKeyCommandTexts[prefs_.Read(kUseHotKey) != 0][UiLanguageIndex()]));
                break;
            case 5007:
                action->setCheckable(true);
                action->setChecked(prefs_.Read(kWindowPinned));
                break;
            case ID_SYS_RESIDENT:
                action->setCheckable(true);
                action->setChecked(ResidentEntryExists());
                break;
            default:
                if (const int id = client::CommandId(action);
                    id >= kFirstUserDictionaryCommand && id <= kLastUserDictionaryCommand) {
                    action->setEnabled(CanAddWordToUserDictionary());
                }
                break;
        }
    }
}

// Chooses the pane by the same rule as ClearAll, so the command is offered exactly when that pane
// has text: the single pane, else a focused translation pane, else the source.
bool MainWindow::CanClearAll() const {
    if (translationOnly_) return !translationOnly_->Text().empty();
    if (translationPane_ && translationPane_->hasFocus()) return !translationPane_->Text().empty();
    return sourcePane_ && !sourcePane_->Text().empty();
}

void MainWindow::ClearAll() {
    StopTranslation();
    MainWindowEditView* pane = translationOnly_ ? translationOnly_
                               : translationPane_ && translationPane_->hasFocus() ? translationPane_
                                                                                  : sourcePane_;
    if (!pane) return;
    pane->ReplaceAllText(u"");
    pane->ClearUndoHistory();
    // Each record ties a piece of source to its translation, so clearing either text makes them
    // useless. The highlight is then forced, as it still shows positions from them.
    records_.clear();
    if (sourcePane_) sourcePane_->UpdateCorrespondenceHighlight(true);
}

void MainWindow::InstallAccelerators() {
    for (const Accelerator& accelerator : kAccelerators) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(accelerator.keys));
        // The keys work while this window is active, whichever of its children has the focus.
        action->setShortcutContext(Qt::WindowShortcut);
        const int command = accelerator.command;
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
        addAction(action);
    }
}

void MainWindow::MovePaneFocus(bool forward) {
    if (translationOnly_) return translationOnly_->setFocus();
    if (!sourcePane_ || !translationPane_) return;
    // Two panes: the next and the previous one are the other one.
    static_cast<void>(forward);
    (sourcePane_->hasFocus() ? translationPane_ : sourcePane_)->setFocus();
}

void MainWindow::CentreOnScreen() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // A window of 300 by 120 starts 150 to the left of the centre and 60 above it, measured in the
    // area left free by task bars.
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void MainWindow::ShowTaskBarMenu(const QPoint& globalPosition) {
    // Nothing opens while the options sheet is up, before the frame exists, or while the window is
    // disabled, as it is under a modal dialog.
    if (optionsSheetOpen || !created_ || !isEnabled()) return;
    QMenu menu(this);
    if (!LoadPopupMenu(&menu, kMenuTaskBarIcon, UiLanguageIndex())) return;
    // The engine popup holds the pairs in place of its placeholder 5200.
    client::EngineChooserMenuClass* engines = nullptr;
    for (QAction* action : menu.actions()) {
        QMenu* sub = action->menu();
        if (!sub || sub->actions().isEmpty() || client::CommandId(sub->actions().front()) != 5200) continue;
        engines = new client::EngineChooserMenuClass(nullptr, &menu);
        engines->setTitle(sub->title());
        menu.insertMenu(action, engines);
        menu.removeAction(action);
        try {
            engines->Chooser().SetOwner(&pairChoice_, true);
        } catch (...) {
        }
        break;
    }
    int chosenPair = 0;
    // A pair chosen in the engine popup is reported by this signal, so chosenPair is tested before
    // the action that exec() returns. Capturing locals by reference holds because the menu and its
    // popup end within this function.
    if (engines) connect(engines, &client::EngineChooserMenuClass::CommandChosen, this, [&](int c) { chosenPair = c; });
    UpdateCommands(&menu);
    QAction* chosen = menu.exec(globalPosition);
    if (chosenPair && engines) {
        const std::vector<std::string>& pairs = engines->Chooser().Pairs();
        // Pairs are numbered from kFirstCommand. A smaller number would wrap to a huge index,
        // which the bounds test below turns away as well.
        const std::size_t index = static_cast<std::size_t>(chosenPair - client::EngineChooser_::kFirstCommand);
        if (index < pairs.size()) SelectLanguagePair(pairs[index]);
    } else if (chosen) {
        if (const int id = client::CommandId(chosen)) OnCommand(id);
    }
}

// Menus, keys and the tray all hand their command ids to this one place. Editing commands go to
// the pane that counts as focused when the command arrives.
void MainWindow::OnCommand(int id) {
    MainWindowEditView* pane = FocusedPane();
    switch (id) {
        case ID_APP_EXIT: close(); break;
        case ID_SYS_RESIDENT: OnResidentCommand(); break;
        case ID_SYS_OPTIONS:
        case 5001: OpenOptionsSheet(-1); break;
        case 5011: OpenOptionsSheet(ConfigDialog::kHotKeyPage); break;
        case ID_SYS_ABOUT:
        case 57664: {
            CAboutDlg about;
            about.exec();
            break;
        }
        case ID_SYS_HELP:
            if (auto* app = client::AppBase::Instance()) app->WinHelp();
            break;
        case 57670: OnCommandHelp(); break;
        case 57643: if (pane) pane->Undo(); break;
        case 57644: if (pane) pane->Redo(); break;
        case 57635: if (pane) pane->Cut(); break;
        case 57634: if (pane) pane->Copy(); break;
        case 57637: if (pane) pane->Paste(); break;
        case 57632: if (pane) pane->Clear(); break;
        case 57642: if (pane) pane->selectAll(); break;
        case 5013: ClearAll(); break;
        case 6001:
        case 6002:
        case 6003:
        case 6004:
            // Find and replace belong to the pane the command reaches.
            if (pane) pane->OnFindCommand(id);
            break;
        case 57604:
            if (CanSaveTranslationAs()) SaveTranslationAs();
            break;
        case 5003: TranslateNow(); break;
        case 5002: OpenPreferencesEditor(nullptr, nullptr); break;
        case 5005: OpenPreferencesEditor(u"DictionariesPanel", nullptr); break;
        case 5004: LookUpInDictionary(); break;
        case 5007: prefs_.Write(kWindowPinned, !prefs_.Read(kWindowPinned)); break;
        case 5008: prefs_.Write(kTaskBarIcon, false); break;
        case 5009: hide(); break;
        case 5010: client::ShowTipOfTheDay(u"TenzoQuick"); break;
        case ID_SYS_SHARED_OPTIONS:
        case 5012: client::ShowCommonPreferencesEditor(); break;
        case 5501: ShowTaskBarMenu(QCursor::pos()); break;
        case 57680: MovePaneFocus(true); break;
        case 5014:
            if (MainWindowEditView* focused = FocusedPane()) PaneContextMenu(*focused, QCursor::pos());
            break;
        case 57681: MovePaneFocus(false); break;
        default:
            // The two ranges do not overlap, so at most one of these calls is made; an id outside
            // both is ignored.
            if (id >= kFirstAlternateCommand && id <= kLastAlternateCommand) ChooseAlternateWord(id);
            if (id >= kFirstUserDictionaryCommand && id <= kLastUserDictionaryCommand) AddWordToUserDictionary(id);
            break;
    }
}

// Finds the word a dictionary command is about. Selected source text is enough when the caller
// wants only the text; with a record the matching sentence and entry are looked up as well. An
// empty answer means there is no word.
std::u16string MainWindow::LookupWord(WordHit* record) {
    if (!sourcePane_) return {};
    const QTextCursor source = sourcePane_->textCursor();
    const int start = source.selectionStart();
    const int end = source.selectionEnd();
    std::u16string text = start < end ? sourcePane_->GetTextRange(start, end) : std::u16string();
    if (!text.empty() && !record) return text;
    // The focused pane's own selection gives the positions.
    MainWindowEditView* pane = FocusedPane();
    if (!pane) return text;
    const QTextCursor own = pane->textCursor();
    WordHit first;
    // Without a selection in the source, the word at the focused pane's cursor is taken. With one,
    // both ends of that pane's selection are looked up to see whether they fall in the same word.
    if (start == end) {
        if (FindWordAt(first, pane, own.selectionStart())) text = first.word.sourceText;
    } else {
        WordHit last;
        // The end of a selection lies behind its last character: 4 to 9 is looked up at 4 and 8.
        // An empty selection is looked up at its start both times.
        const int ownEnd = own.selectionEnd() > own.selectionStart() ? own.selectionEnd() - 1 : own.selectionStart();
        const bool atStart = FindWordAt(first, pane, own.selectionStart());
        const bool atEnd = FindWordAt(last, pane, ownEnd);
        if (atStart && atEnd) {
            // The same source word at both ends means one entry covers the selection. Otherwise it
            // spans several words, so the translation is dropped and sentence index -1 tells the
            // caller that no single entry fits.
            if (first.word.sourceText == last.word.sourceText) {
                text = first.word.sourceText;
            } else {
                first.word.targetText.clear();
                first.sentenceIndex = -1;
            }
        }
    }
    if (record) *record = first;
    return PaneForm(text);
}

void MainWindow::LookUpInDictionary() {
    WordHit hit;
    const std::u16string word = LookupWord(&hit);
    if (word.empty()) return;
    std::u16string progId(kDefaultDictViewerProgID);
    std::u16string pair;
    // When no specification can be had, the default viewer is asked with an empty language pair.
    try {
        const client::EngineSpecWrapper spec = CurrentSpecification();
        if (!spec.IsEmpty()) {
            if (const std::string named = spec.DictionaryBrowserProgIDA(); !named.empty()) progId = ToWide(named, CP_ACP);
            pair = spec.LanguagePairW();
        }
    } catch (...) {
    }
    // Set at each lookup, which costs nothing while the ProgID stays the same: the viewer already
    // made is then kept.
    dictViewer_.SetProgID(progId);
    if (!dictViewer_.Command(0, word, pair)) return;
    LONG window = 0;
    if (!dictViewer_.GetHwnd(window) || window == 0) return;
    // The viewer raised itself; a display that knows other programs'
    // windows is asked to activate it as well.
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
        if (QWindow* foreign = QWindow::fromWinId(static_cast<WId>(window))) {
            foreign->requestActivate();
            // fromWinId() gives a wrapper that belongs to the caller; deleting it leaves the other
            // program's window in place.
            delete foreign;
        }
    }
}

bool MainWindow::CanAddWordToUserDictionary() {
    if (LookupWord(nullptr).empty()) return false;
    try {
        ComPtr<IDispatch> engine = CurrentEngine();
        client::IFeaturesSupportedHelper features(engine.Get());
        return features.FeatureSupported(u"UDs") && features.FeatureSupported(u"AddWordToUDCommand");
    } catch (...) {
        // An engine that cannot be asked does not disable the command; choosing it then ends
        // quietly in AddWordToUserDictionary.
        return true;
    }
}

namespace {

std::u16string HighLevelPartOfSpeech(IDispatch* engine, std::uint32_t partOfSpeech) {
    // An engine without this interface, or one that fails the call, gives an empty name instead of
    // an error.
    ComPtr<IFinePOSInfo> names = ComPtr<IDispatch>(engine).As<IFinePOSInfo>();
    if (!names) return {};
    Bstr name;
    if (FAILED(names->GetHighLevelPOSName(partOfSpeech, name.ReleaseAndGetAddressOf()))) return {};
    return std::u16string(BstrView(name.Get()));
}

}  // namespace

void MainWindow::AddWordToUserDictionary(int command) {
    std::size_t n = static_cast<std::size_t>(command - kFirstUserDictionaryCommand);
    WordHit hit;
    const std::u16string word = LookupWord(&hit);
    try {
        // Read anew for each command, because the list may have changed since the last one.
        userDictionaries_ = client::GetUserDictionaryNames(CurrentPreferences().Get());
        if (userDictionaries_.empty()) {
            alert_(304, kNoUserDictionary[UiLanguageIndex()], "");
            // Opens the preferences editor at its dictionaries panel, where the missing dictionary
            // can be added.
            OnCommand(5005);
            return;
        }
        if (n >= userDictionaries_.size()) n = 0;
        // dictID counts through the list of all dictionaries, not only the user ones. An id past
        // its end leaves the source dictionary's name empty.
        const std::vector<std::u16string> dictionaries = client::GetDictionaryNames(CurrentPreferences().Get());
        const std::u16string sourceDictionary =
            hit.info.dictID < dictionaries.size() ? dictionaries[hit.info.dictID] : std::u16string();
        std::u16string partOfSpeech = u"Noun";
        // "Noun" stands unless the word was found in a recorded sentence; then the engine's own
        // name for its part of speech takes over.
        if (hit.sentenceIndex != -1) {
            ComPtr<IDispatch> engine = CurrentEngine();
            partOfSpeech = HighLevelPartOfSpeech(engine.Get(), hit.info.sourcePOS);
        }
        StartNewUserDictionaryEntry(word, PaneForm(hit.word.targetText), sourceDictionary, userDictionaries_[n],
                                    partOfSpeech);
    } catch (...) {
        // The command ends quietly.
    }
}

// Lets the engine make and fill a new entry first, then hands it to the dictionary browser for
// editing. A failure while making the entry is thrown, while a browser that cannot be had just
// ends the command.
void MainWindow::StartNewUserDictionaryEntry(const std::u16string& sourceWord, const std::u16string& translatedWord,
                                             const std::u16string& sourceDictionary,
                                             const std::u16string& userDictionary, const std::u16string& partOfSpeech) {
    ComPtr<IDispatch> engine = CurrentEngine();
    // Works on the engine's default preferences and not on CurrentPreferences(), because the
    // dictionary list is overwritten with the names for this one entry.
    ComPtr<IDispatch> preferences = client::EngineInterfaceSet(engine.Get()).GetDefaultPreferences();
    SetPreference(preferences.Get(), u"Dictionary_0", sourceDictionary.c_str());
    SetPreference(preferences.Get(), u"Dictionary_1", userDictionary.c_str());
    SetPreference(preferences.Get(), u"Dictionary_2", u"");

    ComPtr<IDictionaryBrowsingFinder> finder = engine.As<IDictionaryBrowsingFinder>();
    if (!finder) throw E_NOINTERFACE;
    ComPtr<IDispatch> browsing;
    CheckResult(finder->GetDictionaryBrowsingInterface(preferences.Get(), browsing.ReleaseAndGetAddressOf()));
    ComPtr<IDictionaryBrowsing_UDEditing> editing = browsing.As<IDictionaryBrowsing_UDEditing>();
    if (!editing) throw E_NOINTERFACE;
    ComPtr<IDispatch> entryObject;
    CheckResult(editing->NewEntry(entryObject.ReleaseAndGetAddressOf()));
    ComPtr<IDictionaryLookupResultEntry_UDEntry> entry = entryObject.As<IDictionaryLookupResultEntry_UDEntry>();
    if (!entry) throw E_NOINTERFACE;
    const Bstr allInflections(u"MatchAllInflectionNames");
    // The temporary string lives until the whole statement ends, so the pointer passed in holds
    // for the length of the call.
    CheckResult(entry->put_SourceInflection(allInflections.Get(), Bstr(std::u16string_view(sourceWord)).Get()));
    CheckResult(entry->put_TranslationInflection(allInflections.Get(), Bstr(std::u16string_view(translatedWord)).Get()));
    CheckResult(entry->put_SourcePartOfSpeech(Bstr(std::u16string_view(partOfSpeech)).Get()));
    CheckResult(entry->put_TranslationPartOfSpeech(Bstr(u"").Get()));

    ComPtr<IDispatch> browser;
    try {
        client::DictionaryBrowserLink& link = client::GetDictionaryBrowserLink();
        // The link is told the current engine and preferences first, so that the browser it gives
        // works with the same dictionaries.
        link.SetEngine(CurrentSpecification(), CurrentPreferences().Get());
        browser = link.GetBrowser();
    } catch (...) {
    }
    if (!browser) return;
    client::DictionaryBrowserInterfaces browsers(browser.Get());
    // The browser is brought up before it gets the entry. With only the older interface it is
    // shown and the entry is not passed on.
    if (browsers.Second()) {
        static_cast<void>(browsers.Second()->Show());
    } else if (browsers.First()) {
        static_cast<void>(browsers.First()->Display());
    }
    if (browsers.Second()) {
        static_cast<void>(browsers.Second()->EditUserDictionaryEntry(
            entryObject.Get(), Bstr(std::u16string_view(sourceDictionary)).Get(),
            Bstr(std::u16string_view(userDictionary)).Get()));
    }
}

void MainWindow::OpenOptionsSheet(int startPage) {
    // Keeps ShowTaskBarMenu from opening its menu over the sheet. It has to be reset on both ways
    // out, hence the catch that throws again.
    optionsSheetOpen = true;
    int result = 0;
    try {
        ConfigDialog sheet(ConfigDialogCaption(UiLanguageIndex()), this, this, startPage);
        sheet.SetAlert(alert_);
        result = sheet.DoModal();
    } catch (...) {
        optionsSheetOpen = false;
        throw;
    }
    if (result == 1) ApplyWindowOptions();
    optionsSheetOpen = false;
    // Cleared after Cancel too, so an engine that failed before gets another try once the sheet
    // was open.
    engineFailed = false;
}

void MainWindow::PaneSelectionChanged(MainWindowEditView& pane) { pane.UpdateCorrespondenceHighlight(false); }

void MainWindow::HighlightCorrespondence(MainWindowEditView& pane, bool force) {
    // Finds the first and the last recorded word inside the selection and marks them in both
    // panes, so that a selection on one side shows its counterpart on the other.
    if (!correspondenceHighlighting) return;
    const QTextCursor selection = pane.textCursor();
    int s = selection.selectionStart();
    int e = selection.selectionEnd();
    WordHit a;
    // For a selection from 4 to 9 the first word is sought from 4 upwards, and the last one
    // further down from 8 downwards, so unrecorded text at the edges is skipped.
    bool found = FindWordAt(a, &pane, s);
    while (!found && s < e) found = FindWordAt(a, &pane, ++s);
    WordHit b = a;
    if (s == e) {
        // Without a word there is nothing to compare. Forcing the update passes the empty hit on,
        // so that marks from an earlier word do not stay.
        if (!found) force = true;
    } else {
        found = false;
        while (s < e && !found) found = FindWordAt(b, &pane, --e);
        if (!found) force = true;
    }
    const WordHit& lastA = pane.HitAtStart();
    const WordHit& lastB = pane.HitAtEnd();
    // The same words as last time need no new marks. Without this test each cursor step inside a
    // word would mark both panes again.
    if (!force && a.wordSourceStart == lastA.wordSourceStart && a.sentenceSourceStart == lastA.sentenceSourceStart &&
        b.wordSourceStart == lastB.wordSourceStart && b.sentenceSourceStart == lastB.sentenceSourceStart &&
        a.entryIndex == lastA.entryIndex) {
        return;
    }
    const TranslatedSentence* record =
        b.sentenceIndex >= 0 && static_cast<std::size_t>(b.sentenceIndex) < records_.size()
            ? &records_[static_cast<std::size_t>(b.sentenceIndex)]
            : nullptr;
    MainWindowEditView* translation = TranslationPane();
    if (sourcePane_) sourcePane_->SetHighlightMarkers(a, b, record);
    if (translation) translation->SetHighlightMarkers(a, b, record);
    // Only the pane the user is not working in is asked to bring the marked sentence into view.
    MainWindowEditView* other = &pane == sourcePane_ ? translation : sourcePane_;
    if (other) other->ShowSentenceMarker();
}

void MainWindow::PaneWritesClipboard() {
    // Set only while the clipboard is observed. Otherwise nothing would use the flag up, and the
    // first real change after switching the option on would be lost.
    if (prefs_.Read(kSrcFromClipboard)) ignoreNextClipboardChange = true;
}

void MainWindow::PaneContextMenu(MainWindowEditView& pane, const QPoint& globalPosition) {
    if (!showContextMenu) return;
    QMenu menu(this);
    FillContextMenu(&menu, pane);
    if (QAction* chosen = menu.exec(globalPosition)) {
        // OnCommand acts on the focused pane, so the focus goes back to the clicked pane before
        // the command is carried out.
        pane.setFocus();
        if (const int id = client::CommandId(chosen)) OnCommand(id);
    }
}

void MainWindow::FillContextMenu(QMenu* menu, MainWindowEditView& pane) {
    // The focus comes first because the command states and the alternate words go by the focused
    // pane. Disabled entries are removed last, when all states are settled.
    pane.setFocus();
    LoadPopupMenu(menu, kMenuContext, UiLanguageIndex());
    UpdateCommands(menu);
    EnableEditCommands(menu, pane);
    BuildAlternatesMenu(menu);
    client::RemoveDisabledMenuItems(menu);
}

// Collects the texts for the menu and fills hit_, alternates_ and alternateNumbers_, which
// ChooseAlternateWord needs later. An empty list means that no recorded word lies at the selection
// or that there are no alternates.
std::vector<std::u16string> MainWindow::GetAlternateWords() {
    std::vector<std::u16string> texts;
    MainWindowEditView* pane = FocusedPane();
    if (!pane || !FindWordAt(hit_, pane, -1)) return texts;
    const std::u16string sentence = records_.at(static_cast<std::size_t>(hit_.sentenceIndex)).source;
    try {
        ComPtr<IDispatch> engine = CurrentEngine();
        client::EngineAlternateWords words(engine.Get());
        alternates_.emplace(words.GenerateForWord(sentence, hit_.word));
    } catch (...) {
        // The word keeps the alternates it had.
    }
    alternateNumbers_.clear();
    if (!alternates_) return texts;
    std::uint32_t count = 0;
    try {
        count = alternates_->Count();
    } catch (...) {
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        try {
            const std::u16string text = alternates_->ChooseAlternate(hit_.word, static_cast<int>(k), false).targetText;
            // Repeated texts are shown once, so a place in the menu may differ from the engine's
            // number. Texts A, B, A, C give the numbers 0, 1, 3: place 2 stands for alternate 3.
            if (std::find(texts.begin(), texts.end(), text) != texts.end()) continue;
            texts.push_back(text);
            alternateNumbers_.push_back(static_cast<int>(k));
        } catch (...) {
            // That alternate is left out.
        }
    }
    return texts;
}

void MainWindow::BuildAlternatesMenu(QMenu* popup) {
    const std::vector<std::u16string> texts = GetAlternateWords();
    // A single empty text offers no choice, so the submenu is left out altogether.
    if (texts.empty() || (texts.size() == 1 && texts.front().empty())) return;
    std::string language;
    bool haveEngine = false;
    try {
        haveEngine = static_cast<bool>(CurrentEngine());
    } catch (...) {
    }
    if (haveEngine) language = CurrentSpecification().TargetLanguageA();
    if (language.empty()) return;
    alternatesMenu_ = std::make_unique<client::UnicodeMenu>(language);
    alternatesMenu_->setTitle(QString::fromUtf8(kAlternateWordsTitle[UiLanguageIndex()]));
    bool currentMarked = false;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        // The text now in the translation is checked and grayed, so it can be seen but not chosen
        // again.
        const bool current = !currentMarked && texts[k] == hit_.word.targetText;
        currentMarked = currentMarked || current;
        alternatesMenu_->AppendItem(current ? client::kMenuItemChecked | client::kMenuItemGrayed : 0,
                                    kFirstAlternateCommand + static_cast<int>(k), texts[k]);
    }
    popup->addSeparator();
    // addMenu() takes no ownership of a submenu, so it is held in a member that lasts while the
    // popup is shown.
    popup->addMenu(alternatesMenu_.get());
}

void MainWindow::ChooseAlternateWord(int command) {
    const std::size_t k = static_cast<std::size_t>(command - kFirstAlternateCommand);
    // The records may have changed between building the menu and the choice, so the remembered hit
    // is checked against them again before it is used.
    if (!alternates_ || k >= alternateNumbers_.size() || hit_.sentenceIndex < 0 ||
        static_cast<std::size_t>(hit_.sentenceIndex) >= records_.size()) {
        return;
    }
    TranslatedSentence& record = records_[static_cast<std::size_t>(hit_.sentenceIndex)];
    if (hit_.entryIndex < 0 || static_cast<std::size_t>(hit_.entryIndex) >= record.entries.size()) return;
    const DictSourceInfo chosenEntry = record.entries[static_cast<std::size_t>(hit_.entryIndex)];
    if (chosenEntry.SourceRanges().empty()) return;
    // The replacement works on copies, so an exception from the engine leaves the record as it
    // was.
    std::vector<DictSourceInfo> entries = record.entries;
    std::u16string translation = record.translation;
    const TextRange word = chosenEntry.SourceRanges().front();
    alternates_->ReplaceInTranslation(record.source, word.start, word.start + word.length, entries, translation,
                                      alternateNumbers_[k], true);
    const std::u16string old = record.translation;
    record.entries = entries;
    record.translation = translation;

    // The pane holds LF line ends: the new word's place follows the conversion.
    TextOffsetAdjuster none;
    // The range to replace is measured in the pane's form: "a", CR LF, "b" is 4 units long in the
    // record but 3 in the pane.
    const std::size_t oldLength = ConvertLineBreaksToLF(old, none).size();
    TextOffsetAdjuster_DictSourceInfo targets(entries, false);
    const std::u16string shown = ConvertLineBreaksToLF(translation, targets);
    MainWindowEditView* pane = TranslationPane();
    if (!pane) return;
    const int start = static_cast<int>(hit_.sentenceTranslationStart);
    pane->ReplaceRange(start, start + static_cast<int>(oldLength), shown);
    for (const DictSourceInfo& entry : entries) {
        const auto& sources = entry.SourceRanges();
        // A range with start 5 and length 3 holds 5 to 7: for 8 the difference is 3, which is no
        // longer below the length.
        const bool holds = std::any_of(sources.begin(), sources.end(), [&](const TextRange& r) {
            return r.start <= word.start && word.start - r.start < r.length;
        });
        if (!holds) continue;
        if (!entry.TargetRanges().empty()) {
            const TextRange target = entry.TargetRanges().front();
            pane->SelectRange(start + static_cast<int>(target.start),
                              start + static_cast<int>(target.start + target.length));
        }
        break;
    }
    // Forced, because the word may start at the same place as before and would then count as
    // unchanged.
    pane->UpdateCorrespondenceHighlight(true);
}

void MainWindow::ShowStatusBarMenu(const QPoint& globalPosition) {
    if (!showSysMenu) return;
    QMenu menu(this);
    QMenu* system = menu.addMenu(windowTitle());
    const int language = UiLanguageIndex();
    for (const SystemEntry& entry : kSystemEntries) {
        if (entry.id == 0) {
            system->addSeparator();
        } else {
            client::SetCommandId(system->addAction(QString::fromUtf8(entry.text[language])), entry.id);
        }
    }
    if (QAction* chosen = menu.exec(globalPosition)) OnCommand(client::CommandId(chosen));
}

void MainWindow::AddTaskBarIcon() {
    if (trayIcon_) return;
    trayIcon_ = client::AddTrayIcon(this, QuickIcon(), QString::fromStdString(QuickDisplayTitle(client::CurrentUILanguage())));
    connect(trayIcon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { OnTrayActivated(reason); });
}

void MainWindow::OnTrayActivated(int reason) {
    // Other ways of activating the icon, such as a double click, are ignored here.
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context) return;
    if (!prefs_.Read(kWindowPinned)) CentreOnScreen();
    Reveal();
    raise();
    activateWindow();
    // Queued so that this handler returns first; the menu runs a loop of its own until something
    // is chosen.
    if (reason == QSystemTrayIcon::Context) QMetaObject::invokeMethod(this, [this] { OnCommand(5501); }, Qt::QueuedConnection);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == statusBar_ && event->type() == QEvent::ContextMenu) {
        ShowStatusBarMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        // True ends the event here, so the status bar does not handle the same click as well.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Qt is kept from closing the window itself: both paths below hide it, and hideEvent gives
    // back the reference. A resident program only hides, while otherwise the run is ended and the
    // window's place stored.
    event->ignore();
    if (ResidentEntryExists()) {
        hide();
        return;
    }
    try {
        StopTranslation();
    } catch (...) {
    }
    // The geometry of a minimized window is not the place to come back to, so the values stored
    // earlier are kept.
    if (!isMinimized()) {
        // Left and top come from the frame because move() in CreateFrame places the frame, while
        // width and height are those without it, as resize() expects. A left of -8 survives the
        // unsigned storage, since CreateFrame casts it back to int.
        const QRect frame = frameGeometry();
        prefs_.Write(kMainWindowTop, static_cast<DWORD>(frame.top()));
        prefs_.Write(kMainWindowLeft, static_cast<DWORD>(frame.left()));
        prefs_.Write(kMainWindowWidth, static_cast<DWORD>(width()));
        prefs_.Write(kMainWindowHeight, static_cast<DWORD>(height()));
    }
    SetResident(references_, false, true, false);
    hide();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous events come from the window system, as when the window is minimized or restored.
    // Only the program's own showing and hiding is counted, here and in hideEvent, so that the
    // references balance.
    if (!event->spontaneous() && !changingFlags_) references_.TakeReference();
}

void MainWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    if (!event->spontaneous() && !changingFlags_) references_.DropReference();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (OffersText(*event->mimeData())) {
        // Copying is chosen whatever the other program proposed, so one that offered to move its
        // text keeps it.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (OffersText(*event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (!OffersText(*event->mimeData())) {
        event->ignore();
        return;
    }
    SetSourceText(GetDroppedText(*event->mimeData()));
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A resize can arrive before created_ is set, as from CreateFrame itself, when the splitters
    // may not exist yet. With a single pane there is nothing to split.
    if (created_ && !translationOnly_ && !isMinimized() && prefs_.Read(kAutoResizeCommand)) SplitInHalf(ActiveSplitter());
}

}  // namespace mv::quick
