// Against a real headless office on a profile of this test's own.
#include <signal.h>

#include <gtest/gtest.h>

#include <set>

#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/tests/office_start_limit.h"
#include "testsupport/temp_dir.h"

namespace mv::office {
namespace {

using namespace std::chrono_literals;

// Gives each test a profile, an office process, a link and one empty text document of its own, so
// a test may kill the office or close the document without touching the others.
class WriterSelection : public ::testing::Test {
protected:
    void SetUp() override {
        office_.Start();
        link_ = office_.Connect(kOfficeStartLimit);
        document_ = link_->application().NewDocument(DocumentKind::Text);
    }
    // Released from the inside out: the document and the link reach into the office process, so
    // they go before it stops.
    void TearDown() override {
        document_.reset();
        link_.reset();
        office_.Stop();
    }

    // Declared before office_, whose initialiser uses its path, and therefore destroyed after it,
    // so the directory outlasts the supervisor.
    mv::testing::TempDir temp_;
    OfficeSupervisor office_{temp_ / "profile"};
    std::unique_ptr<OfficeConnection> link_;
    std::unique_ptr<Document> document_;
};

TEST_F(WriterSelection, ReadsAndReplacesTheSelectedText) {
    document_->SetText(u"This is a pen.\nそれは本です。");
    ASSERT_EQ(document_->Text(), u"This is a pen.\nそれは本です。");

    // Offsets are half-open and a paragraph break counts as one. The first sentence fills 0 to 14,
    // the break sits at 14, and the second paragraph starts at 15. Equal offsets give a cursor,
    // not a selection.
    struct Case {
        std::int32_t start, end;
        SelectionType type;
        std::u16string text;
    } cases[] = {
        {10, 13, SelectionType::Text, u"pen"},
        {5, 5, SelectionType::InsertionPoint, u""},
        {15, 18, SelectionType::Text, u"それは"},
        {0, 14, SelectionType::Text, u"This is a pen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        document_->Select(c.start, c.end);
        std::unique_ptr<Selection> selection = document_->CurrentSelection();
        EXPECT_EQ(selection->Type(), c.type);
        EXPECT_EQ(selection->Text(), c.text);
    }

    document_->Select(10, 13);
    document_->CurrentSelection()->SetText(u"ペン");
    EXPECT_EQ(document_->Text(), u"This is a ペン.\nそれは本です。");
    // The selection now spans the new text, so it can be read back at once.
    std::unique_ptr<Selection> selection = document_->CurrentSelection();
    EXPECT_EQ(selection->Type(), SelectionType::Text);
    EXPECT_EQ(selection->Text(), u"ペン");

    // The document of the active window is the one we made.
    std::unique_ptr<Document> active = link_->application().ActiveDocument();
    // ActiveDocument returns a new wrapper, so the two are compared by kind and text and not by
    // pointer.
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->Kind(), DocumentKind::Text);
    EXPECT_EQ(active->Text(), document_->Text());
}

TEST_F(WriterSelection, OfficeFailuresBecomeOfficeErrors) {
    document_->SetText(u"short");
    try {
        // The text has five characters: the move to 2 succeeds, the 48 further steps do not.
        document_->Select(2, 50);
        FAIL() << "a range past the end was selected";
    } catch (const OfficeError& e) {
        EXPECT_EQ(e.kind(), OfficeErrorKind::IndexOutOfBounds);
    }
    // Refused by the argument check, before the office is asked.
    EXPECT_THROW(document_->Select(3, 2), OfficeError);

    // A closed document is disposed: the office's exception arrives as ours.
    document_->Close();
    try {
        (void)document_->Text();
        FAIL() << "a closed document answered";
    } catch (const OfficeError& e) {
        EXPECT_TRUE(e.kind() == OfficeErrorKind::Disposed || e.kind() == OfficeErrorKind::Runtime) << e.number();
        EXPECT_GT(e.number(), 0);
    }
}

TEST_F(WriterSelection, AKilledOfficeGivesAnErrorAndIsStartedAgain) {
    document_->SetText(u"before");
    // Read before the kill, so that the count must have grown once the office is back.
    const int starts = office_.starts();
    office_.Kill();
    // The document still refers to the dead process, and the call has to fail instead of waiting
    // for an answer.
    EXPECT_THROW((void)document_->Text(), OfficeError);

    // The old document belongs to the dead office, so it is dropped before the link is replaced;
    // Connect then waits for the restarted one.
    document_.reset();
    link_ = office_.Connect(kOfficeStartLimit);
    EXPECT_GT(office_.starts(), starts);
    std::unique_ptr<Document> again = link_->application().NewDocument(DocumentKind::Text);
    again->SetText(u"after");
    EXPECT_EQ(again->Text(), u"after");
}

TEST_F(WriterSelection, OpenDocumentsAreListedUntilClosed) {
    std::unique_ptr<Document> second = link_->application().NewDocument(DocumentKind::Text);
    document_->SetText(u"first");
    second->SetText(u"second");
    // A multiset ignores the order in which the office lists its documents but still notices one
    // listed twice.
    auto texts = [&] {
        std::multiset<std::u16string> found;
        for (const auto& document : link_->application().Documents()) {
            EXPECT_EQ(document->Kind(), DocumentKind::Text);
            found.insert(document->Text());
        }
        return found;
    };
    EXPECT_EQ(texts(), (std::multiset<std::u16string>{u"first", u"second"}));
    second->Close();
    EXPECT_EQ(texts(), (std::multiset<std::u16string>{u"first"}));
}

TEST(OfficeSupervisor, StopEndsTheOfficeByItsPid) {
    mv::testing::TempDir temp;
    OfficeSupervisor office(temp / "profile");
    office.Start();
    (void)office.Connect(kOfficeStartLimit);
    // Kept before Stop, after which pid() gives 0.
    const pid_t pid = office.pid();
    ASSERT_GT(pid, 0);
    office.Stop();
    EXPECT_EQ(office.pid(), 0);
    // Signal 0 delivers nothing and only asks whether the process exists. An ended child that
    // nobody has waited for would still count as existing, so this also shows that it was reaped.
    EXPECT_NE(::kill(pid, 0), 0);
    // A stopped supervisor refuses to connect; the short limit keeps the test from waiting long.
    EXPECT_THROW((void)office.Connect(1s), OfficeError);
}

}  // namespace
}  // namespace mv::office
