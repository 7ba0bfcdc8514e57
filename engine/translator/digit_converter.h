#pragma once
// Reformats the letters and digits of the output's numbers and words: to
// half width, to full width, or not at all. Tokens keep their identity;
// only a changed text is stored again.

#include <cstdint>

#include "engine/pipeline/filter.h"

namespace mv {

class DigitConverter : public Filter {
public:
    static constexpr std::int32_t kUnchanged = 0;
    static constexpr std::int32_t kHalfWidth = 1;
    static constexpr std::int32_t kFullWidth = 2;

    explicit DigitConverter(Producer* link = nullptr) { SetLink(link); }

    void SetMode(std::int32_t mode) { mode_ = mode; }
    std::int32_t Mode() const { return mode_; }

    Token NextToken() override;

private:
    std::int32_t mode_ = kUnchanged;
};

}  // namespace mv
