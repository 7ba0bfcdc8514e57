// The test extension added to a profile of this test's own, reached from a
// client through a service: URL dispatched in a Writer window.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/tests/office_start_limit.h"
#include "testsupport/temp_dir.h"

namespace mv::office {
namespace {

using namespace std::chrono_literals;

TEST(OfficeExtension, AServiceUrlReachesTheComponentInsideTheOffice) {
    mv::testing::TempDir temp;
    OfficeSupervisor office(temp / "profile");
    office.AddExtension(MV_OFFICE_PROBE_OXT);
    office.Start();
    // Adding an extension while the office runs is refused.
    EXPECT_THROW(office.AddExtension(MV_OFFICE_PROBE_OXT), OfficeError);

    std::unique_ptr<OfficeConnection> link = office.Connect(kOfficeStartLimit);
    std::unique_ptr<Document> document = link->application().NewDocument(DocumentKind::Text);
    document->SetText(u"This is an apple.");
    document->Select(11, 16);
    document->Dispatch(u"service:mv.test.SelectionProbe?TQTrans");
    EXPECT_EQ(document->Text(), u"This is an [TQTrans:apple].");
    document.reset();
    link.reset();
    office.Stop();
}

TEST(OfficeExtension, AnOfficeKilledDuringACommandGivesAnErrorNotAHang) {
    mv::testing::TempDir temp;
    OfficeSupervisor office(temp / "profile");
    office.AddExtension(MV_OFFICE_PROBE_OXT);
    office.Start();
    std::unique_ptr<OfficeConnection> link = office.Connect(kOfficeStartLimit);
    std::unique_ptr<Document> document = link->application().NewDocument(DocumentKind::Text);
    const int starts = office.starts();

    std::thread killer([&] {
        std::this_thread::sleep_for(1s);
        office.Kill();
    });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_THROW(document->Dispatch(u"service:mv.test.SelectionProbe?Hang"), OfficeError);
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_GE(took, 900ms);  // the command ran until the kill
    EXPECT_LT(took, 30s);
    killer.join();

    // The supervisor has started the office again; the next command works.
    document.reset();
    link = office.Connect(kOfficeStartLimit);
    EXPECT_GT(office.starts(), starts);
    document = link->application().NewDocument(DocumentKind::Text);
    document->SetText(u"an apple");
    document->Select(3, 8);
    document->Dispatch(u"service:mv.test.SelectionProbe?TQTrans");
    EXPECT_EQ(document->Text(), u"an [TQTrans:apple]");
}

TEST(OfficeExtension, AFailedAddCarriesUnopkgsText) {
    mv::testing::TempDir temp;
    mv::testing::WriteFile(temp / "broken.oxt", "not a zip");
    OfficeSupervisor office(temp / "profile");
    try {
        office.AddExtension(temp / "broken.oxt");
        FAIL() << "a broken package was added";
    } catch (const OfficeError& e) {
        EXPECT_NE(std::string(e.what()).find("unopkg add failed: "), std::string::npos);
        EXPECT_GT(std::string(e.what()).size(), std::string("unopkg add failed: ").size());
    }
}

}  // namespace
}  // namespace mv::office
