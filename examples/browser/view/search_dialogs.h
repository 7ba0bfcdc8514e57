#pragma once
// The phrase search's two modeless dialogs: the conditions, whose every
// change is handed on at once, and the progress with its stop button.

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "examples/browser/view/search_config.h"

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;

namespace mv::examples {

class CSearchConditionDlg final : public QDialog {
public:
    static constexpr int kIdCase = 1029;
    static constexpr int kIdTargets = 1030;
    static constexpr int kIdContent = 1031;
    static constexpr int kIdTitle = 1032;
    static constexpr int kIdMemo = 1033;

    explicit CSearchConditionDlg(QWidget* parent);

    // The target list ("すべてのデータベース", then the databases) and the
    // boxes; a target past the list shows the first entry and is kept.
    void Fill(const std::vector<std::string>& databases, const SearchConditions& conditions);
    const SearchConditions& Conditions() const { return conditions_; }
    QComboBox* Targets() const { return targets_; }
    QCheckBox* Box(int id) const;
    void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

private:
    void Changed();

    QComboBox* targets_;
    QCheckBox* content_;
    QCheckBox* title_;
    QCheckBox* memo_;
    QCheckBox* matchCase_;
    SearchConditions conditions_;
    bool filling_ = false;
    std::function<void()> onChange_;
};

class CSearchProgressDlg final : public QDialog {
public:
    static constexpr int kIdProgress = 1036;
    static constexpr int kIdStop = 1037;
    static constexpr int kStep = 5;

    CSearchProgressDlg(QWidget* parent, std::function<void()> onStop);

    void Begin();
    // One step, up to the end of the bar.
    void Step();
    QProgressBar* Bar() const { return bar_; }
    QPushButton* StopButton() const { return stop_; }

private:
    QProgressBar* bar_;
    QPushButton* stop_;
};

}  // namespace mv::examples
