// The main window on the real document over a scripted registry with made-up
// host installations: the add-in page offers exactly the hosts found.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "addinsetup/window/addin_setup_view.h"
#include "addinsetup/window/document_commands.h"
#include "addinsetup/window/main_frame.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "testsupport/temp_dir.h"

namespace mv::addinsetup {
namespace {

using client::testing::QtTest;
using namespace mv::addinsetup::testing;

TEST_F(QtTest, AddinPageOffersTheHostsFoundOnTheMachine) {
    mv::testing::TempDir temp;
    FakeOffice(temp.path() / "lo", "7.4.7.2");
    FakeThunderbird(temp.path() / "tb", "128.5.0esr");
    WriteInstallationData((temp.path() / "addins").string());
    CPiloAddinSetupDoc::Setup setup;
    setup.places = HostPlaces{};
    setup.places.officeRoots = {(temp.path() / "lo").string()};
    setup.places.thunderbirdRoots = {(temp.path() / "tb").string()};
    CPiloAddinSetupDoc doc(setup);
    DocumentCommands commands(doc);
    CMainFrame frame(commands, 1);
    frame.View()->OnInitialUpdate();
    frame.View()->ShowAddinPage();
    // Writer, Calc, Thunderbird and Impress; the rows without a host here stay gray.
    const struct {
        int check, command;
        bool offered;
    } rows[] = {{1061, 32825, true},  {1062, 32826, true},  {1063, 32827, true}, {1064, 32830, true},
                {1065, 32828, false}, {1066, 32829, false}, {1067, 32831, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.check);
        EXPECT_EQ(frame.View()->Check(row.check)->isEnabled(), row.offered);
        EXPECT_FALSE(frame.View()->Check(row.check)->isChecked());
        EXPECT_EQ(frame.Action(row.command)->isEnabled(), row.offered);
    }
    EXPECT_EQ(frame.Action(32775)->text().isEmpty(), false);
}

}  // namespace
}  // namespace mv::addinsetup
