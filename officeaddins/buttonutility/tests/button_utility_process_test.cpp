// The add-ins' panel commands asking the utility in its own process, started
// by COM, which ends with its last client.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>

#include "officeaddins/buttonutility/tests/panel_components.h"
#include "officeaddins/common/addin_identity.h"
#include "officeaddins/common/panel_command.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"

namespace mv::officeaddins {
namespace {

using namespace std::chrono_literals;

constexpr char kUtilityClass[] = "{69827496-6C6E-4312-AA8A-0D050A9939FA}";

TEST(ButtonUtilityProcessTest, ThePanelCommandLearnsItsComponentFromTheUtilitysProcess) {
    // Set before any process is started, so that a Qt program inheriting this environment needs no
    // display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("TenzoAddinBtnUtil", {"/RegServer"}));
    testing::RegisterPanelComponent({"Set.Late", 80, 20, "後"});
    testing::RegisterPanelComponent({"Set.Early", 80, 10, "先"});
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    com::SetLocalServersRunApart(true);
    {
        // The inner scope destroys the panel command before the wait and before CoUninitialize, so
        // it does not outlive the apartment it was used in.
        PanelCommand panel(IdentityOf(AddinHost::Word));
        ASSERT_TRUE(panel.ConnectButtonUtility());
        EXPECT_TRUE(mv::testing::ClassOffered(kUtilityClass));
        EXPECT_EQ(u"Set.Early", panel.GetPanelProgID(80));
        EXPECT_EQ(0, panel.GetPanelOption(80));
        // This test registers nothing for group 70, and the answer is an empty string.
        EXPECT_EQ(u"", panel.GetPanelProgID(70));
        panel.ReleaseButtonUtility();
    }
    // The other process ends some time after the release, so the test waits up to ten seconds for
    // the class to disappear instead of looking once.
    EXPECT_TRUE(mv::testing::WaitUntilClassOffered(kUtilityClass, false, 10s));
    com::SetLocalServersRunApart(false);
    CoUninitialize();
}

}  // namespace
}  // namespace mv::officeaddins
