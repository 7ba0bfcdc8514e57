// The corrections of the browser window's splitters after a drag or a size change.
#include <gtest/gtest.h>

#include "examples/browser/program/split_wnd.h"

namespace mv::examples {
namespace {

// The expected numbers below are worked out for a minimum of 64.
constexpr int m = CSubSplitWnd::kMinimum;

// Rows are the Japanese, English and memo panes; the Japanese one needs twice the minimum, 128.
// Bar 0 stands for a size change without a drag. Corrections move height between panes and keep
// the sum: 60, 228, 100 lacks 68 at the top, the memo gives 36 down to its 64, and the English
// pane gives the other 32, ending at 196.
TEST(SplitCorrections, ThreeRowsKeepTheirMinimumsByTheBarDragged) {
    using Rows = std::array<int, 3>;
    const struct {
        const char* name;
        Rows rows;
        SplitBar bar;
        std::optional<Rows> expected;
    } cases[] = {
        {"nothing under its minimum", {200, 100, 100}, 1, std::nullopt},
        {"bar 1 up: the memo pane gives what the Japanese one lacks", {100, 228, 100}, 1, Rows{128, 228, 72}},
        {"bar 1 up past the memo's minimum: the English pane gives", {60, 228, 100}, 1, Rows{128, 196, 64}},
        {"bar 1 down: the English pane takes from the Japanese", {300, 40, 100}, 1, Rows{276, 64, 100}},
        {"bar 2 up: the English pane takes from the Japanese", {300, 30, 110}, 2, Rows{266, 64, 110}},
        {"bar 2 down: the memo takes from the English pane", {200, 200, 30}, 2, Rows{200, 166, 64}},
        {"a smaller window: the memo takes from the English pane", {200, 100, 40}, 0, Rows{200, 76, 64}},
        {"a smaller window: the Japanese pane takes from the English", {100, 150, 100}, 0, Rows{128, 122, 100}},
        {"a window under the minimums is left alone", {40, 30, 20}, 0, std::nullopt},
    };
    // An empty result means that the rows stay as they are, either because they all fit or because
    // the window cannot hold the minimums.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CorrectThreeRows(c.rows, c.bar, m), c.expected);
    }
}

// With two rows both minimums are the same 64, and the row that is too small takes what it lacks
// from the other: 150, 30 becomes 116, 64.
TEST(SplitCorrections, TwoRowsAndTheMainSplitter) {
    using Rows = std::array<int, 2>;
    const struct {
        const char* name;
        Rows rows;
        SplitBar bar;
        std::optional<Rows> expected;
    } rows[] = {
        {"both at their minimum or more", {100, 64}, 1, std::nullopt},
        {"bar 1 up", {40, 200}, 1, Rows{64, 176}},
        {"bar 1 down", {200, 20}, 1, Rows{156, 64}},
        {"a window of at most 2m is left alone", {100, 20}, 0, std::nullopt},
        {"a smaller window", {150, 30}, 0, Rows{116, 64}},
    };
    for (const auto& c : rows) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CorrectTwoRows(c.rows, c.bar, m), c.expected);
    }

    const struct {
        const char* name;
        std::array<int, 2> cells;
        std::array<int, 2> expected;
    } cells[] = {
        {"main view under 100", {60, 500}, {100, 460}},
        {"text area under 260", {400, 160}, {300, 260}},
        {"minimums larger than the window", {200, 100}, {200, 100}},
    };
    // The main splitter returns plain widths, not an optional: 200 and 100 add up to less than 100
    // + 260, so they come back unchanged.
    for (const auto& c : cells) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CorrectMainSplit(c.cells, 100, 260), c.expected);
    }
}

}  // namespace
}  // namespace mv::examples
