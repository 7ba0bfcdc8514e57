#pragma once
// TenzoQuick's one frame window: a source pane and a translation pane side
// by side or one above the other (two splitters, one in use), a stand-alone
// translation pane while the source pane is hidden, the status bar with the
// engine chooser, the menu bar chosen by AutomaticTranslation, the task-bar
// icon, the drop target and the global hot key. It also keeps the source
// text in its two forms and, in the idle time, starts the automatic
// translation TickCount ms after the last edit.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "clientbase/appbase/idle_owner.h"
#include "clientbase/appbase/registry_key_watcher.h"
#include "clientbase/engine/translation_engine_suite_owner.h"
#include "clientbase/qt/window_utilities.h"
#include "quick/app/hot_key.h"
#include "quick/app/resident_mode.h"
#include "quick/prefs/vider_avovo_pref_file.h"
#include "quick/window/auto_translation.h"
#include "quick/window/dict_viewer_helper.h"
#include "quick/window/main_window_edit_view.h"
#include "quick/window/source_text.h"
#include "quick/window/translated_sentence.h"
#include "quick/window/translation_callbacks.h"

class QMenu;

namespace mv::client {
class UnicodeMenu;
}
class QSplitter;
class QStackedLayout;
class QSystemTrayIcon;

namespace mv::client {
class EngineChooserStatusBar;
}

namespace mv::quick {

// Commands of the window's own entries (the system menu's five are offered
// by the status bar's context menu).
inline constexpr int ID_SYS_ABOUT = 16;
inline constexpr int ID_SYS_HELP = 32;
inline constexpr int ID_SYS_OPTIONS = 48;
inline constexpr int ID_SYS_SHARED_OPTIONS = 64;
inline constexpr int ID_SYS_RESIDENT = 80;
inline constexpr int ID_APP_EXIT = 57665;

// The title and tip: Japanese, or "TenzoQuick".
std::string QuickDisplayTitle(int uiLanguage);

// The program's picture (icons 128 and 133).
QIcon QuickIcon();

// Watches one shared key: the watcher's thread only sets the flag and wakes
// the window's idle step.
class RegistryKeyWatcherHelper : public client::RegistryKeyWatcher::Notifier {
public:
    RegistryKeyWatcherHelper(std::string keyPath, std::function<void()> wake);
    ~RegistryKeyWatcherHelper();

    // Starts or stops the watch; a failure leaves the state as it was.
    void SetActive(bool on);
    bool Active() const { return active_; }
    void KeyChanged() override;
    // True once after a change.
    bool TakeChanged() { return changed_.exchange(false); }
    void SetKeyPath(std::string keyPath) { keyPath_ = std::move(keyPath); }

private:
    std::string keyPath_;
    std::function<void()> wake_;
    std::atomic<bool> changed_{false};
    bool active_ = false;
    client::RegistryKeyWatcher watcher_;
};

class MainWindow : public QMainWindow,
                   public client::TranslationEngineSuiteOwner,
                   public client::IdleOwner::Idler,
                   public EditViewOwner,
                   public TranslationCallbackOwner {
    Q_OBJECT

public:
    // references: what keeps the process alive (the application object);
    // hotKeys: where the hot key is bound (null: nowhere).
    MainWindow(AppReferences& references, GlobalHotKeys* hotKeys, TickClock clock = SystemTickClock());
    ~MainWindow() override;

    // Builds the window at the stored (clamped) place with its panes, status
    // bar, menu and task-bar icon, and lays it out from the preferences.
    bool CreateFrame(QWidget* parent);
    bool FrameCreated() const { return created_; }
    // Lays the window out again from the preferences.
    void ApplyWindowOptions();
    void UpdateSourceInputState();
    void UpdateMenuBar();
    void UpdateHotKey();

    MainWindowEditView* SourcePane() const { return sourcePane_; }
    // The translation-only pane while it exists.
    MainWindowEditView* TranslationPane() const;
    bool SideBySide() const { return sideBySideInUse_; }
    QSplitter* ActiveSplitter() const;
    QSystemTrayIcon* TrayIcon() const { return trayIcon_; }
    client::EngineChooserStatusBar* ChooserStatusBar() const { return statusBar_; }

    // The source text: pane form in, the engine's CR LF form kept beside it.
    void SetSourceText(const std::u16string& text);
    std::u16string GetSourceText();
    std::u16string GetTranslatableText();
    std::u16string ReadSourceChunk(std::size_t count);
    std::u16string GetTranslatedText() const;
    void SetSourceReadOnly(bool readOnly);

    // One idle step; true when more idle time is wanted.
    bool OnIdle() override;
    bool TranslationPending() const { return schedule_.Pending(); }
    // Set when the engine reported its run as done.
    void RequestStop() override { stopRequest_ = true; }
    bool StopRequested() const { return stopRequest_; }

    // Shows the window from the background.
    void Reveal();
    // The hot key was pressed.
    void OnHotKey();
    // The Resident command: toggles the Run entry and ResidentCommand.
    void OnResidentCommand();
    // Command help (F1, Help menu): the help file an automation client set,
    // else the program's own.
    void OnCommandHelp();
    // A command of a menu, the status bar, the icon or a key of the window's
    // accelerator table.
    void OnCommand(int id);
    // Clear All: stops the run and empties the pane it clears (the
    // translation pane when it stands alone or has the focus, else the source
    // pane) with its undo history; the sentence records go.
    void ClearAll();
    bool CanClearAll() const;
    // The task-bar icon's menu (4128) with the language pairs in its engine
    // popup; nothing while the options sheet is open or the window disabled.
    void ShowTaskBarMenu(const QPoint& globalPosition);
    // The engine's preferences editor on the current preferences (5002; 5005
    // opens it at its "DictionariesPanel"); accepted changes are stored and
    // the engine-error mark is cleared.
    void OpenPreferencesEditor(const char16_t* panel, QWidget* parent);
    // The options sheet (5001 at the page shown last, 5011 at the hot-key
    // page, -1 and 2); after OK the window is laid out again.
    void OpenOptionsSheet(int startPage);
    // Each command's enabled, checked and text state in the menu.
    void UpdateCommands(QMenu* menu);
    // Set while the options sheet runs.
    bool optionsSheetOpen = false;

    // EditViewOwner
    void NoteSourceChanged() override;
    void PaneSelectionChanged(MainWindowEditView& pane) override;
    void PaneWritesClipboard() override;
    void PaneContextMenu(MainWindowEditView& pane, const QPoint& globalPosition) override;
    // Finds the words at both ends of the pane's selection and, when they
    // changed (or force), marks them in both panes; the other pane scrolls
    // to its sentence.
    void HighlightCorrespondence(MainWindowEditView& pane, bool force) override;
    // Off: no highlighting at all.
    bool correspondenceHighlighting = true;

    // The pane's context menu (command 5014): the menu resource with the
    // alternates of the word under the focused pane's caret as a submenu,
    // tidied of disabled items and loose separators.
    void FillContextMenu(QMenu* menu, MainWindowEditView& pane);
    // Appends the submenu "Alternate Words" when the word has alternates and
    // the engine names its target language; the current translation's item
    // is checked and disabled.
    void BuildAlternatesMenu(QMenu* popup);
    // The alternates of the word under the focused pane's caret, each text
    // once, inflected to fit the word; their engine numbers are kept.
    std::vector<std::u16string> GetAlternateWords();
    // Commands 5300 to 5399: the sentence is generated again with that
    // alternate, which the engine learns; the new word is selected.
    void ChooseAlternateWord(int command);
    const WordHit& CurrentHit() const { return hit_; }

    // The word the dictionary commands work on: the source pane's selected
    // text, or the translated word under the focused pane's caret or at both
    // ends of its selection (the whole word when both ends lie in one).
    // record receives the first hit.
    std::u16string LookupWord(WordHit* record);
    // 5004: the dictionary viewer of the engine looks the word up.
    void LookUpInDictionary();
    // 5100 + n: a new entry for the word in user dictionary n (the first
    // when there is no n-th), opened in the dictionary browser. Without a
    // user dictionary the user is told and sees the dictionaries panel.
    void AddWordToUserDictionary(int command);
    // The entry, prefilled, handed to the engine's dictionary browser.
    void StartNewUserDictionaryEntry(const std::u16string& sourceWord, const std::u16string& translatedWord,
                                     const std::u16string& sourceDictionary, const std::u16string& userDictionary,
                                     const std::u16string& partOfSpeech);
    bool CanAddWordToUserDictionary();
    CTenzoDictViewerHelper& DictViewer() { return dictViewer_; }
    const std::vector<std::u16string>& UserDictionaries() const { return userDictionaries_; }

    // The translation road: a new run of the whole source supersedes the
    // running one. Failures are thrown as HRESULTs.
    virtual void StartTranslation();
    // Terminates and lets go of the running translation; never fails.
    virtual void StopTranslation();
    // 0 no engine, 1 idle, 2 a background translation is held.
    int EngineState() const;
    bool TranslationHeld() const { return static_cast<bool>(backgroundTranslation_); }
    const std::vector<TranslatedSentence>& SentenceRecords() const { return records_; }
    // The word entry at a position of a pane (-1: the selection's start).
    bool FindWordAt(WordHit& hit, MainWindowEditView* pane, int position);
    // What the window shows as alerts (alert number, two texts).
    void SetAlert(client::AlertFunction alert);

    // Save As (57604): the source text and the translation as a web page
    // (".htm", ".html") or a UTF-16 text file (any other name). A file that
    // cannot be written shows "Write Error."; the command still ends normally.
    void SaveTranslationAs();
    // Only while no translation is held.
    bool CanSaveTranslationAs() const { return !TranslationHeld(); }
    // The file dialog (an empty path: cancelled) and the warning box, for tests.
    using SavePathChooser = std::function<std::filesystem::path(QWidget* parent)>;
    using WarningBox = std::function<void(const std::string& text, const std::string& caption)>;
    void SetSaveAsDialogs(SavePathChooser chooser, WarningBox warning);

    // TranslationCallbackOwner
    void AppendTranslatedSentence(std::vector<DictSourceInfo> entries, std::uint32_t inputTextConsumed,
                                  const std::u16string& outputText) override;
    void TranslationWriteFailed() override;
    // Fetches the foreground program's selection into the source text; false
    // when the selection component cannot be had.
    virtual bool FetchSelection();
    // The clipboard's text up to its first NUL; empty without text.
    static std::u16string ReadClipboardText();
    // The clipboard changed while the observer is on: its text becomes the
    // source (unless the change was a pane's own copy, ignored once).
    void OnClipboardChange();
    bool ObservingClipboard() const { return static_cast<bool>(clipboardConnection_); }
    // Shown normally, raised and activated.
    void ForceForeground();
    // Below the mouse pointer (other programs' carets cannot be read here),
    // unless the window is pinned or enabled is false.
    void MoveNearCaret(bool enabled);

    // TranslationEngineSuiteOwner
    std::unique_ptr<client::RegistryInterface> CreatePreferenceFile() override;
    // Plain text only; dictionaries that fail to load are dropped from the
    // engine's own preferences with an alert each; then validated with the
    // window's alerter. A preferences object that passes clears the
    // engine-error mark.
    void PreparePreferences(IDispatch* preferences) override;
    // A failure to have the engine marks the engine as failed.
    ComPtr<IDispatch> CurrentEngine() override;
    // A newly chosen engine: the suite is rebuilt on it, the text is due for a
    // new translation and the engine-error mark is cleared.
    void EngineConfigurationChanged(const client::EngineSpecWrapper& spec) override;
    // The chosen engine's preferences editor on the preferences; false without one.
    bool EditEngineConfiguration(const client::EngineSpecWrapper& spec, IDispatch* preferences,
                                 QWidget* ownerWindow) override;
    // Stored preferences translate plain text.
    void ReadStoredConfiguration(bool local, const client::EngineSpecWrapper& spec, IDispatch* preferences) override;
    // Stored preferences translate plain text; the text is due again.
    void SaveEngineConfigurationTo(bool local, const client::EngineSpecWrapper& spec, IDispatch* preferences) override;
    // The shared engine options are watched exactly while they are the ones in use.
    void SetStoreEngineConfigurationLocally(bool local) override;
    bool EngineOptionsWatched() const { return engineOptionsWatcher_.Active(); }

    bool ignoreNextClipboardChange = false;
    // Set by automation clients: the panes' context menu, the status bar's
    // menu of the window's own entries, the help file to open.
    bool showContextMenu = true;
    bool showSysMenu = true;
    std::string helpFilePath;

    bool SourceReadOnly() const { return sourceReadOnly_; }
    // Restores the window and brings it to the front.
    void SelectWindow();
    // Starts the translation at once; nothing stays pending.
    void TranslateNow();
    // The engine of that pair; the translation pane empties when none can be had.
    void SelectLanguagePair(const std::string& pair);
    // Objects an automation client made (preferences and spec may be null);
    // the translation pane empties when the engine cannot be had.
    void SetEngineEtc(IDispatch* engine, IDispatch* preferences, IDispatch* specification);
    // The panes take the shared fonts of the engine's languages (unless the
    // languages are the ones set last and force is off) and the focused pane
    // opens its input method for Japanese only.
    void ApplyLanguageFonts(bool force);
    const std::string& SourceLanguage() const { return sourceLanguage_; }
    const std::string& TargetLanguage() const { return targetLanguage_; }
    // The window's rectangle on the screen (the last one set while there is no window).
    client::ScreenRect WindowRect();
    void SetWindowRect(const client::ScreenRect& rect);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Wake();
    void UpdateEngineState();
    // The engine-state pane's text, the chooser's tooltip and the idle text
    // in the current interface language.
    void UpdateStatusPanes();
    static void SetPlainTextPreferences(IDispatch* preferences);
    void CreatePanes();
    void SetPaneLanguage(MainWindowEditView* pane, const std::string& language);
    void SplitInHalf(QSplitter* splitter);
    void ShowStatusBarMenu(const QPoint& globalPosition);
    void AddTaskBarIcon();
    void OnTrayActivated(int reason);
    void InstallAccelerators();
    void CentreOnScreen();
    // F6 and Shift+F6: the next or previous pane of the splitter.
    void MovePaneFocus(bool forward);
    MainWindowEditView* FocusedPane() const;
    void UpdateEditCommands(QMenu* menu);
    void SetFloats(bool floats);

    AppReferences& references_;
    GlobalHotKeys* hotKeys_;
    ViderAvovoPrefFile prefs_;
    AutoTranslationSchedule schedule_;
    // Wakes the idle step when a pending translation falls due.
    QTimer dueTimer_;
    // While a run goes on: an engine in its own process that died never
    // says Done, so its connection is looked at now and then.
    QTimer engineWatch_;
    void CheckEngineAlive();
    SourceTextCache source_;
    DWORD tickCount_ = 750;
    client::AlertFunction alert_;
    SavePathChooser savePathChooser_;
    WarningBox warningBox_;
    ComPtr<IDispatch> backgroundTranslation_;
    MyComboSourceSinkProgressGuy* callbacks_ = nullptr;
    ComPtr<IDispatch> callbacksDispatch_;
    bool sentenceRecords_ = false;
    std::vector<TranslatedSentence> records_;
    // The word the context menu was built for, its alternates and the
    // engine numbers of the menu's items.
    WordHit hit_;
    std::optional<client::AlternateWordsHandle> alternates_;
    std::vector<int> alternateNumbers_;
    std::unique_ptr<client::UnicodeMenu> alternatesMenu_;
    CTenzoDictViewerHelper dictViewer_;
    QMetaObject::Connection clipboardConnection_;
    std::vector<std::u16string> userDictionaries_;
    int engineState_ = 0;
    bool stopRequest_ = false;
    bool created_ = false;
    bool sourceReadOnly_ = false;
    bool sideBySideInUse_ = true;
    bool changingFlags_ = false;
    bool hotKeyBound_ = false;
    // A reference held while the hot key is bound: the program keeps running
    // with its window closed, as the hot-key page tells, on a desktop with
    // no tray icon too.
    bool hotKeyReference_ = false;
    client::ScreenRect rect_;
    std::string sourceLanguage_;
    std::string targetLanguage_;

    QWidget* central_ = nullptr;
    QStackedLayout* layout_ = nullptr;
    QSplitter* sideBySide_ = nullptr;
    QSplitter* stacked_ = nullptr;
    MainWindowEditView* panes_[4] = {};  // side source, side translation, stacked source, stacked translation
    MainWindowEditView* sourcePane_ = nullptr;
    MainWindowEditView* translationPane_ = nullptr;
    MainWindowEditView* translationOnly_ = nullptr;
    client::EngineChooserStatusBar* statusBar_ = nullptr;
    QLabel* enginePane_ = nullptr;
    QSystemTrayIcon* trayIcon_ = nullptr;
    QMenu* trayMenu_ = nullptr;

    // The pair choices of the status bar and the task-bar menu switch
    // through SelectLanguagePair (the run stops, the pane empties on failure).
    class PairChoice final : public client::EngineChooser_::Owner {
    public:
        explicit PairChoice(MainWindow& window) : window_(window) {}
        std::string CurrentLanguagePair() override { return window_.CurrentLanguagePair(); }
        void SetCurrentLanguagePair(const std::string& pair) override { window_.SelectLanguagePair(pair); }
        int ClassifyLanguagePair(std::string source, std::string target) override {
            return window_.ClassifyLanguagePair(std::move(source), std::move(target));
        }

    private:
        MainWindow& window_;
    };
    PairChoice pairChoice_{*this};

    RegistryKeyWatcherHelper engineOptionsWatcher_;
    RegistryKeyWatcherHelper fontWatcher_;
};

}  // namespace mv::quick
