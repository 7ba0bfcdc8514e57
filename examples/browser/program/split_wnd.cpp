/*
 * Keeps splitter panes at their minimum sizes. After a drag or a resize each splitter reads its
 * sizes, passes them through a plain correction function and sets the result only when something
 * changed. The corrections move pixels from one row to another, so the total stays the same, and
 * the order of the moves decides which pane pays.
 */
#include "examples/browser/program/split_wnd.h"

#include <QResizeEvent>

namespace mv::examples {

namespace {

// Row `row` grows to `minimum` at the cost of row `from`.
template <std::size_t N>
void Grow(std::array<int, N>& rows, std::size_t row, int minimum, std::size_t from) {
    if (rows[row] >= minimum) return;
    // The giving row is not checked here and may fall under its own minimum, even below zero;
    // later calls or the caller's checks deal with that.
    rows[from] -= minimum - rows[row];
    rows[row] = minimum;
}

QList<int> AsList(const auto& rows) { return QList<int>(rows.begin(), rows.end()); }

}  // namespace

std::array<int, 2> CorrectMainSplit(std::array<int, 2> cells, int k0, int k1) {
    // With minimums 100 and 260, cells {50, 400} become {100, 350} and {400, 100} become {240,
    // 260}; {300, 50} stays, as 350 is less than 360.
    if (k0 + k1 >= cells[0] + cells[1]) return cells;
    Grow(cells, 0, k0, 1);
    Grow(cells, 1, k1, 0);
    return cells;
}

std::optional<std::array<int, 3>> CorrectThreeRows(std::array<int, 3> rows, SplitBar bar, int m) {
    const std::array<int, 3> before = rows;
    if (bar == 1) {
        // With m = 64, {40, 300, 200} becomes {128, 300, 112}: the bottom row pays for the top
        // one.
        Grow(rows, 0, 2 * m, 2);
        Grow(rows, 2, m, 1);
        Grow(rows, 1, m, 0);
    } else if (bar == 2) {
        // With m = 64, {200, 20, 300} becomes {156, 64, 300}: the top row gives the missing 44.
        Grow(rows, 1, m, 0);
        Grow(rows, 0, 2 * m, 2);
        Grow(rows, 2, m, 1);
    } else {
        // With m = 64, {300, 100, 20} becomes {292, 64, 64}: the shortage is passed upwards from
        // the bottom row.
        Grow(rows, 2, m, 1);
        Grow(rows, 1, m, 0);
        Grow(rows, 0, 2 * m, 1);
        Grow(rows, 1, m, 2);
        // A window too small for the minimums keeps what it has.
        const bool empty = rows[0] <= 0 || rows[1] <= 0 || rows[2] <= 0;
        if (before[0] + before[1] + before[2] <= 4 * m && empty) return std::nullopt;
    }
    if (rows == before) return std::nullopt;
    return rows;
}

std::optional<std::array<int, 2>> CorrectTwoRows(std::array<int, 2> rows, SplitBar bar, int m) {
    if (bar == 0 && rows[0] + rows[1] <= 2 * m) return std::nullopt;
    const std::array<int, 2> before = rows;
    Grow(rows, 0, m, 1);
    Grow(rows, 1, m, 0);
    if (rows == before) return std::nullopt;
    return rows;
}

CMainSplitWnd::CMainSplitWnd(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent),
      minimum_(orientation == Qt::Vertical ? std::array<int, 2>{100, 260} : std::array<int, 2>{200, 120}) {
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, [this] { Correct(); });
}

void CMainSplitWnd::SetMinimumSizes(int first, int second) { minimum_ = {first, second}; }

void CMainSplitWnd::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    Correct();
}

void CMainSplitWnd::Correct() {
    const QList<int> now = sizes();
    if (now.size() != 2) return;
    const std::array<int, 2> corrected = CorrectMainSplit({now[0], now[1]}, minimum_[0], minimum_[1]);
    // The correction keeps the sum, so comparing the first cell is enough to see a change in
    // either.
    if (corrected[0] != now[0]) setSizes(AsList(corrected));
}

CSubSplitWnd::CSubSplitWnd(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
    setChildrenCollapsible(false);
    // Qt's handle index serves as the SplitBar: handle 1 lies before the second pane, handle 2
    // before the third.
    connect(this, &QSplitter::splitterMoved, this, [this](int, int index) { Correct(index); });
}

void CSubSplitWnd::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    Correct(0);
}

void CSubSplitWnd::Correct(SplitBar bar) {
    // The first layout only takes the sizes as they come.
    if (!laidOut_) {
        laidOut_ = true;
        return;
    }
    const QList<int> now = sizes();
    if (now.size() == 3) {
        if (const auto rows = CorrectThreeRows({now[0], now[1], now[2]}, bar, kMinimum)) setSizes(AsList(*rows));
    } else if (now.size() == 2) {
        if (const auto rows = CorrectTwoRows({now[0], now[1]}, bar, kMinimum)) setSizes(AsList(*rows));
    }
}

}  // namespace mv::examples
