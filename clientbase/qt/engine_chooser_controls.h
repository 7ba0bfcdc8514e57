#pragma once
// The controls that carry the engine chooser: a small picture button for the
// status bar that opens a menu of "From …" submenus with their "To …"
// pairs, the menu itself, and a status bar hosting the button in its last
// pane.

#include <memory>
#include <string>
#include <vector>

#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>

#include "clientbase/engine/engine_chooser.h"

namespace mv::client {

// The picture of a pair ("LanguagePickerBM_EnglishJapanese", any case), 28 by
// 16 pixels, for the pairs of Chinese, English, French, German, Italian,
// Japanese, Korean, Portuguese, Russian and Spanish, and "…_Unknown"; a null
// picture for any other name.
QPixmap LanguagePickerPicture(const std::string& name);

class EngineChooserButton;

// The menu of pairs: one submenu per source language, in the order the
// sources first appear, each holding its targets with the commands 1234 + i;
// the current source and pair are checked.
class EngineChooserMenuClass : public QMenu {
    Q_OBJECT

public:
    explicit EngineChooserMenuClass(EngineChooserButton* button = nullptr, QWidget* parent = nullptr);

    EngineChooser_& Chooser() { return chooser_; }
    // Builds the menu from the chooser's list (done when the owner is set).
    virtual void BuildMenu();
    // Hook after BuildMenu; empty.
    virtual void AfterBuildMenu() {}

    struct Group {
        std::string source;
        std::vector<std::string> targets;
        std::vector<int> commands;
    };
    const std::vector<Group>& Groups() const { return groups_; }

signals:
    // A pair's command was chosen.
    void CommandChosen(int command);

private:
    class MenuChooser : public EngineChooser_ {
    public:
        explicit MenuChooser(EngineChooserMenuClass& menu) : menu_(menu) {}
        void Refresh() override {
            EngineChooser_::Refresh();
            menu_.BuildMenu();
            menu_.AfterBuildMenu();
        }

    private:
        EngineChooserMenuClass& menu_;
    };

    EngineChooserButton* button_;
    MenuChooser chooser_{*this};
    std::vector<Group> groups_;
};

// A push button showing the current pair's picture (or its short label)
// that opens the chooser menu.
class EngineChooserButton : public QPushButton {
    Q_OBJECT

public:
    explicit EngineChooserButton(QWidget* parent = nullptr);

    EngineChooser_& Chooser() { return chooser_; }
    // Keeps the width, takes the picture's height.
    virtual void SizeToBitmap();
    // Builds the menu for the button's owner and runs it; the chosen
    // command selects its pair.
    virtual void ShowMenu();
    // A command 1234 to 1334 selects pair (command - 1234).
    void OnCommand(int command);

    // The menu as ShowMenu builds it, and where it would open.
    std::unique_ptr<EngineChooserMenuClass> MakeMenu();
    virtual QPoint MenuPosition(EngineChooserMenuClass& menu);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    class ButtonChooser : public EngineChooser_ {
    public:
        explicit ButtonChooser(EngineChooserButton& button) : button_(button) {}
        void CurrentPairChanged() override;

    private:
        EngineChooserButton& button_;
    };

    ButtonChooser chooser_{*this};
};

// The button whose menu opens below it.
class EngineChooserButton_SupportEngineOptions : public EngineChooserButton {
    Q_OBJECT

public:
    using EngineChooserButton::EngineChooserButton;
    QPoint MenuPosition(EngineChooserMenuClass& menu) override;
};

// A status bar with the chooser button in its last pane (control 813).
class EngineChooserStatusBar : public QStatusBar {
    Q_OBJECT

public:
    static constexpr int kChooserButtonId = 813;

    // The pane's width, -1 for the default (20 with an owner, 0 without).
    explicit EngineChooserStatusBar(int chooserPaneWidth = -1, QWidget* parent = nullptr);

    // Null: the pane shrinks to its width for no owner; the button stays.
    void SetChooserOwner(EngineChooser_::Owner* owner, bool force);
    EngineChooserButton* ChooserButton() const { return chooserButton_; }
    int ChooserPaneWidth() const;

protected:
    virtual EngineChooserButton* CreateChooserButton();
    virtual void PositionChooserButton();
    void resizeEvent(QResizeEvent* event) override;

private:
    int chooserPaneWidth_;
    QWidget* chooserPane_;
    EngineChooserButton* chooserButton_ = nullptr;
};

}  // namespace mv::client
