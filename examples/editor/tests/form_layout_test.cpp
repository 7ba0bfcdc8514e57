#include "examples/editor/form_layout.h"

#include <gtest/gtest.h>

namespace mv::examples {
namespace {

// A form 400 wide and 600 high whose group box ends at y 90 and whose label
// 1023 stands at y 100: g = 10, H' = 500, N = 200 - 20 = 180.
FormRects Measured() {
    FormRects r;
    r[1007] = {6, 3, 300, 87};
    r[1004] = {15, 20, 66, 13};
    r[1020] = {84, 20, 96, 13};
    r[1021] = {84, 36, 96, 13};
    r[1022] = {84, 52, 96, 13};
    r[1023] = {15, 100, 66, 13};
    r[1024] = {15, 126, 66, 14};
    r[1025] = {15, 0, 66, 12};
    r[1026] = {15, 0, 66, 15};
    r[1014] = {15, 0, 66, 11};
    return r;
}

TEST(FormLayout, FieldsShareTheHeightByTheirLabels) {
    const FormRects out = LayoutControls(Measured(), 400, 600);
    const int column = 84;
    const int width = (400 - 18) - 84 - 15;
    EXPECT_EQ(out.at(1007), (FormRect{6, 3, 382, 87}));
    for (int id : {1020, 1021, 1022}) {
        EXPECT_EQ(out.at(id).x, column);
        EXPECT_EQ(out.at(id).width, width);
    }
    EXPECT_EQ(out.at(1023), Measured().at(1023)) << "the Japanese labels keep their places";
    EXPECT_EQ(out.at(1009), (FormRect{column, 96, width, 13 + 8}));
    EXPECT_EQ(out.at(1010), (FormRect{column, 122, width, 180 - 14 + 4}));
    // The English pair: g + 4 below the Japanese text, the labels d = 26 apart.
    const int titleE = out.at(1010).Bottom() + 10 + 4;
    EXPECT_EQ(out.at(1025).y, titleE);
    EXPECT_EQ(out.at(1011), (FormRect{column, titleE - 4, width, 12 + 8}));
    EXPECT_EQ(out.at(1026).y, titleE + 26);
    EXPECT_EQ(out.at(1012), (FormRect{column, titleE + 22, width, 180 - 15 + 4}));
    const int memo = out.at(1012).Bottom() + 10 + 4;
    EXPECT_EQ(out.at(1014).y, memo);
    EXPECT_EQ(out.at(1013), (FormRect{column, memo - 4, width, 100 - 11 - 20 + 4}));
}

TEST(FormLayout, DivisionsTruncateAndTinyAreasGiveNegativeSizes) {
    // H' = 333: N = 133 - 20 = 113; the memo 66 - h - 20 + 4.
    FormRects out = LayoutControls(Measured(), 400, 433);
    EXPECT_EQ(out.at(1010).height, 113 - 14 + 4);
    EXPECT_EQ(out.at(1013).height, 66 - 11 - 20 + 4);
    // Smaller than the form: the arithmetic goes on; the window clamps.
    out = LayoutControls(Measured(), 10, 120);
    EXPECT_LT(out.at(1020).width, 0);
    EXPECT_LT(out.at(1013).height, 0);
}

}  // namespace
}  // namespace mv::examples
