/*
 * Runs a tabbed dialog whose pages load, check and store their own settings. AddPage collects the
 * pages, then DoModal or CreateModeless builds the widgets once, activates a first page and
 * returns to the remembered one. Page changes go through SetActivePage, which lets the old page
 * refuse before the new one becomes active. A page loads its values when first activated, and
 * PressOK and ApplyNow store only pages that were loaded. active_ is -1 until a page is active.
 */
#include "clientbase/qt/property_sheet_base.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "clientbase/appbase/pref_file.h"
#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/app_base.h"
#include "clientbase/qt/application_info.h"
#include "clientbase/qt/window_utilities.h"

namespace mv::client {

namespace {

constexpr int kBelowParentTop = 25;

// HKEY_CURRENT_USER\Software\Merovance\TenzoMulti\<short name>\PropertyPage
class PropertyPagePrefs : public PrefFile {
public:
    explicit PropertyPagePrefs(const std::string& shortName) { SetLocation("Merovance", shortName, "PropertyPage"); }
};

std::string ShortName() {
    const ApplicationInfo* info = ApplicationInfo::Current();
    return info ? info->ShortApplicationName() : std::string();
}

}  // namespace

PropertyPageBase::PropertyPageBase(int dialogNumber)
    : templateName_(DialogTemplateName(dialogNumber, CurrentUILanguage())),
      template_(FindDialogTemplate(templateName_)) {
    // When no template is found for the current language the page stays empty, and Title returns
    // an empty string.
    if (template_) controls_.Build(this, *template_, [](int) {});
}

QString PropertyPageBase::Title() const {
    return template_ && template_->caption ? QString::fromUtf8(template_->caption) : QString();
}

void PropertyPageBase::InitCheckFromPref(RegistryInterface& preferences, const char* name, int checkBoxId,
                                         int defaultValue) {
    DWORD value = 0;
    // A missing value is written back with its default, so the setting exists in the store from
    // the first time the page loads.
    if (!preferences.ReadDWord(name, value)) {
        preferences.WriteInt(name, defaultValue);
        value = static_cast<DWORD>(defaultValue);
    }
    controls_.SetChecked(checkBoxId, value != 0);
}

void PropertyPageBase::SaveCheckToPref(RegistryInterface& preferences, const char* name, int checkBoxId) {
    DWORD stored = 0;
    // -1 stands for a missing value and differs from both states, so the first save writes. A
    // stored 5 ticks the box, but is rewritten as 1 on saving because the comparison is with
    // exactly 0 or 1.
    const LONG before = preferences.ReadDWord(name, stored) ? static_cast<LONG>(stored) : -1;
    const LONG state = controls_.IsChecked(checkBoxId) ? 1 : 0;
    if (before != state) preferences.WriteInt(name, state);
}

void PropertyPageBase::InitialiseIfNeeded() {
    if (initialised_) return;
    // Set before loading, so a call that comes back here during the load returns at once.
    initialised_ = true;
    LoadFromPreferences();
    UpdateControls();
}

void PropertyPageBase::OnSetActive() {
    // The first activation loads in any case. Later ones reload only with reloadAndSaveOnSwitch_;
    // without it, edits not yet stored survive a change of tabs.
    if (!initialised_) {
        InitialiseIfNeeded();
        return;
    }
    if (reloadAndSaveOnSwitch_) LoadFromPreferences();
    UpdateControls();
}

bool PropertyPageBase::OnKillActive() {
    if (!ValidatePage()) return false;
    // With this flag values are stored as soon as the page is left, and PressCancel does not take
    // them back.
    if (reloadAndSaveOnSwitch_) SaveToPreferences();
    return true;
}

void PropertyPageBase::OnApply() { SaveToPreferences(); }

PropertySheetBase::PropertySheetBase(const QString& caption, QWidget* parent, int firstPage, QIcon icon)
    : QDialog(parent), firstPage_(firstPage), icon_(std::move(icon)) {
    setWindowTitle(caption);
}

PropertySheetBase::~PropertySheetBase() {
    // The pages are children of the stack as well; they go before it does.
    for (auto& page : pages_) page.reset();
}

// The sheet takes ownership. Pages must be added before Build, which creates the tabs from this
// list only once.
void PropertySheetBase::AddPage(std::unique_ptr<PropertyPageBase> page) { pages_.push_back(std::move(page)); }

bool PropertySheetBase::SetActivePage(int index) {
    // Choosing the page that is already active succeeds without validating or reloading it.
    if (index < 0 || index >= PageCount() || index == active_) return index == active_;
    if (active_ >= 0 && !Page(active_)->OnKillActive()) {
        if (tabs_) {
            // A click has already moved the tab bar to the refused tab, so it is set back. Signals
            // are blocked to keep this from re-entering through currentChanged.
            const QSignalBlocker block(tabs_);
            tabs_->setCurrentIndex(active_);
        }
        return false;
    }
    active_ = index;
    if (tabs_) {
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(index);
        stack_->setCurrentIndex(index);
    }
    // Called last, when active_, the tab bar and the stack already agree on the new page.
    Page(index)->OnSetActive();
    return true;
}

void PropertySheetBase::Build() {
    if (built_) return;
    built_ = true;
    if (!icon_.isNull()) setWindowIcon(icon_);
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabBar(this);
    stack_ = new QStackedWidget(this);
    for (auto& page : pages_) {
        tabs_->addTab(page->Title());
        // The stack becomes the page's Qt parent while the unique_ptr still owns it, hence the
        // order in the destructor.
        stack_->addWidget(page.get());
    }
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply |
                                        QDialogButtonBox::Help,
                                    this);
    static const char* const kButtonTexts[3][4] = {
        {"OK", "Cancel", "&Apply", "Help"},
        {"OK", "キャンセル", "適用(&A)", "ヘルプ"},
        {"Aceptar", "Cancelar", "&Aplicar", "Ayuda"},
    };
    // Languages 0 and 1 have their own rows in the table; every other value uses the third.
    const int language = CurrentUILanguage() == 0 || CurrentUILanguage() == 1 ? CurrentUILanguage() : 2;
    buttons_->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8(kButtonTexts[language][0]));
    buttons_->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8(kButtonTexts[language][1]));
    buttons_->button(QDialogButtonBox::Apply)->setText(QString::fromUtf8(kButtonTexts[language][2]));
    buttons_->button(QDialogButtonBox::Help)->setText(QString::fromUtf8(kButtonTexts[language][3]));
    buttons_->button(QDialogButtonBox::Apply)->setVisible(!hideApply_);
    connect(buttons_->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, [this] { PressOK(); });
    connect(buttons_->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, [this] { PressCancel(); });
    connect(buttons_->button(QDialogButtonBox::Help), &QPushButton::clicked, this, [] {
        if (AppBase* app = AppBase::Instance()) app->WinHelp();
    });
    layout->addWidget(tabs_);
    layout->addWidget(stack_);
    layout->addWidget(buttons_);
    // modeless_ and hideApply_ are read only during this single build, so they must be set
    // beforehand.
    if (modeless_) buttons_->hide();
    // Connected last because adding the first tab to an empty bar makes it current and emits
    // currentChanged, which would activate a page during construction.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { SetActivePage(index); });
}

int PropertySheetBase::DoModal() {
    Build();
    // Without the reset, a second run would find the page already active and skip its OnSetActive.
    active_ = -1;
    const int first = firstPage_ >= 0 && firstPage_ < PageCount() ? firstPage_ : 0;
    if (PageCount() > 0) SetActivePage(first);
    // A remembered page replaces firstPage_, but the first page has been activated by then: it is
    // loaded, can refuse to be left, and is stored on OK. exec() returns 1 after PressOK and 2
    // after PressCancel.
    RestoreState();
    return exec();
}

void PropertySheetBase::CreateModeless() {
    // Must precede Build, which hides the button row for a modeless sheet. Showing the window is
    // left to the caller.
    modeless_ = true;
    setModal(false);
    Build();
    active_ = -1;
    const int first = firstPage_ >= 0 && firstPage_ < PageCount() ? firstPage_ : 0;
    if (PageCount() > 0) SetActivePage(first);
    RestoreState();
}

void PropertySheetBase::PressOK() {
    // Only the active page needs checking, as the others passed OnKillActive when they were left.
    // A refusal keeps the dialog open with nothing applied.
    if (active_ >= 0 && !Page(active_)->OnKillActive()) return;
    BeforeApply();
    SaveState();
    // Pages the user never opened have nothing to store.
    for (auto& page : pages_) {
        if (page->IsInitialised()) page->OnApply();
    }
    AfterApply();
    done(1);
}

// Stores like PressOK, but without BeforeApply, AfterApply or SaveState, and the dialog stays
// open. False means the active page refused and no page was applied.
bool PropertySheetBase::ApplyNow() {
    if (active_ >= 0 && !Page(active_)->OnKillActive()) return false;
    for (auto& page : pages_) {
        if (page->IsInitialised()) page->OnApply();
    }
    return true;
}

void PropertySheetBase::PressCancel() {
    // The active page is remembered on cancelling too, without validating it.
    SaveState();
    done(2);
}

void PropertySheetBase::SaveState() {
    const std::string key = StateKey();
    const std::string shortName = ShortName();
    if (key.empty() || shortName.empty()) return;
    PropertyPagePrefs prefs(shortName);
    // The page count is kept beside the index so that RestoreState can tell whether the sheet
    // still has the same number of pages.
    prefs.WriteInt((key + "_TotalPages").c_str(), PageCount());
    prefs.WriteInt((key + "_ActivePageIndex").c_str(), active_);
}

void PropertySheetBase::RestoreState() {
    const std::string key = StateKey();
    const std::string shortName = ShortName();
    if (key.empty() || shortName.empty()) return;
    PropertyPagePrefs prefs(shortName);
    DWORD count = 0;
    // An index saved for 5 pages is ignored when the sheet now has 4, since it might point to a
    // different page.
    if (!prefs.ReadDWord((key + "_TotalPages").c_str(), count) || count != static_cast<DWORD>(PageCount())) return;
    DWORD index = 0;
    // The index is unsigned, so a stored -1 reads as a huge number and is rejected here.
    if (!prefs.ReadDWord((key + "_ActivePageIndex").c_str(), index) || index >= count) return;
    SetActivePage(static_cast<int>(index));
}

std::string PropertySheetBase::StateKey() const {
    const ApplicationInfo* info = ApplicationInfo::Current();
    return info ? info->ApplicationName() : std::string();
}

void PropertySheetBase::PositionNearParent() {
    QWidget* reference = parentWidget() ? parentWidget()->window() : nullptr;
    if (!reference) return;
    QRect frame = frameGeometry();
    const int referenceTop = reference->frameGeometry().top();
    // Moves the dialog down only if it would cover the parent's title area: with the parent's top
    // at 100, a top of 110 becomes 125, while 200 stays.
    if (frame.top() <= referenceTop + kBelowParentTop && !frame.isEmpty()) {
        frame.moveTop(referenceTop + kBelowParentTop);
    }
    // Right and bottom are exclusive here. QRect::right() is left + width - 1, so the edges are
    // computed from the size instead.
    ScreenRect rect{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
    ClampRectToWorkArea(rect);
    move(rect.left, rect.top);
}

void PropertySheetBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Placed on the first show only, so a position the user chose survives hiding and showing
    // again.
    if (positioned_) return;
    positioned_ = true;
    PositionNearParent();
}

void PropertySheetBase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        if (AppBase* app = AppBase::Instance()) app->WinHelp();
        // F1 is consumed even without an application object, so it does not travel on to the
        // parent.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace mv::client
