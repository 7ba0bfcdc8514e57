#pragma once
// The browser window's splitters: the main one between the main view and
// the text area, and the text area's column of two or three panes. Each
// corrects what the user's drag or a size change left, so that no pane
// falls under its minimum; the corrections are plain functions.

#include <array>
#include <optional>

#include <QSplitter>

namespace mv::examples {

// The bar the user drags: 1 between rows 0 and 1, 2 between rows 1 and 2;
// 0 for a size change of the window.
using SplitBar = int;

// Two cells with minimums k0 and k1: the first grows to its minimum at the
// second's cost, then the second at the first's; nothing when the minimums
// do not fit.
std::array<int, 2> CorrectMainSplit(std::array<int, 2> cells, int k0, int k1);

// Three rows (Japanese, English, memo) with the minimum m (2m for the
// Japanese pane). None when the rows are left as they are.
std::optional<std::array<int, 3>> CorrectThreeRows(std::array<int, 3> rows, SplitBar bar, int m);
// Two rows with the minimum m each.
std::optional<std::array<int, 2>> CorrectTwoRows(std::array<int, 2> rows, SplitBar bar, int m);

class CMainSplitWnd final : public QSplitter {
public:
    CMainSplitWnd(Qt::Orientation orientation, QWidget* parent);
    void SetMinimumSizes(int first, int second);
    int FirstMinimum() const { return minimum_[0]; }
    int SecondMinimum() const { return minimum_[1]; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Correct();

    std::array<int, 2> minimum_;
};

class CSubSplitWnd final : public QSplitter {
public:
    static constexpr int kMinimum = 64;

    explicit CSubSplitWnd(QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Correct(SplitBar bar);

    bool laidOut_ = false;
};

}  // namespace mv::examples
