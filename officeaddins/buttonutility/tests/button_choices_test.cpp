// Which component serves a panel button: the component list's group of the
// command number, the lowest Order first, the user's pick per host while it
// is installed.

#include <gtest/gtest.h>

#include "officeaddins/buttonutility/button_choices.h"
#include "officeaddins/buttonutility/tests/panel_components.h"

namespace mv::officeaddins {
namespace {

using testing::PanelComponent;

TEST(ButtonChoicesTest, TheLowestOrderOfTheGroupOrThePickWhileItIsInstalled) {
    for (const PanelComponent& component : {PanelComponent{"Set.Late", 80, 20, "後"},
                                            PanelComponent{"Set.Early", 80, 10, "先"},
                                            PanelComponent{"Set.Gone", 80, 5, "無", false},
                                            PanelComponent{"Tool.Only", 70, 1, "七十"},
                                            PanelComponent{"Read.One", 20, 3, "読"}})
        testing::RegisterPanelComponent(component);

    // Set.Gone has the lowest order of group 80, but its server file does not exist, so only two
    // candidates remain, order 10 before order 20.
    const std::vector<ButtonCandidate> candidates = ButtonCandidates(80);
    ASSERT_EQ(2u, candidates.size());
    EXPECT_EQ("Set.Early", candidates[0].progId);
    EXPECT_EQ("先", candidates[0].text);
    EXPECT_EQ("Set.Late", candidates[1].progId);

    struct Case {
        const char* name;
        const char* pick;  // null: nothing picked
        std::int16_t command;
        const char* expected;
    } cases[] = {
        {"nothing picked: the lowest order", nullptr, 80, "Set.Early"},
        {"a pick of the group", "Set.Late", 80, "Set.Late"},
        {"a pick that is not installed", "Set.Gone", 80, "Set.Early"},
        {"a pick of another group", "Read.One", 80, "Set.Early"},
        {"the seventh button's old number names another group", nullptr, 70, "Tool.Only"},
        {"a group without components", nullptr, 60, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty ProgID means no pick, so each case overwrites what an earlier one left for the
        // same command. A pick is stored even when it cannot serve the button: Set.Gone is read
        // back unchanged below, and only ButtonProgId falls back to Set.Early.
        ASSERT_TRUE(PickComponent("Word", c.command, c.pick ? c.pick : ""));
        EXPECT_EQ(c.pick ? c.pick : "", PickedComponent("Word", c.command));
        EXPECT_EQ(c.expected, ButtonProgId("Word", c.command));
    }

    // Picks are per host.
    ASSERT_TRUE(PickComponent("Excel", 80, "Set.Late"));
    // Word's last stored pick for command 80 is Read.One from the fourth case. It belongs to group
    // 20, so Word still gets the lowest order while Excel gets its own pick.
    EXPECT_EQ("Set.Early", ButtonProgId("Word", 80));
    EXPECT_EQ("Set.Late", ButtonProgId("Excel", 80));
}

TEST(ButtonChoicesTest, AHostThatCannotNameAKeyKeepsNoPick) {
    testing::RegisterPanelComponent({"Set.Early", 80, 10, "先"});
    // Each of these names is refused on writing and reads back as no pick, yet the button still
    // resolves to the component with the lowest order.
    for (const char* host : {"", "..", "Word\\80", "."}) {
        SCOPED_TRACE(host);
        EXPECT_FALSE(PickComponent(host, 80, "Set.Early"));
        EXPECT_EQ("", PickedComponent(host, 80));
        EXPECT_EQ("Set.Early", ButtonProgId(host, 80));
    }
}

}  // namespace
}  // namespace mv::officeaddins
