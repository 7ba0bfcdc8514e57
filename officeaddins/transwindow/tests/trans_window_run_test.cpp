// One translation window run with a translator that upper-cases.

#include <gtest/gtest.h>

#include "officeaddins/transwindow/trans_window_run.h"

namespace mv::officeaddins {
namespace {

// Records each paragraph before deciding whether to fail, so a refused one is still the last
// entry. The list is held by pointer, so copies of this functor write to the test's own vector; it
// must not be null when a translation runs.
struct Upper {
    std::vector<std::u16string>* seen;
    std::u16string failOn;
    bool operator()(const std::u16string& paragraph, std::u16string& translation) const {
        seen->push_back(paragraph);
        if (paragraph == failOn) return false;
        translation = paragraph;
        for (char16_t& c : translation)
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        return true;
    }
};

TEST(TransWindowRun, ModesFormTheText) {
    struct Case {
        std::int32_t mode;
        std::u16string text;
        std::u16string result;
    };
    // Only mode 3 is bilingual; -1 and 7 act like 2. Line breaks of each kind are kept as they
    // came. The blank line in the fifth case is copied once and not sent to the translator, which
    // would refuse it here because failOn is empty.
    const std::vector<Case> cases = {
        {2, u"a pen.", u"A PEN."},
        {-1, u"one\r\ntwo", u"ONE\r\nTWO"},
        {7, u"one\rtwo\n", u"ONE\rTWO\n"},
        {3, u"one\r\ntwo", u"one\r\nONE\r\ntwo\r\nTWO"},
        {3, u"one\r\n\r\ntwo\n", u"one\r\nONE\r\n\r\ntwo\nTWO\n"},
        {3, u"", u""},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> seen;
        TransWindowRun run(Upper{&seen, {}});
        run.SetGenerateMode(c.mode);
        run.StartTranslation(static_cast<std::int32_t>(c.text.size()));
        EXPECT_EQ(run.ExecuteTranslation(c.text), 1);
        EXPECT_EQ(run.GetTranslatedText(), c.result) << c.mode;
        // Holds for the empty text too, where both are equal without any paragraph being
        // translated.
        EXPECT_EQ(run.Position(), run.Upper());
    }
}

TEST(TransWindowRun, FailureAndStop) {
    std::vector<std::u16string> seen;
    TransWindowRun run(Upper{&seen, u"bad"});
    run.SetTitle(u"英和翻訳");
    run.StartTranslation(10);
    ASSERT_EQ(run.ExecuteTranslation(u"good"), 1);
    // "fine" is translated, "bad" fails and "later" is not tried. The half-finished result is
    // dropped, so the text of the previous call remains.
    EXPECT_EQ(run.ExecuteTranslation(u"fine\nbad\nlater"), 0);
    EXPECT_EQ(run.GetTranslatedText(), u"GOOD");  // the last result stays
    EXPECT_EQ(seen.back(), u"bad");               // nothing after the failure
    run.RequestStop();
    // The stop is seen before the translator is called, so the list of paragraphs doesn't grow.
    EXPECT_EQ(run.ExecuteTranslation(u"more"), -1);
    EXPECT_EQ(seen.back(), u"bad");
    run.StopTranslation();
    EXPECT_FALSE(run.IsOpen());
    run.StartTranslation(3);  // a new run forgets the Stop
    EXPECT_EQ(run.ExecuteTranslation(u"ok"), 1);
}

TEST(TransWindowRun, ProgressStaysInItsRange) {
    // The null list is allowed only because this test never translates.
    TransWindowRun run(Upper{nullptr, {}});
    run.StartTranslation(0);
    run.SetRange(0, 36);
    run.SetStep(5);
    // Ten steps of 5 would reach 50; the position stops at 36.
    for (int i = 0; i < 10; ++i) run.StepIt();
    EXPECT_EQ(run.Position(), 36);
    run.SetPos(-4);
    EXPECT_EQ(run.Position(), 0);
    run.SetRange(10, 5);  // an upper bound below the lower one is the lower one
    EXPECT_EQ(run.Upper(), 10);
    EXPECT_EQ(run.Position(), 10);
}

}  // namespace
}  // namespace mv::officeaddins
