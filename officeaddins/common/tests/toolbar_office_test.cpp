// The designers' toolbar in a real headless office: Writer, Impress and Calc
// each get it, a killed office leaves it to be found and updated in place at
// the next connection, and a normal end removes it for good.

#include <gtest/gtest.h>

#include <algorithm>

#include "officeaddins/common/addin_designer.h"
#include "officeaddins/common/addin_settings.h"
#include "officeaddins/common/tests/addin_log.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/tests/office_start_limit.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins {
namespace {

using office::CommandBarControl;
using office::DocumentKind;

const std::u16string kUserBar = u"private:resource/toolbar/custom_toolbar_user";

// Stands in for a real add-in: a translation command only notes its direction, so the test can
// check which commands arrived without translating anything.
class QuietDesigner final : public AddinDesigner {
public:
    QuietDesigner(AddinHost host, DocumentKind kind) : AddinDesigner(IdentityOf(host), kind) {}
    std::vector<int> translations;

protected:
    void OnTranslate(std::int16_t direction) override { translations.push_back(direction); }
};

struct Host {
    AddinHost host;
    DocumentKind kind;
};
// Each add-in identity is paired with the document kind whose bars it changes. Steps that concern
// only Writer pick out the Text row.
const Host kHosts[] = {{AddinHost::Word, DocumentKind::Text},
                       {AddinHost::PowerPoint2002, DocumentKind::Presentation},
                       {AddinHost::Excel, DocumentKind::Spreadsheet}};

// Builds the expected toolbar from the command table, one control per row. The command depends on
// the ProgID, so the three programs have different expectations.
std::vector<CommandBarControl> TableControls(std::u16string_view progId) {
    std::vector<CommandBarControl> controls;
    for (int row = 0; row < kControlCount; ++row)
        controls.push_back({std::u16string(CommandTable::ControlCaptions(row)),
                            CommandOfKey(progId, CommandTable::ControlKeys(row)), CommandTable::ControlBeginGroups(row)});
    return controls;
}

// The bars captioned as the add-in's toolbar.
std::vector<std::u16string> OurBars(office::CommandBars& bars) {
    // Searches by caption instead of resource name, so a second toolbar added under another name
    // would be found as well.
    std::vector<std::u16string> ours;
    for (const std::u16string& name : bars.Names())
        if (bars.Caption(name) == kToolbarName) ours.push_back(name);
    return ours;
}

// Runs three office sessions on one profile: the first is killed, the second ends normally, and
// the third shows what was left behind.
TEST(ToolbarInOffice, ConnectionCrashAndNormalEnd) {
    mv::testing::TempDir temp;
    testing::AddinLogFolder log;
    office::OfficeSupervisor office(temp / "profile");
    office.Start();
    {
        SCOPED_TRACE("first connection in each program");
        auto link = office.Connect(office::kOfficeStartLimit);
        {
            // The previous version's control in a submenu of Writer's menu bar.
            auto bars = link->application().CommandBarsOf(DocumentKind::Text);
            std::vector<CommandBarControl> menus = bars->Controls(office::kMenuBar);
            ASSERT_FALSE(menus.empty());
            ASSERT_FALSE(menus[0].children.empty());
            menus[0].children.push_back({u"英和翻訳", u"service:Old.Addin?TQTrans", true});
            bars->Set(office::kMenuBar, u"", menus);
            // Proves that the old control really is in the menu, since the later check for its
            // removal would otherwise pass without testing anything.
            ASSERT_EQ(bars->Controls(office::kMenuBar)[0].children.back().command, u"service:Old.Addin?TQTrans");
        }
        for (const Host& h : kHosts) {
            // Goes out of scope without OnDisconnection, so the toolbar stays for the steps that
            // follow.
            QuietDesigner designer(h.host, h.kind);
            designer.SetFaceFolder(MV_OFFICEADDINS_FACES_DIR);
            designer.OnConnection(link->application());
            auto bars = link->application().CommandBarsOf(h.kind);
            EXPECT_TRUE(bars->IsShownDockedAtTop(std::u16string(kToolbarResource)));
            for (int row = 0; row < kControlCount; ++row) {
                // The control in row 0 is expected to have no image, all later rows to have one.
                EXPECT_EQ(bars->HasImage(CommandOfKey(IdentityOf(h.host).progId, CommandTable::ControlKeys(row))),
                          row > 0)
                    << row;
            }
            ASSERT_EQ(OurBars(*bars), std::vector<std::u16string>{std::u16string(kToolbarResource)});
            EXPECT_EQ(bars->Controls(std::u16string(kToolbarResource)), TableControls(IdentityOf(h.host).progId));
            if (h.kind == DocumentKind::Text) {
                EXPECT_NE(bars->Controls(office::kMenuBar)[0].children.back().command, u"service:Old.Addin?TQTrans");
            }
        }
        // The user moves the translation button of Writer to a bar of their own and renames it.
        auto bars = link->application().CommandBarsOf(DocumentKind::Text);
        std::vector<CommandBarControl> ours = bars->Controls(std::u16string(kToolbarResource));
        // Copied before the erase, which shifts the later controls down by one. Only the caption
        // changes; the command stays, and still identifies the button.
        CommandBarControl moved = ours[1];
        moved.caption = u"mine";
        ours.erase(ours.begin() + 1);
        bars->Set(std::u16string(kToolbarResource), std::u16string(kToolbarName), ours);
        bars->Set(kUserBar, u"User", {{u"Save", u".uno:Save", false}, moved});
        // Saves the changed bars now, because the kill that follows gives the office no chance to
        // do so.
        bars->Store();
    }
    office.Kill();  // no disconnection runs
    {
        SCOPED_TRACE("after a killed office");
        auto link = office.Connect(office::kOfficeStartLimit);
        QuietDesigner designer(AddinHost::Word, DocumentKind::Text);
        designer.OnConnection(link->application());
        auto bars = link->application().CommandBarsOf(DocumentKind::Text);
        // One bar, not two: the connection has to reuse the toolbar that the killed session left.
        EXPECT_EQ(OurBars(*bars).size(), 1u);
        std::vector<CommandBarControl> expected = TableControls(IdentityOf(AddinHost::Word).progId);
        const CommandBarControl button = expected[1];
        // The moved button must not return to the add-in's toolbar. It is expected on the user's
        // bar instead, with the table's caption in place of "mine", which shows that it was
        // updated where it stood.
        expected.erase(expected.begin() + 1);
        EXPECT_EQ(bars->Controls(std::u16string(kToolbarResource)), expected);
        EXPECT_EQ(bars->Controls(kUserBar), (std::vector<CommandBarControl>{{u"Save", u".uno:Save", false}, button}));
        EXPECT_TRUE(designer.HasControl(1));
        designer.OnCommand(u"V4_EJTrans");
        designer.OnCommand(u"V4_TXOutputMode=訳のみ");
        // Two commands were sent but only V4_EJTrans translates, with direction 0. The other one
        // changes the output mode, which is checked at the end.
        EXPECT_EQ(designer.translations, std::vector<int>{0});

        SCOPED_TRACE("normal end");
        designer.OnDisconnection(0);
        // The killed session left toolbars in the other two programs as well, so each is connected
        // once more and then disconnected normally. Writer's designer has already been through
        // this.
        for (const Host& h : kHosts) {
            if (h.kind == DocumentKind::Text) continue;
            QuietDesigner other(h.host, h.kind);
            other.OnConnection(link->application());
            other.OnDisconnection(0);
        }
    }
    // A fresh start shows that the removal was stored in the profile and did not just affect the
    // running session.
    office.Stop();
    office.Start();
    auto link = office.Connect(office::kOfficeStartLimit);
    for (const Host& h : kHosts) {
        auto bars = link->application().CommandBarsOf(h.kind);
        EXPECT_TRUE(OurBars(*bars).empty());
        EXPECT_FALSE(bars->HasImage(CommandOfKey(IdentityOf(h.host).progId, u"V4_EJTrans")));
        if (h.kind == DocumentKind::Text) {
            // The user's own bar and its Save button survive; only the add-in's button is gone
            // from it.
            EXPECT_EQ(bars->Controls(kUserBar), (std::vector<CommandBarControl>{{u"Save", u".uno:Save", false}}));
        }
    }
    // The default passed is empty, so both values must really be stored. Word has the mode chosen
    // above, while Excel, which received no command, has 対訳.
    EXPECT_EQ(GetSetting(u"PiloTXComAddIn", u"WordSetting", u"OutputMode", u""), u"訳のみ");
    EXPECT_EQ(GetSetting(u"PiloTXComAddIn", u"ExcelSetting", u"OutputMode", u""), u"対訳");
    EXPECT_EQ(log.Log(), "");
}

}  // namespace
}  // namespace mv::officeaddins
