/*
 * Implements the text panes that follow the document's selection: a shared base with the controls,
 * layout, font and edit commands, and three panes that decide what to show. The base subscribes to
 * the document when constructed, and each pane reacts to the notifications by reading the selected
 * example and filling the controls. The Japanese pane keeps what it read so that it can switch
 * language, the English pane shows its text directly, and the memo pane also writes changes back
 * before the selection moves. InitPane must run before resizing lays out the controls.
 */
#include "examples/browser/view/sub_view.h"

#include <algorithm>

#include <QGroupBox>
#include <QLabel>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>

#include "examples/browser/browser_settings.h"
#include "examples/browser/view/browser_strings.h"

namespace mv::examples {

namespace {

constexpr UINT kCut = 57635;
constexpr UINT kCopy = 57634;
constexpr UINT kPaste = 57637;
constexpr UINT kClear = 57632;
constexpr UINT kSelectAll = 57642;
constexpr UINT kUndo = 57643;

void Name(QWidget* widget, int id) { widget->setObjectName(QString::number(id)); }

// Negative sizes become 0, as happens when the pane is narrower or lower than the margins
// subtracted from it.
void Place(QWidget* widget, int x, int y, int width, int height) {
    widget->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
}

// The engine's texts end their lines with CR LF, the text box with LF.
QString Text(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

// The inverse of Text: "a\nb" becomes "a\r\nb". It expects line ends of LF alone, since a CR
// already present would be doubled.
std::string Stored(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text.toStdString();
}

bool IsExample(const ExampleTreeItem* record) { return record && record->kind == TreeItemKind::kExample; }

// The static empty string lets a reference be returned for a null record too.
const std::string& KeyOf(const ExampleTreeItem* record) {
    static const std::string none;
    return record ? record->keyText : none;
}

}  // namespace

CSubView::CSubView(CPiloExampleBrowserDoc& document, int kind, QWidget* parent)
    : QWidget(parent),
      document_(document),
      japanese_(new QToolButton(this)),
      english_(new QToolButton(this)),
      title_(new QLabel(this)),
      text_(new CBrowserEditCtrl(kind, false, this)),
      infoBox_(new QGroupBox(QString::fromUtf8("情報"), this)),
      infoDatabase_(new QLabel(this)),
      infoMain_(new QLabel(this)),
      infoSub_(new QLabel(this)),
      infoTitle_(new QLabel(this)),
      font_(kBrowserKey) {
    setFont(QFont(QString::fromUtf8("ＭＳ Ｐゴシック"), 9));
    Name(japanese_, kIdJapaneseButton);
    Name(english_, kIdEnglishButton);
    Name(title_, kIdTitle);
    Name(text_, kIdText);
    Name(infoBox_, kIdInfoBox);
    Name(infoDatabase_, kIdInfoDatabase);
    Name(infoMain_, kIdInfoMain);
    Name(infoSub_, kIdInfoSub);
    Name(infoTitle_, kIdInfoTitle);
    japanese_->setText(QString::fromUtf8("和"));
    english_->setText(QString::fromUtf8("英"));
    for (QToolButton* button : {japanese_, english_}) button->setCheckable(true);
    // Puts the group box behind its siblings, so that the labels and buttons placed over its area
    // stay visible.
    infoBox_->lower();
    setAcceptDrops(false);
    text_->setAcceptDrops(false);
    // A command other than 0 from the text box opens the font choice.
    text_->SetCommandSink([this](UINT command) {
        if (command != 0) ChangeFont();
    });
    connect(japanese_, &QToolButton::clicked, this, [this] { OnLanguageButton(true); });
    connect(english_, &QToolButton::clicked, this, [this] { OnLanguageButton(false); });
    document_.Subscribe(this);
}

// The document is used here once more, so it must outlive the pane.
CSubView::~CSubView() { document_.Unsubscribe(this); }

void CSubView::InitPane(int width, int height, const char* fontSection) {
    applet::CharFormat format;
    font_.GetCharFormat(format, fontSection);
    text_->setFont(format.ToQTextCharFormat().font());
    resize(width, height);
    LayoutPane();
    // The pane's own class is known only after construction; the same cast in the base constructor
    // would give null.
    if (dynamic_cast<CJpnView*>(this)) {
        japanese_->setToolTip(BrowserString(10017));
        english_->setToolTip(BrowserString(10018));
    }
    // Set last: until then resizeEvent skips the layout, and the resize above is followed by an
    // explicit one.
    initialized_ = true;
}

void CSubView::ShowInfo(bool on) {
    infoShown_ = on;
    LayoutPane();
}

// Checking the buttons from code emits no clicked signal, so OnLanguageButton is not run by this.
void CSubView::ShowLanguageButtons(bool on, bool japanese) {
    buttonsShown_ = on;
    japanese_->setChecked(japanese);
    english_->setChecked(!japanese);
    LayoutPane();
}

void CSubView::AddFocusWindows(std::vector<QWidget*>& list) const {
    if (buttonsShown_) {
        list.push_back(japanese_);
        list.push_back(english_);
    }
    list.push_back(text_);
}

// A cancelled choice returns before anything is saved or shown.
void CSubView::ChangeFont() {
    applet::CharFormat format;
    if (!font_.ChooseFontForCharFormat(format)) return;
    font_.Save();
    text_->setFont(format.ToQTextCharFormat().font());
}

bool CSubView::IsCommandEnabled(UINT command) const {
    switch (command) {
        case kCut: return text_->CanCut();
        case kCopy: return text_->CanCopy();
        case kPaste: return text_->canPaste();
        case kClear: return !text_->isReadOnly();
        case kSelectAll: return text_->HasText();
        case kUndo: return text_->document()->isUndoAvailable();
        default: return false;
    }
}

// The same test that enables a command guards its execution, so a command arriving while disabled,
// such as a cut in a read-only box, has no effect.
void CSubView::OnCommand(UINT command) {
    if (!IsCommandEnabled(command)) return;
    switch (command) {
        case kCut: text_->cut(); break;
        case kCopy: text_->copy(); break;
        case kPaste: text_->PasteText(); break;
        case kClear: text_->ClearSelection(); break;
        case kSelectAll: text_->selectAll(); break;
        case kUndo: text_->undo(); break;
        default: break;
    }
}

QLabel* CSubView::InfoLine(int id) const {
    switch (id) {
        case kIdInfoDatabase: return infoDatabase_;
        case kIdInfoMain: return infoMain_;
        case kIdInfoSub: return infoSub_;
        case kIdInfoTitle: return infoTitle_;
        default: return nullptr;
    }
}

void CSubView::OnDocumentHint(const BrowserNotification&) {}

// A level that is not selected has a null record and shows as an empty line.
void CSubView::ShowLocation() {
    const BrowserSelection& selection = document_.Selection();
    infoDatabase_->setText(Text(KeyOf(selection.tab)));
    infoMain_->setText(Text(KeyOf(selection.mainCategory)));
    infoSub_->setText(Text(KeyOf(selection.subCategory)));
}

void CSubView::ClearInfo() {
    for (QLabel* line : {infoDatabase_, infoMain_, infoSub_, infoTitle_}) line->clear();
}

// For a record that is not an example the document is not asked and the text stays as passed in,
// so callers start with an empty one.
bool CSubView::ReadSelected(const ExampleTreeItem* record, ExampleText& text) {
    return IsExample(record) && document_.ReadExample(record->keyText, text);
}

void CSubView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (initialized_) LayoutPane();
}

void CSubView::LayoutPane() {
    const int w = width();
    const int h = height();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize button = japanese_->sizeHint();
    japanese_->setVisible(buttonsShown_);
    english_->setVisible(buttonsShown_);
    title_->setVisible(!infoShown_);
    for (QWidget* control : std::initializer_list<QWidget*>{infoBox_, infoDatabase_, infoMain_, infoSub_, infoTitle_})
        control->setVisible(infoShown_);
    if (!infoShown_) {
        Place(japanese_, 4, 4, button.width(), button.height());
        Place(english_, 4 + button.width() + 4, 4, button.width(), button.height());
        // With buttons 24 wide, they stand at 4 and 32 and the title starts at 60, which leaves
        // gaps of 4. Without buttons the title starts at 4.
        const int x = buttonsShown_ ? 4 + 2 * button.width() + 8 : 4;
        Place(title_, x, 8, w - x - scrollBar - 4, title_->sizeHint().height());
        Place(text_, 4, button.height() + 8, w - 8, h - button.height() - 8);
    } else {
        const int s = infoDatabase_->sizeHint().height();
        // Room for three lines and their gaps. A line height of 12 gives 68: the box spans 4 to
        // 72, the lines start at 20, 36 and 52, and the text box follows at 76.
        const int g = 4 * s + 20;
        Place(infoBox_, 4, 4, w - 8, g);
        // At least 80 wide, so that a short or empty database name does not pull the other lines
        // to the left.
        const int databaseWidth = std::max(infoDatabase_->sizeHint().width(), 80);
        Place(infoDatabase_, 12, s + 8, databaseWidth, s);
        const int x = 12 + databaseWidth + 4;
        const int lineWidth = w - x - scrollBar - 4;
        Place(infoMain_, x, s + 8, lineWidth, s);
        Place(infoSub_, x, s + 8 + s + 4, lineWidth, s);
        const int titleTop = s + 8 + 2 * (s + 4);
        Place(infoTitle_, x, titleTop, lineWidth, s);
        Place(japanese_, 8, titleTop - 4, button.width(), button.height());
        Place(english_, 8 + button.width() + 4, titleTop - 4, button.width(), button.height());
        Place(text_, 4, g + 8, w - 8, h - g - 8);
    }
    update();
}

CJpnView::CJpnView(CPiloExampleBrowserDoc& document, QWidget* parent) : CSubView(document, 0, parent) {
    TextBox()->setReadOnly(true);
    InfoBox()->setTitle(QString::fromUtf8("和文情報"));
}

void CJpnView::OnDocumentHint(const BrowserNotification& notification) {
    if (notification.hint != BrowserHint::kSelectionChanged) return;
    InfoBox()->setTitle(QString::fromUtf8(japanese_ ? "和文情報" : "英文情報"));
    // Emptied before reading, so that a category, a missing record or a failed read leaves no text
    // of the previous example on show.
    kept_ = {};
    const ExampleTreeItem* record = notification.record;
    if (!record) {
        ClearInfo();
    } else {
        ShowLocation();
        ReadSelected(record, kept_);
    }
    ShowKept();
}

// Both languages were kept when the selection changed, so switching needs no new read from the
// document.
void CJpnView::OnLanguageButton(bool japanese) {
    japanese_ = japanese;
    JapaneseButton()->setChecked(japanese);
    EnglishButton()->setChecked(!japanese);
    InfoBox()->setTitle(QString::fromUtf8(japanese ? "和文情報" : "英文情報"));
    ShowKept();
}

void CJpnView::ShowKept() {
    const QString title = Text(japanese_ ? kept_.titleJ : kept_.titleE);
    TitleLine()->setText(title);
    InfoLine(kIdInfoTitle)->setText(title);
    TextBox()->setPlainText(Text(japanese_ ? kept_.textJ : kept_.textE));
}

CEngView::CEngView(CPiloExampleBrowserDoc& document, QWidget* parent) : CSubView(document, 1, parent) {
    TextBox()->setReadOnly(true);
}

// The text starts empty, so selecting something other than an example blanks the pane.
void CEngView::OnDocumentHint(const BrowserNotification& notification) {
    if (notification.hint != BrowserHint::kSelectionChanged) return;
    ExampleText text;
    ReadSelected(notification.record, text);
    TitleLine()->setText(Text(text.titleE));
    TextBox()->setPlainText(Text(text.textE));
}

CMemoView::CMemoView(CPiloExampleBrowserDoc& document, QWidget* parent) : CSubView(document, 2, parent) {
    TextBox()->SetTextLimit(kMemoLimit);
    TitleLine()->setText(QString::fromUtf8("メモ"));
    SetEditable(false);
}

// Replaces the box's content as well: empty when editable, a fixed message when not. A memo must
// therefore be set after this call, as LoadMemo does.
void CMemoView::SetEditable(bool on) {
    CBrowserEditCtrl* box = TextBox();
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, on ? QColor(255, 255, 225) : QColor(192, 192, 192));
    box->setPalette(palette);
    box->setPlainText(on ? QString() : BrowserString(144));
    box->setReadOnly(!on);
}

// The read-only test keeps the message shown by SetEditable(false) from being saved as a memo. The
// example is read afresh, so its other fields go back as stored, and an unchanged memo is not
// written.
void CMemoView::SaveMemo(const ExampleTreeItem* record) {
    ExampleText text;
    if (!TextBox()->isReadOnly() && ReadSelected(record, text)) {
        const std::string memo = Stored(TextBox()->toPlainText());
        if (memo != text.memo) {
            text.memo = memo;
            document_.SaveMemo(text);
        }
    }
    SetEditable(false);
}

void CMemoView::LoadMemo(const ExampleTreeItem* record) {
    ExampleText text;
    if (!ReadSelected(record, text)) {
        SetEditable(false);
        return;
    }
    SetEditable(true);
    TextBox()->setPlainText(Text(text.memo));
}

// The changing notification must carry the example whose memo is still in the box, because the box
// is saved under that record. The changed notification then loads the new one.
void CMemoView::OnDocumentHint(const BrowserNotification& notification) {
    switch (notification.hint) {
        case BrowserHint::kSelectionChanging: SaveMemo(notification.record); break;
        case BrowserHint::kSelectionChanged: LoadMemo(notification.record); break;
        case BrowserHint::kMemoDeleted: TextBox()->clear(); break;
        default: break;
    }
}

}  // namespace mv::examples
