#pragma once
// The text area's panes below or beside the main view: the Japanese pane
// (which can switch to the English text), the English pane and the memo
// pane. Each shows the document's selection as the hints tell it; the memo
// pane is where the user types, and its text goes back to the example.

#include <string>
#include <vector>

#include <QWidget>

#include "examples/applet/qt/example_edit_ctrl.h"
#include "examples/applet/qt/font_settings.h"
#include "examples/browser/document/browser_document.h"

class QGroupBox;
class QLabel;
class QToolButton;

namespace mv::examples {

// The panes' text box: the example fields' control, its limit counted in
// code-page-932 bytes.
using CBrowserEditCtrl = ExampleEditCtrl;

class CSubView : public QWidget, public BrowserDocumentObserver {
public:
    // Control ids.
    static constexpr int kIdJapaneseButton = 1042;
    static constexpr int kIdEnglishButton = 1043;
    static constexpr int kIdTitle = 1016;
    static constexpr int kIdText = 1015;
    static constexpr int kIdInfoBox = 1038;
    static constexpr int kIdInfoDatabase = 1039;
    static constexpr int kIdInfoMain = 1040;
    static constexpr int kIdInfoSub = 1041;
    static constexpr int kIdInfoTitle = 1012;

    // kind: 0 Japanese, 1 English, 2 memo (the text box's font command follows it).
    CSubView(CPiloExampleBrowserDoc& document, int kind, QWidget* parent);
    ~CSubView() override;

    // The first layout with the stored font of `fontSection`.
    void InitPane(int width, int height, const char* fontSection);
    bool IsInitialized() const { return initialized_; }
    void ShowInfo(bool on);
    void ShowLanguageButtons(bool on, bool japanese);
    void AddFocusWindows(std::vector<QWidget*>& list) const;
    void ChangeFont();

    // The frame's edit commands while this pane is the active view.
    bool IsCommandEnabled(UINT command) const;
    void OnCommand(UINT command);

    CBrowserEditCtrl* TextBox() const { return text_; }
    QLabel* TitleLine() const { return title_; }
    QGroupBox* InfoBox() const { return infoBox_; }
    QLabel* InfoLine(int id) const;
    QToolButton* JapaneseButton() const { return japanese_; }
    QToolButton* EnglishButton() const { return english_; }
    bool InfoShown() const { return infoShown_; }
    bool LanguageButtonsShown() const { return buttonsShown_; }

    void OnDocumentHint(const BrowserNotification& notification) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The database, main category and subcategory of the document's selection.
    void ShowLocation();
    void ClearInfo();
    // The example of `record` from the document; false when it is no example
    // or cannot be read.
    bool ReadSelected(const ExampleTreeItem* record, ExampleText& text);
    virtual void OnLanguageButton(bool /*japanese*/) {}

    CPiloExampleBrowserDoc& document_;

private:
    void LayoutPane();

    QToolButton* japanese_;
    QToolButton* english_;
    QLabel* title_;
    CBrowserEditCtrl* text_;
    QGroupBox* infoBox_;
    QLabel* infoDatabase_;
    QLabel* infoMain_;
    QLabel* infoSub_;
    QLabel* infoTitle_;
    applet::FontSettings font_;
    bool initialized_ = false;
    bool infoShown_ = false;
    bool buttonsShown_ = false;
};

// The Japanese pane: the example's Japanese title and text, or its English
// ones after "英" until "和".
class CJpnView final : public CSubView {
public:
    CJpnView(CPiloExampleBrowserDoc& document, QWidget* parent);
    bool ShowsJapanese() const { return japanese_; }
    void OnDocumentHint(const BrowserNotification& notification) override;

protected:
    void OnLanguageButton(bool japanese) override;

private:
    void ShowKept();

    bool japanese_ = true;
    ExampleText kept_;
};

class CEngView final : public CSubView {
public:
    CEngView(CPiloExampleBrowserDoc& document, QWidget* parent);
    void OnDocumentHint(const BrowserNotification& notification) override;
};

class CMemoView final : public CSubView {
public:
    static constexpr long kMemoLimit = 1024;

    CMemoView(CPiloExampleBrowserDoc& document, QWidget* parent);
    // Writes the memo of the example being left when the user changed it;
    // the box is locked in every case.
    void SaveMemo(const ExampleTreeItem* record);
    void LoadMemo(const ExampleTreeItem* record);
    // Writable on light yellow, or read-only on grey with the hint text.
    void SetEditable(bool on);
    void OnDocumentHint(const BrowserNotification& notification) override;
};

}  // namespace mv::examples
