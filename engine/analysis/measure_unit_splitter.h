#pragma once
// Splits a word made of a number and a unit (10km, 1.5GB) into a Number
// token and a Word token for the unit, so that the analysis sees both.

#include <deque>
#include <string_view>

#include "engine/analysis/word_test_tables_data.h"
#include "engine/pipeline/filter.h"

namespace mv {

// At least one digit, and nothing but digits and periods.
bool IsNumberText(std::u16string_view text);
// The row whose written form is exactly the text (case matters), or null.
const MeasureUnit* FindMeasureUnit(std::u16string_view text);

class MeasureUnitSplitter : public Filter {
public:
    explicit MeasureUnitSplitter(Producer* source = nullptr, TokenTextStore* store = nullptr,
                                 TokenIdGenerator* generator = nullptr);

    Token NextToken() override;

private:
    std::deque<Token> pending_;
};

}  // namespace mv
