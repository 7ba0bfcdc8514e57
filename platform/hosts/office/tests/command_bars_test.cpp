// Toolbars of a program's UI configuration, against a real office: what is
// stored outlives the office process.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/tests/office_start_limit.h"
#include "testsupport/temp_dir.h"

namespace mv::office {
namespace {

using namespace std::chrono_literals;

// One name for all three office runs, so each run looks for the bar the first one stored.
const std::u16string kBar = u"private:resource/toolbar/custom_mvtest";

// Searches the full listing, so that Names() is checked apart from Has().
bool Listed(CommandBars& bars, const std::u16string& bar) {
    const std::vector<std::u16string> names = bars.Names();
    return std::find(names.begin(), names.end(), bar) != names.end();
}

// Three office runs share one profile: the first stores a bar, the second reads it back and
// deletes it, the third finds it gone. The restarts matter, since a bar read back in the same
// process could come from memory alone.
TEST(CommandBars, StoredBarsOutliveTheOfficeAndDeletedOnesStayGone) {
    mv::testing::TempDir temp;
    OfficeSupervisor office(temp / "profile");
    office.Start();
    // The last control sets the flag that the other two leave false, so the comparison after the
    // restart covers both values.
    const std::vector<CommandBarControl> controls = {
        {u"英和", u"service:mv.test.SelectionProbe?TQTrans", false},
        {u"和英", u"service:mv.test.SelectionProbe?TWTrans", false},
        {u"ヘルプ", u"service:mv.test.SelectionProbe?Help", true},
    };
    {
        std::unique_ptr<OfficeConnection> link = office.Connect(kOfficeStartLimit);
        std::unique_ptr<CommandBars> bars = link->application().CommandBarsOf(DocumentKind::Text);
        EXPECT_FALSE(bars->Has(kBar));
        bars->Set(kBar, u"テンゾ英和！ルリズ翻訳", controls);
        // Stored before the office stops, as the next process shares only the profile with this
        // one.
        bars->Store();
        // Another program's configuration is its own.
        EXPECT_FALSE(link->application().CommandBarsOf(DocumentKind::Spreadsheet)->Has(kBar));
    }
    // The block above has already let go of the bars and the link, in that order, before their
    // office ends.
    office.Stop();
    office.Start();
    {
        std::unique_ptr<OfficeConnection> link = office.Connect(kOfficeStartLimit);
        std::unique_ptr<CommandBars> bars = link->application().CommandBarsOf(DocumentKind::Text);
        // An assertion that ends the test, because the reads below need the bar: Controls throws
        // for an absent one.
        ASSERT_TRUE(bars->Has(kBar));
        EXPECT_TRUE(Listed(*bars, kBar));
        EXPECT_EQ(bars->Caption(kBar), u"テンゾ英和！ルリズ翻訳");
        EXPECT_EQ(bars->Controls(kBar), controls);

        // Set replaces what a bar held.
        bars->Set(kBar, u"テンゾ英和！ルリズ翻訳", {controls[0]});
        EXPECT_EQ(bars->Controls(kBar), std::vector<CommandBarControl>{controls[0]});
        bars->Delete(kBar);
        // The deletion needs storing too, or the third run could still find the bar in the
        // profile.
        bars->Store();
        EXPECT_FALSE(bars->Has(kBar));
        EXPECT_THROW(bars->Controls(kBar), OfficeError);
    }
    office.Stop();
    office.Start();
    std::unique_ptr<OfficeConnection> link = office.Connect(kOfficeStartLimit);
    std::unique_ptr<CommandBars> bars = link->application().CommandBarsOf(DocumentKind::Text);
    EXPECT_FALSE(bars->Has(kBar));
    EXPECT_FALSE(Listed(*bars, kBar));
}

}  // namespace
}  // namespace mv::office
