/*
 * Runs searches synchronously over a small store and compares the exact sequence of callbacks with
 * what is expected. MakeSearchParameters turns a type, a query and a tab into parameters,
 * PlanPasses turns those into passes over the examples, and RunSearch reports through a sink that
 * keeps each call as text. The order of the recorded lines matters: the count comes first, then
 * progress and hits, then one closing line.
 */
#include "examples/engine/example_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/cp932_text.h"
#include "testsupport/temp_dir.h"

namespace mv::examples {
namespace {

using mv::testing::Sjis;
using mv::testing::TempDir;
using mv::testing::WriteFile;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Records every call as a short line; cancels after a number of hits when asked.
class RecordingSink : public SearchSink {
public:
    std::int32_t PreSearch(std::int32_t count) override {
        // The returned interval tells the search how many steps lie between two progress calls; at
        // 1000 these small searches report step 0 only.
        calls.push_back("Pre " + std::to_string(count));
        return interval;
    }
    void NotifyCount(std::int32_t progress) override { calls.push_back("N " + std::to_string(progress)); }
    void FoundData(const std::string& id, const std::string&, const std::string&, std::int32_t) override {
        calls.push_back(id);
        // The count is taken down inside the hit itself, so with cancelAfter at 1 the flag is
        // already set when the search returns from its first hit. A null pointer means that the
        // sink does not cancel.
        if (cancel && --cancelAfter == 0) *cancel = true;
    }
    void Done(std::int32_t finish) override { calls.push_back("Done " + std::to_string(finish)); }

    std::vector<std::string> Hits() const {
        std::vector<std::string> hits;
        for (const auto& c : calls)
            if (c.rfind("Pre ", 0) != 0 && c.rfind("N ", 0) != 0 && c.rfind("Done ", 0) != 0) hits.push_back(c);
        return hits;
    }

    std::vector<std::string> calls;
    std::int32_t interval = 1000;
    std::atomic<bool>* cancel = nullptr;
    int cancelAfter = 0;
};

// Four examples: English and Japanese fields, a memo, filings in two tabs.
class Searching : public ::testing::Test {
protected:
    void SetUp() override {
        // C has no English text, and A is filed under 表現別 (tab 3) before 場面別 (tab 2), while B is
        // in tab 2 only. The search cases depend on both facts.
        WriteFile(dir_ / "sys.txt",
                  ToDiskText(Sjis("事例文\tSystem\tA\tMeeting\t会議\tWe MEET at noon.\t正午に会います。\n"
                                  "事例文\tSystem\tB\tmeet again\t再会\tSee you.\tまたね。\n"
                                  "事例文\tUser\tC\tLetter\t手紙\t\t拝啓\n"
                                  "事例文\tSystem\tD\tNoon\t正午\tat noon\t正午に\n"
                                  "カテゴリー\t表現別\tm\ts\tt\tT\tA\n"
                                  "カテゴリー\t場面別\tm\ts\tt\tT\tA\n"
                                  "カテゴリー\t場面別\tm\ts\tt\tT\tB\n")));
        WriteFile(dir_ / "memo.txt", ToDiskText(Sjis("C\t大事な手紙\nD\tnoon memo\n")));
        ASSERT_TRUE(store_.Open((dir_ / "sys.txt").string(), "", (dir_ / "memo.txt").string()));
    }
    // The query is converted to code page 932 because the store holds its texts in that encoding.
    RecordingSink Run(std::int32_t type, const std::string& utf8Query, std::int32_t tab = 0) {
        RecordingSink sink;
        std::atomic<bool> cancel{false};
        RunSearch(&store_, MakeSearchParameters(type, Sjis(utf8Query), tab), cancel, sink);
        return sink;
    }
    TempDir dir_;
    ExampleStore store_;
};

// Each bit of the type adds its own passes: 1 adds 3 and 4, 2 adds 1 and 2, and 4 adds 5. All
// three bits together collapse into the single pass 0, so an example is reported once there and
// not once per field.
TEST(SearchPlan, PassesOfEachType) {
    auto plan = [](std::int32_t type, const char* query) {
        return PlanPasses(MakeSearchParameters(type, query, 0));
    };
    EXPECT_TRUE(plan(0, "x").empty());
    EXPECT_THAT(plan(7, "x"), ElementsAre(0));
    EXPECT_THAT(plan(3, "x"), ElementsAre(3, 4, 1, 2));
    EXPECT_THAT(plan(6 | kEWExmSearchNoCase, "x"), ElementsAre(1, 2, 5));
    EXPECT_THAT(plan(4, ""), ElementsAre(5));
    // An empty query lists the memos only when the type is exactly 4; the case flag or any query
    // text turns it back into an ordinary search.
    EXPECT_TRUE(MakeSearchParameters(4, "", 0).memoListing);
    EXPECT_FALSE(MakeSearchParameters(4 | kEWExmSearchNoCase, "", 0).memoListing);
    EXPECT_FALSE(MakeSearchParameters(4, "x", 0).memoListing);
}

struct SearchCase {
    const char* name;
    std::int32_t type;
    const char* query;
    std::int32_t tab;
    std::vector<std::string> calls;
};

// Makes a failing case print its name instead of a dump of the structure.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class SearchCases : public Searching, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchCases, ReportsTheseCalls) {
    const SearchCase& c = GetParam();
    EXPECT_THAT(Run(c.type, c.query, c.tab).calls, ElementsAreArray(c.calls));
}

// The count in Pre is passes times examples: type 3 has four passes over four examples, hence 16,
// and type 7 one pass, hence 4. The memo listing counts the two memos instead. In the case that
// reports twice, A matches by its text "We MEET" and again by its title "Meeting". The tab filter
// for tab 2 finds only B, because the first row of A is in tab 3.
INSTANTIATE_TEST_SUITE_P(
    Table, SearchCases,
    ::testing::Values(
        SearchCase{"TypeZero", 0, "meet", 0, {"Pre 0", "Done 0"}},
        SearchCase{"EmptyQueryListsMemos", 4, "", 0, {"Pre 2", "N 0", "C", "D", "Done 0"}},
        SearchCase{"EmptyQueryContentFindsEveryTextE", 1, "", 0, {"Pre 8", "N 0", "A", "B", "D", "Done 0"}},
        SearchCase{"AllFieldsOnePass", 7, "noon", 0, {"Pre 4", "N 0", "A", "D", "Done 0"}},
        SearchCase{"ContentAndTitleReportsTwice", 3, "meet", 0, {"Pre 16", "N 0", "A", "A", "B", "Done 0"}},
        SearchCase{"CaseKept", 3 | kEWExmSearchNoCase, "meet", 0, {"Pre 16", "N 0", "B", "Done 0"}},
        SearchCase{"JapaneseFieldsAndMemos", 7, "手紙", 0, {"Pre 4", "N 0", "C", "Done 0"}},
        SearchCase{"JapaneseNotInEnglish", 3, "正午", 0, {"Pre 16", "N 0", "A", "D", "D", "Done 0"}},
        SearchCase{"TabFilterUsesTheFirstRow", 7, "", 2, {"Pre 4", "N 0", "B", "Done 0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Searching, ProgressEveryIntervalAndZeroMeansOne) {
    RecordingSink sink;
    // An interval of 0 would never advance; it is taken as 1. Type 2 makes two passes over four
    // examples, so the steps run from 0 to 7.
    sink.interval = 0;
    std::atomic<bool> cancel{false};
    RunSearch(&store_, MakeSearchParameters(2, Sjis("zzz"), 0), cancel, sink);
    EXPECT_THAT(sink.calls, ElementsAre("Pre 8", "N 0", "N 1", "N 2", "N 3", "N 4", "N 5", "N 6", "N 7", "Done 0"));
}

TEST_F(Searching, CancelStopsTheHitsAndEndsWithUserCancel) {
    RecordingSink sink;
    std::atomic<bool> cancel{false};
    sink.cancel = &cancel;
    sink.cancelAfter = 1;
    RunSearch(&store_, MakeSearchParameters(1, "", 0), cancel, sink);
    // Without the cancel this query would go on to B and D. The closing 1 tells a cancelled search
    // from a finished one, which ends with 0.
    EXPECT_THAT(sink.calls, ElementsAre("Pre 8", "N 0", "A", "Done 1"));
}

TEST(SearchWithoutStore, CountsNothing) {
    RecordingSink sink;
    std::atomic<bool> cancel{false};
    // A null store is accepted: nothing is counted, but the sink still gets its opening and
    // closing calls.
    RunSearch(nullptr, MakeSearchParameters(7, "x", 0), cancel, sink);
    EXPECT_THAT(sink.calls, ElementsAre("Pre 0", "Done 0"));
}

}  // namespace
}  // namespace mv::examples
