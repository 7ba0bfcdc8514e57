// Range adjustment and line-break conversion with adjusters.

#include <gtest/gtest.h>

#include <vector>

#include "engine/pipeline/client/dict_source_info.h"
#include "engine/pipeline/client/text_offset_adjuster.h"

namespace mv {
namespace {

struct RangeCase {
    TextRange before;
    std::uint32_t position;
    std::uint32_t delta;
    bool extend;
    TextRange after;
};

class AdjustTextRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(AdjustTextRangeTest, MovesOrResizesAsTheChangeRequires) {
    const RangeCase& c = GetParam();
    TextRange range = c.before;
    AdjustTextRange(range, c.position, c.delta, c.extend);
    EXPECT_EQ(range, c.after);
}

constexpr std::uint32_t kMinusOne = 0xFFFFFFFFu;

INSTANTIATE_TEST_SUITE_P(
    Cases, AdjustTextRangeTest,
    ::testing::Values(
        // A CR inserted before the LF at 5, joining a range that starts there.
        RangeCase{{5, 1}, 5, 1, true, {5, 2}}, RangeCase{{6, 3}, 5, 1, true, {7, 3}},
        RangeCase{{3, 2}, 5, 1, true, {3, 2}}, RangeCase{{3, 3}, 5, 1, true, {3, 4}},
        // Without extend, an insertion at a range's start moves it.
        RangeCase{{5, 1}, 5, 1, false, {6, 1}},
        // A removed unit at 2: ranges across it shrink, ranges behind it move.
        RangeCase{{1, 2}, 2, kMinusOne, false, {1, 1}}, RangeCase{{3, 1}, 2, kMinusOne, false, {2, 1}},
        RangeCase{{1, 1}, 2, kMinusOne, false, {1, 1}}, RangeCase{{2, 1}, 2, kMinusOne, false, {1, 1}}));

// Records every call, for the order and arguments of the conversions.
class LoggingAdjuster : public TextOffsetAdjuster {
public:
    struct Call {
        std::uint32_t position;
        std::uint32_t delta;
        bool extend;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    void AdjustOffsets(std::uint32_t position, std::uint32_t delta, bool extend) override {
        calls.push_back({position, delta, extend});
    }
};

TEST(LineBreaks, ToLFTurnsPairsAndLoneCRsIntoLFAndReportsOnlyRemovedUnits) {
    LoggingAdjuster adjuster;
    EXPECT_EQ(ConvertLineBreaksToLF(u"a\r\nb\rc\r\n\r", adjuster), u"a\nb\nc\n\n");
    EXPECT_EQ(adjuster.calls, (std::vector<LoggingAdjuster::Call>{{2, kMinusOne, false}, {6, kMinusOne, false}}));
}

TEST(LineBreaks, ToCRLFReportsEveryInsertedCRAsExtending) {
    LoggingAdjuster adjuster;
    EXPECT_EQ(ConvertLineBreaksToCRLF(u"a\nb\n", adjuster), u"a\r\nb\r\n");
    EXPECT_EQ(adjuster.calls, (std::vector<LoggingAdjuster::Call>{{1, 1, true}, {4, 1, true}}));
}

TEST(LineBreaks, CorrespondenceRangesFollowTheTextBothWays) {
    std::vector<DictSourceInfo> infos{
        DictSourceInfo({{3, 1}, {1, 2}, {1, 1}}, {{0, 1}}, {}),
    };
    TextOffsetAdjuster_DictSourceInfo sourceSide(infos, true);
    EXPECT_EQ(ConvertLineBreaksToLF(u"a\r\nb", sourceSide), u"a\nb");
    EXPECT_EQ(infos[0].SourceRanges(), (std::vector<TextRange>{{2, 1}, {1, 1}, {1, 1}}));
    EXPECT_EQ(infos[0].TargetRanges(), (std::vector<TextRange>{{0, 1}})) << "the other side is left alone";

    // And back: the word "b" (2, 1) moves behind the CR, the line break (1, 1) covers it.
    TextOffsetAdjuster_DictSourceInfo back(infos, true);
    EXPECT_EQ(ConvertLineBreaksToCRLF(u"a\nb", back), u"a\r\nb");
    EXPECT_EQ(infos[0].SourceRanges(), (std::vector<TextRange>{{3, 1}, {1, 2}, {1, 2}}));
}

}  // namespace
}  // namespace mv
