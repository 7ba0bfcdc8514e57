/*
 * Lets the user choose a translation pair from a small picture button and its popup menu. A mouse
 * press runs ShowMenu, which has MakeMenu build a menu for the button's owner, waits until it
 * closes and gives the chosen command to OnCommand, which selects the pair by index. Button and
 * menu each hold a chooser of their own, so a command means the same pair in both only while their
 * lists agree. The status bar creates the button when it first gets an owner and lays it over a
 * placeholder pane.
 */
#include "clientbase/qt/engine_chooser_controls.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <QAction>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/window_utilities.h"
#include "clientbase/ui/language_menu_labels.h"

namespace mv::client {

namespace {

constexpr int kPictureWidth = 28;
constexpr int kPictureHeight = 16;

struct PictureLanguage {
    const char* name;
    const char* letters;
    QRgb colour;
};

// The languages that have pictures, with the letters and colour of their half.
constexpr std::array<PictureLanguage, 10> kPictureLanguages = {{
    {"chinese", "ZH", qRgb(200, 40, 40)},
    {"english", "EN", qRgb(30, 60, 150)},
    {"french", "FR", qRgb(40, 90, 200)},
    {"german", "DE", qRgb(60, 60, 60)},
    {"italian", "IT", qRgb(20, 140, 70)},
    {"japanese", "JA", qRgb(190, 20, 60)},
    {"korean", "KO", qRgb(20, 100, 160)},
    {"portuguese", "PT", qRgb(0, 120, 60)},
    {"russian", "RU", qRgb(150, 30, 120)},
    {"spanish", "ES", qRgb(210, 140, 0)},
}};

// The parameter is unsigned char because tolower is undefined for the negative values a plain char
// can have in non-ASCII text.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

const char* const kChooserTip[3] = {"Choose Translation Engine", "翻訳方向の選択", "Elige la máquina de traducción"};

void DrawHalf(QPainter& painter, const PictureLanguage& language, int left) {
    const QRect half(left, 0, kPictureWidth / 2, kPictureHeight);
    painter.fillRect(half, QColor(language.colour));
    painter.setPen(Qt::white);
    painter.drawText(half, Qt::AlignCenter, QString::fromLatin1(language.letters));
}

}  // namespace

// A new QPixmap has undefined contents, so each path that returns the picture first fills its
// whole area: one grey field, or two halves of 14 by 16 pixels.
QPixmap LanguagePickerPicture(const std::string& name) {
    const std::string lower = Lower(name);
    const std::string prefix = "languagepickerbm_";
    if (lower.compare(0, prefix.size(), prefix) != 0) return {};
    const std::string rest = lower.substr(prefix.size());
    QPixmap picture(kPictureWidth, kPictureHeight);
    QPainter painter(&picture);
    QFont font = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    font.setPixelSize(8);
    font.setBold(true);
    painter.setFont(font);
    if (rest == "unknown") {
        painter.fillRect(picture.rect(), QColor(128, 128, 128));
        painter.setPen(Qt::white);
        painter.drawText(picture.rect(), Qt::AlignCenter, "?");
        return picture;
    }
    for (const PictureLanguage& source : kPictureLanguages) {
        for (const PictureLanguage& target : kPictureLanguages) {
            // The two names are joined without a separator, so each ordered pair of different
            // languages is spelled out and compared: "englishjapanese" matches, while
            // "englishenglish" ends in the null picture.
            if (&source == &target || rest != std::string(source.name) + target.name) continue;
            DrawHalf(painter, source, 0);
            DrawHalf(painter, target, kPictureWidth / 2);
            return picture;
        }
    }
    painter.end();
    return {};
}

EngineChooserMenuClass::EngineChooserMenuClass(EngineChooserButton* button, QWidget* parent)
    : QMenu(parent), button_(button) {}

// Groups the pairs by source, while each command keeps the pair's index in the chooser's whole
// list. With EnglishJapanese, FrenchEnglish and EnglishGerman, the English group gets 1234 and
// 1236 and the French one 1235, so OnCommand needs only a subtraction.
void EngineChooserMenuClass::BuildMenu() {
    clear();
    groups_.clear();
    const std::vector<std::string>& pairs = chooser_.Pairs();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::string source = chooser_.SourceLanguageOf(pairs[i]);
        auto group = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) { return g.source == source; });
        if (group == groups_.end()) {
            groups_.push_back(Group{source, {}, {}});
            // push_back may move the vector's storage, so the iterator is taken again.
            group = groups_.end() - 1;
        }
        group->targets.push_back(chooser_.TargetLanguageOf(pairs[i]));
        group->commands.push_back(EngineChooser_::kFirstCommand + static_cast<int>(i));
    }
    const std::string currentSource = chooser_.CurrentPair().empty() ? std::string() : chooser_.SourceLanguageOf();
    const std::string currentTarget = chooser_.CurrentPair().empty() ? std::string() : chooser_.TargetLanguageOf();
    const int ui = CurrentUILanguage();
    for (const Group& group : groups_) {
        QMenu* submenu = addMenu(QString::fromStdString(LanguageMenuLabel(group.source, true, ui)));
        submenu->menuAction()->setCheckable(true);
        submenu->menuAction()->setChecked(group.source == currentSource);
        for (std::size_t t = 0; t < group.targets.size(); ++t) {
            QAction* item = submenu->addAction(QString::fromStdString(LanguageMenuLabel(group.targets[t], false, ui)));
            SetCommandId(item, group.commands[t]);
            item->setCheckable(true);
            item->setChecked(group.source == currentSource && group.targets[t] == currentTarget);
            const int command = group.commands[t];
            connect(item, &QAction::triggered, this, [this, command] { emit CommandChosen(command); });
        }
    }
}

void EngineChooserButton::ButtonChooser::CurrentPairChanged() {
    button_.update();
    button_.SizeToBitmap();
}

EngineChooserButton::EngineChooserButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setFixedSize(kPictureWidth, kPictureHeight);
}

// A pair without a picture leaves the size alone; paintEvent then draws the short label in that
// space.
void EngineChooserButton::SizeToBitmap() {
    const QPixmap picture = LanguagePickerPicture(chooser_.BitmapName(chooser_.CurrentPair()));
    if (!picture.isNull()) setFixedSize(width(), picture.height());
}

// The caller's unique_ptr deletes the menu although the button is its Qt parent; a deleted child
// leaves its parent's list, so it is not deleted twice. Without an owner, the explicit Refresh
// makes sure that BuildMenu runs.
std::unique_ptr<EngineChooserMenuClass> EngineChooserButton::MakeMenu() {
    auto menu = std::make_unique<EngineChooserMenuClass>(this, this);
    menu->Chooser().SetOwner(chooser_.GetOwner(), false);
    if (!chooser_.GetOwner()) menu->Chooser().Refresh();
    return menu;
}

// Moves the menu up 16 pixels for each pair listed before the current one: for the third pair, y
// is -4 - 2 * 16 = -36. A current pair that is not in the list counts as one past the end.
QPoint EngineChooserButton::MenuPosition(EngineChooserMenuClass&) {
    QPoint point(-16, -4);
    const auto& pairs = chooser_.Pairs();
    const auto current = std::find(pairs.begin(), pairs.end(), chooser_.CurrentPair());
    point.ry() -= 16 * static_cast<int>(current - pairs.begin());
    return mapToGlobal(point);
}

// Refreshes the button's own list before the menu opens, since OnCommand will index into that
// list.
QPoint EngineChooserButton_SupportEngineOptions::MenuPosition(EngineChooserMenuClass&) {
    Chooser().Refresh();
    return mapToGlobal(QPoint(0, height()));
}

// exec blocks until the menu closes, and chosen stays 0 if nothing was picked, which no pair's
// command can equal. The menu, with its chooser and the connection that refers to the local
// variable, is gone before the selection changes.
void EngineChooserButton::ShowMenu() {
    std::unique_ptr<EngineChooserMenuClass> menu = MakeMenu();
    int chosen = 0;
    connect(menu.get(), &EngineChooserMenuClass::CommandChosen, this, [&chosen](int command) { chosen = command; });
    menu->exec(MenuPosition(*menu));
    menu.reset();
    if (chosen) OnCommand(chosen);
}

void EngineChooserButton::OnCommand(int command) {
    if (command < EngineChooser_::kFirstCommand || command > EngineChooser_::kLastCommand) return;
    chooser_.SelectIndex(command - EngineChooser_::kFirstCommand);
}

// The base class's painting is not called, so no button frame or pressed look appears.
void EngineChooserButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap picture = LanguagePickerPicture(chooser_.BitmapName(chooser_.CurrentPair()));
    if (!picture.isNull()) {
        painter.drawPixmap(0, 0, picture);
        return;
    }
    painter.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(chooser_.ShortLabel()));
}

// The menu opens on the press, not the release. QPushButton does not see these presses, so they do
// not lead to clicked().
void EngineChooserButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        event->accept();
        ShowMenu();
        return;
    }
    QPushButton::mousePressEvent(event);
}

EngineChooserStatusBar::EngineChooserStatusBar(int chooserPaneWidth, QWidget* parent)
    : QStatusBar(parent), chooserPaneWidth_(chooserPaneWidth), chooserPane_(new QWidget(this)) {
    chooserPane_->setFixedSize(chooserPaneWidth_ < 0 ? 0 : chooserPaneWidth_, kPictureHeight);
    addPermanentWidget(chooserPane_);
}

int EngineChooserStatusBar::ChooserPaneWidth() const { return chooserPane_->width(); }

EngineChooserButton* EngineChooserStatusBar::CreateChooserButton() {
    return new EngineChooserButton_SupportEngineOptions(this);
}

void EngineChooserStatusBar::PositionChooserButton() {
    if (!chooserButton_) return;
    // Over the pane's top-left corner, moved left where the pane is narrower
    // than the picture so that it stays inside the bar.
    const QRect pane = chooserPane_->geometry();
    // With a bar 300 wide and a 20-wide pane at 280, the 28-wide picture starts at min(280, 272) =
    // 272 and covers the pane and 8 pixels to its left.
    const int left = std::min(pane.left(), width() - kPictureWidth);
    chooserButton_->setGeometry(QRect(QPoint(left, pane.top()), QSize(kPictureWidth, kPictureHeight)));
    chooserButton_->raise();
    chooserButton_->update();
}

// The button is not part of the bar's layout, so it has to be moved by hand.
void EngineChooserStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    PositionChooserButton();
}

// With a null owner an existing button stays and its chooser is given the null owner. An unchanged
// owner is passed on only when force is set.
void EngineChooserStatusBar::SetChooserOwner(EngineChooser_::Owner* owner, bool force) {
    if (!owner) {
        chooserPane_->setFixedWidth(chooserPaneWidth_ < 0 ? 0 : chooserPaneWidth_);
    } else if (!chooserButton_) {
        chooserButton_ = CreateChooserButton();
        chooserButton_->setProperty("controlId", kChooserButtonId);
        const int ui = CurrentUILanguage();
        // Languages other than 0 and 1 take the third text, which keeps the index inside the
        // array.
        chooserButton_->setToolTip(QString::fromUtf8(kChooserTip[ui == 0 || ui == 1 ? ui : 2]));
        chooserButton_->show();
        chooserPane_->setFixedWidth(chooserPaneWidth_ < 0 ? 20 : chooserPaneWidth_);
        PositionChooserButton();
    }
    if (chooserButton_ && (force || owner != chooserButton_->Chooser().GetOwner())) {
        chooserButton_->Chooser().SetOwner(owner, force);
    }
}

}  // namespace mv::client
