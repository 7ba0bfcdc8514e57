#include <gtest/gtest.h>

#include "engine/analysis/feature_text.h"
#include "engine/analysis/pos_names.h"

namespace mv {
namespace {

TEST(FeatureText, FillDefaultsReplacesPlaceholders) {
    const int adjective = POSCodeOfName("ADJ");
    struct Case {
        const char* text;
        int segment;
        std::string expected;
    };
    const Case cases[] = {
        {"?1", 0, "01"},                             // first XADJ feature defaults to 0
        {"ABC", 0, "ABC"},                           // nothing to fill: kept whole
        {"", 0, ""},
        {"?", 1, ""},                                // an adjective has no second segment
        {"1??????????????????????????????????", 0, "1" + std::string(30, '_')},  // cut to 31 features
    };
    for (const auto& c : cases) {
        const auto filled = FeatureText::FillDefaults(c.text, c.segment, adjective);
        EXPECT_EQ(filled.text, c.expected) << c.text;
        EXPECT_EQ(filled.segment, c.segment);
    }
    EXPECT_EQ(FeatureText::SegmentTypeOfCategory(POSCodeOfName("VT16bb"), 0), 5);
    EXPECT_EQ(FeatureText::SegmentTypeOfCategory(POSCodeOfName("N"), 2), 8);
}

}  // namespace
}  // namespace mv
