/*
 * Runs the sheet window around the pages and turns the different ways of closing it into two
 * outcomes for the owner. The constructor adds the pages; OnInitDialog then loads them, makes the
 * buttons and restores the position, and has to run before the buttons exist. OK and Cancel both
 * store the position and the sheet's state and then call the owner, which does the hiding. The
 * close box, reject and the system menu's close command end in OnCancel. Show and hide events pass
 * through visible_, so the owner hears a change once.
 */
#include "options/config_dialog.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include "clientbase/appbase/pref_file.h"
#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/app_base.h"
#include "clientbase/qt/resource_icons.h"
#include "clientbase/qt/window_utilities.h"
#include "options/about_dialog.h"
#include "options/addin_options.h"
#include "options/tenzo_options_info.h"

namespace mv::options {

namespace {

constexpr char kWindowTop[] = "ProxyPrefs_WindowTop";
constexpr char kWindowLeft[] = "ProxyPrefs_WindowLeft";

// HKEY_CURRENT_USER\Software\Merovance\TenzoMulti\TenzoOptions\Preferences
class TECPrefFile : public client::PrefFile {
public:
    TECPrefFile() { SetLocation("Merovance", kApplicationName, "Preferences"); }
};

// First index is the language (0 English, 1 Japanese), second the button in the order OK, Cancel,
// Help.
const char* const kButtonTexts[2][3] = {{"OK", "Cancel", "Help"}, {"OK", "キャンセル", "ヘルプ"}};
const char* const kAboutEntry[2] = {"&About Tenzo Ruriz Shared Options...", "バージョン情報(&A)..."};
constexpr int kCloseCommand = 0xF060;

}  // namespace

// The comma expression registers the dialog templates before the base class is constructed. The
// font page must stay first, because OnInitDialog takes the button font from Page(0). The owner
// may be null; its calls are guarded.
ConfigDialog::ConfigDialog(ConfigDialogOwner* owner, FontOptions::LanguageSource languages,
                           std::shared_ptr<OfficeSuiteAccess> office)
    : PropertySheetBase(QString::fromStdString(SheetCaption(client::CurrentUILanguage())), nullptr, 0,
                        (RegisterOptionsDialogs(), client::ResourceIcon({kBigIcon, kSmallIcon}))),
      owner_(owner) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    AddPage(std::make_unique<FontOptions>(std::move(languages)));
    AddPage(std::make_unique<AddinOptions>(std::move(office)));
}

ConfigDialog::~ConfigDialog() = default;

void ConfigDialog::OnInitDialog() {
    try {
        CreateModeless();
    } catch (...) {
        // A page that cannot load (no engine locator) is reported; the sheet
        // still opens with what the page has.
        if (client::AppBase::Instance()) client::AppBase::ReportCurrentException();
    }
    // The buttons lie outside the layout, so the bottom margin grows by 34 pixels to keep the
    // pages off them; a button and its margin need 24 + 7 = 31.
    QMargins margins = layout()->contentsMargins();
    margins.setBottom(margins.bottom() + kButtonStrip);
    layout()->setContentsMargins(margins);

    const int language = client::CurrentUILanguage() == 1 ? 1 : 0;
    const QFont font = Page(0)->font();
    auto make = [&](int id, int text) {
        auto* button = new QPushButton(QString::fromUtf8(kButtonTexts[language][text]), this);
        button->setProperty("controlId", id);
        button->setFont(font);
        button->setFixedSize(kButtonWidth, kButtonHeight);
        // Tab reaches the buttons, but a click leaves the focus where it was.
        button->setFocusPolicy(Qt::TabFocus);
        button->show();
        return button;
    };
    ok_ = make(1, 0);
    cancel_ = make(2, 1);
    help_ = make(9, 2);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(help_, &QPushButton::clicked, this, [this] { OnHelp(); });
    // The size must be settled first, since the buttons are placed from the bottom right corner.
    adjustSize();
    PlaceButtons();

    TECPrefFile prefs;
    DWORD top = 0;
    DWORD left = 0;
    // The top value alone decides whether a position counts as stored; left starts at 0.
    if (prefs.ReadDWord(kWindowTop, top)) {
        prefs.ReadDWord(kWindowLeft, left);
        // The cast brings negative coordinates back: 0xFFFFFFEC becomes -20.
        int x = static_cast<int>(left);
        int y = static_cast<int>(top);
        int width = frameGeometry().width();
        int height = frameGeometry().height();
        client::ClampWindowRectToWorkArea(x, y, width, height);
        move(x, y);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
}

QPushButton* ConfigDialog::Button(int id) const {
    switch (id) {
        case 1: return ok_;
        case 2: return cancel_;
        case 9: return help_;
        default: return nullptr;
    }
}

void ConfigDialog::PlaceButtons() {
    // A resize can come before OnInitDialog has made the buttons. Help is made last, so once it
    // exists the other two do too.
    if (!help_) return;
    const QRect client = rect();
    // QRect::bottom() is one less than the height here, hence the + 1. A client area of 400 by 300
    // gives y = 269 and x = 313 for Help, 231 for Cancel and 149 for OK.
    const int y = client.bottom() + 1 - kButtonMargin - kButtonHeight;
    const int helpX = client.right() + 1 - kButtonMargin - kButtonWidth;
    help_->move(helpX, y);
    cancel_->move(helpX - kButtonStep, y);
    ok_->move(helpX - 2 * kButtonStep, y);
}

void ConfigDialog::resizeEvent(QResizeEvent* event) {
    PropertySheetBase::resizeEvent(event);
    PlaceButtons();
}

void ConfigDialog::SaveWindowPosition() {
    // A minimised window has no position worth keeping, so the stored one stays.
    if (isMinimized()) return;
    TECPrefFile prefs;
    const QRect frame = frameGeometry();
    prefs.WriteInt(kWindowTop, frame.top());
    prefs.WriteInt(kWindowLeft, frame.left());
}

void ConfigDialog::SaveAllPages() {
    for (int i = 0; i < PageCount(); ++i) {
        if (auto* page = dynamic_cast<PreferencesEditorPage*>(Page(i))) page->SaveIfCreated();
    }
}

void ConfigDialog::OnOK() {
    SaveWindowPosition();
    SaveState();
    // The pages are not saved here; the owner is told last, after position and state are stored.
    if (owner_) owner_->OwnerClosed(false);
}

void ConfigDialog::OnCancel() {
    SaveWindowPosition();
    SaveState();
    if (owner_) owner_->OwnerClosed(true);
}

void ConfigDialog::OnHelp() {
    if (client::AppBase* app = client::AppBase::Instance()) app->WinHelp();
}

void ConfigDialog::showEvent(QShowEvent* event) {
    PropertySheetBase::showEvent(event);
    // Minimising leaves visible_ true, so the show event on restoring is not reported as a new
    // appearance.
    if (visible_) return;
    visible_ = true;
    if (owner_) owner_->SheetVisibilityChanged(true);
}

void ConfigDialog::hideEvent(QHideEvent* event) {
    PropertySheetBase::hideEvent(event);
    // Minimising hides nothing the owner counts.
    if (!visible_ || isMinimized()) return;
    visible_ = false;
    if (owner_) owner_->SheetVisibilityChanged(false);
}

// Built on first use and kept as a child of the sheet, so later calls return the same menu.
QMenu* ConfigDialog::SystemMenu() {
    if (!systemMenu_) {
        systemMenu_ = new QMenu(this);
        systemMenu_->addSeparator();
        QAction* about = systemMenu_->addAction(QString::fromUtf8(kAboutEntry[client::CurrentUILanguage() == 1 ? 1 : 0]));
        client::SetCommandId(about, kAboutCommand);
        connect(systemMenu_, &QMenu::triggered, this, [this](QAction* action) { OnSysCommand(client::CommandId(action)); });
    }
    return systemMenu_;
}

bool ConfigDialog::OnSysCommand(int command) {
    // The low four bits are masked off before comparing: 0x1F becomes 0x10, which is
    // kAboutCommand.
    if ((command & 0xFFF0) == kAboutCommand) {
        CAboutDlg about(this);
        about.DoModal();
        return true;
    }
    if ((command & 0xFFF0) == kCloseCommand) {
        OnCancel();
        return true;
    }
    return false;
}

void ConfigDialog::contextMenuEvent(QContextMenuEvent* event) {
    SystemMenu()->popup(event->globalPos());
}

void ConfigDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::AltModifier) {
        SystemMenu()->popup(mapToGlobal(QPoint(0, 0)));
        return;
    }
    PropertySheetBase::keyPressEvent(event);
}

// Ignoring the event stops Qt from closing the window by itself.
void ConfigDialog::closeEvent(QCloseEvent* event) {
    // The window's close box is Cancel; the owner hides the sheet.
    event->ignore();
    OnCancel();
}

}  // namespace mv::options
