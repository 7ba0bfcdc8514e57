/*
 * Passes tokens through and, in one of the two width modes, rewrites the stored text of numbers
 * and words under the same token; other types and tokens without text go by untouched.
 */
#include "engine/translator/digit_converter.h"

#include <string>

#include "engine/analysis/alphanumeric_width.h"
#include "engine/pipeline/token_text_store.h"

namespace mv {

Token DigitConverter::NextToken() {
    const Token token = link_->NextToken();
    if (mode_ != kHalfWidth && mode_ != kFullWidth) return token;
    using namespace tokentype;
    const std::uint32_t type = TokenTypeOf(token);
    if (type != Number && type != Word && type != NumberSequence && type != PhoneNumber) return token;
    const char16_t* text = nullptr;
    std::size_t length = 0;
    if (!tokenTextStore_ || !tokenTextStore_->GetTextAndLength(token, &text, &length) || !text) return token;
    // The conversion works on a copy, apart from the store that SetText writes to.
    std::u16string converted(text, length);
    const bool changed =
        mode_ == kHalfWidth ? ToHalfWidthAlphanumerics(converted) : ToFullWidthAlphanumerics(converted);
    if (changed) tokenTextStore_->SetText(token, converted);
    return token;
}

}  // namespace mv
