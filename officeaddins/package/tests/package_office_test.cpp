// A package of add-ins inside a real headless office: the start job connects
// the designers whose host key holds LoadBehavior 3, a dispatched command
// reaches its designer, and the office's end disconnects them.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <thread>

#include "officeaddins/common/addin_identity.h"
#include "officeaddins/common/addin_settings.h"
#include "officeaddins/common/command_table.h"
#include "officeaddins/common/tests/addin_log.h"
#include "officeaddins/common/toolbar.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/tests/office_start_limit.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins {
namespace {

using namespace std::chrono_literals;
using office::DocumentKind;

void WriteLoadBehavior(AddinHost host, DWORD value) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, ToNarrow(HostKeyOf(IdentityOf(host)), CP_UTF8).c_str(), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, "LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

bool HasOurToolbar(office::CommandBars& bars) {
    for (const std::u16string& name : bars.Names())
        if (bars.Caption(name) == kToolbarName) return true;
    return false;
}

template <class Test>
bool WaitFor(Test test, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!test()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// The office's own output, for a failure's report.
struct OfficeLogOnFailure {
    std::filesystem::path profile;
    ~OfficeLogOnFailure() {
        if (::testing::Test::HasFailure() && std::filesystem::exists(profile / "office.log"))
            std::cerr << "office.log:\n" << mv::testing::ReadFile(profile / "office.log") << "\n";
    }
};

TEST(PackageInOffice, StartJobConnectsDispatchReachesTheDesignerEndDisconnects) {
    mv::testing::TempDir temp;
    OfficeLogOnFailure report{temp / "profile"};
    testing::AddinLogFolder log;
    WriteLoadBehavior(AddinHost::Word, 3);
    WriteLoadBehavior(AddinHost::Excel, 2);  // not 3: it gets nothing
    office::OfficeSupervisor office(temp / "profile");
    office.AddExtension(MV_TEST_PACKAGE_OXT);
    office.Start();
    int startsBeforeQuit = 0;
    try {
        auto link = office.Connect(office::kOfficeStartLimit);
        office::Application& application = link->application();
        auto writerBars = application.CommandBarsOf(DocumentKind::Text);
        ASSERT_TRUE(HasOurToolbar(*writerBars));
        const auto controls = writerBars->Controls(std::u16string(kToolbarResource));
        ASSERT_EQ(controls.size(), 12u);
        EXPECT_EQ(controls[1].command, u"service:PiloWord.PiloTXWordDesigner?V4_EJTrans");
        EXPECT_FALSE(HasOurToolbar(*application.CommandBarsOf(DocumentKind::Spreadsheet)));

        auto document = application.NewDocument(DocumentKind::Text);
        document->Dispatch(u"service:PiloWord.PiloTXWordDesigner?V4_EJTrans");
        document->Dispatch(u"service:PiloWord.PiloTXWordDesigner?V4_TXOutputMode=訳のみ");
        document->Dispatch(u"service:PiloWord.PiloTXWordDesigner?V4_JETrans");
        document->Dispatch(u"service:PiloExcel.PiloTXExcelDesigner?V4_EJTrans");  // not connected: nothing
        EXPECT_TRUE(WaitFor([&] { return log.Log().find("translation click 1") != std::string::npos; }, 30s));
        const std::string said = log.Log();
        EXPECT_NE(said.find("translation click 0 bilingual\n"), std::string::npos) << said;
        EXPECT_NE(said.find("translation click 1 translation only\n"), std::string::npos) << said;
        EXPECT_EQ(said.find("translation click 0", said.find("translation click 1")), std::string::npos) << said;
        document->Close();

        // The office's own end disconnects: the controls go and the mode is kept.
        WriteLoadBehavior(AddinHost::Word, 0);  // the restart that follows connects nothing
        startsBeforeQuit = office.starts();
        EXPECT_TRUE(application.Quit());
    } catch (const std::exception& error) {
        FAIL() << error.what() << " (office started " << office.starts() << " times)";
    }
    EXPECT_TRUE(WaitFor([] { return GetSetting(u"PiloTXComAddIn", u"WordSetting", u"OutputMode", u"") == u"訳のみ"; },
                        60s));
    // The supervisor starts the office again after its end.
    ASSERT_TRUE(WaitFor([&] { return office.starts() > startsBeforeQuit; }, 60s));
    try {
        auto link = office.Connect(office::kOfficeStartLimit);
        EXPECT_FALSE(HasOurToolbar(*link->application().CommandBarsOf(DocumentKind::Text)));
    } catch (const std::exception& error) {
        FAIL() << error.what() << " (office started " << office.starts() << " times)";
    }
    office.Stop();
}

}  // namespace
}  // namespace mv::officeaddins
