/*
 * Checks how a frame rectangle is placed, stored and read back, and how dictionary menu texts are
 * formed. Placement and encoding are tested as plain value functions, then the same encoding goes
 * through the registry.
 */
#include "examples/editor/frame_settings.h"

#include <gtest/gtest.h>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/editor/editor_settings.h"

namespace mv::examples {
namespace {

// Rectangles are left, top, right, bottom: {624, 100, 1024, 700} is 400 wide and ends at the right
// edge of the work area.
TEST(FrameSettings, PlacementOnTheWorkArea) {
    const FrameRect work{0, 0, 1024, 738};
    struct Case {
        DWORD productType;
        std::optional<FrameRect> stored;
        FrameRect frame;
    };
    // Type 0 replaces a stored rectangle that starts at x 2000, beyond the 1024 wide area. Type 1
    // gives the same result with or without a stored one; type 2 keeps it.
    const Case cases[] = {
        {0, std::nullopt, {200, 100, 800, 738}},
        {0, FrameRect{2000, 50, 2600, 700}, {0, 100, 1024, 700}},
        {1, FrameRect{10, 10, 300, 300}, {624, 100, 1024, 700}},
        {1, std::nullopt, {624, 100, 1024, 700}},
        {2, FrameRect{10, 20, 510, 620}, {10, 20, 510, 620}},
    };
    for (const Case& c : cases) EXPECT_EQ(PlaceFrame(work, c.productType, c.stored), c.frame) << c.productType;
}

TEST(FrameSettings, OnlyASixteenByteBinaryValueIsARectangle) {
    const std::vector<BYTE> good = EncodeWindowPos({200, 100, 800, 738});
    EXPECT_EQ(DecodeWindowPos(REG_BINARY, good), (FrameRect{200, 100, 800, 738}));
    EXPECT_EQ(DecodeWindowPos(REG_SZ, good), std::nullopt);
    // Fifteen bytes here and seventeen below: both neighbours of the valid length are refused.
    EXPECT_EQ(DecodeWindowPos(REG_BINARY, std::vector<BYTE>(good.begin(), good.end() - 1)), std::nullopt);
    std::vector<BYTE> longer = good;
    longer.push_back(0);
    EXPECT_EQ(DecodeWindowPos(REG_BINARY, longer), std::nullopt);

    // Through the registry.
    WriteWindowPos({200, 100, 800, 738});
    EXPECT_EQ(ReadWindowPos(), (FrameRect{200, 100, 800, 738}));
    applet::testing::WriteString(HKEY_CURRENT_USER, std::string(kEditorKey) + "\\Settings", "WindowPos", "abc");
    EXPECT_EQ(ReadWindowPos(), std::nullopt);
}

TEST(FrameSettings, DictionaryItemTexts) {
    // 69 is the character code of E, shown as the menu mnemonic; 0 leaves the mnemonic out.
    EXPECT_EQ(DictionaryMenuText("A", 69), "A(&E)...");
    EXPECT_EQ(DictionaryMenuText("B", 0), "B...");
}

}  // namespace
}  // namespace mv::examples
