/*
 * Pulls tokens from the linked producer and replaces a word such as 10km with a Number token
 * followed by a Word token for the unit. One call returns one token, so the unit waits in pending_
 * and goes out on the next call, before the producer is asked again. Tokens that do not split pass
 * through unchanged.
 */
#include "engine/analysis/measure_unit_splitter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"

namespace mv {

namespace {

bool IsNumberChar(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'.'; }

}  // namespace

// all_of accepts an empty text, so any_of is what rejects it, along with texts of periods only.
// Several periods are allowed: "1.2.3" passes.
bool IsNumberText(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), IsNumberChar) &&
           std::any_of(text.begin(), text.end(), [](char16_t c) { return c != u'.'; });
}

const MeasureUnit* FindMeasureUnit(std::u16string_view text) {
    // Every unit is ASCII, so a text with any other character is none.
    if (!std::all_of(text.begin(), text.end(), [](char16_t c) { return c > 0 && c < 0x80; })) return nullptr;
    // Each character is below 0x80 here, so narrowing to char loses nothing.
    std::string narrow(text.begin(), text.end());
    for (int i = 0; i < word_test_data::kMeasureUnitCount; ++i) {
        if (narrow == word_test_data::kMeasureUnits[i].written) return &word_test_data::kMeasureUnits[i];
    }
    return nullptr;
}

MeasureUnitSplitter::MeasureUnitSplitter(Producer* source, TokenTextStore* store, TokenIdGenerator* generator) {
    SetLink(source);
    SetTokenTextStore(store);
    SetTokenIdGenerator(generator);
}

Token MeasureUnitSplitter::NextToken() {
    if (!pending_.empty()) {
        Token token = pending_.front();
        pending_.pop_front();
        return token;
    }
    Token token = Link()->NextToken();
    const char16_t* text = nullptr;
    std::size_t length = 0;
    if (TokenTypeOf(token) != tokentype::Word || !tokenTextStore_->GetTextAndLength(token, &text, &length)) {
        return token;
    }
    // This is a view, not a copy, and number is a slice of it, so both are used before the token
    // is dropped.
    std::u16string_view word(text, length);
    // For "1.5GB" digits is 3, giving number "1.5" and the unit text "GB".
    std::size_t digits = static_cast<std::size_t>(std::find_if_not(word.begin(), word.end(), IsNumberChar) - word.begin());
    std::u16string_view number = word.substr(0, digits);
    if (digits == 0 || !IsNumberText(number)) return token;
    const MeasureUnit* unit = FindMeasureUnit(word.substr(digits));
    if (unit == nullptr) return token;

    Token numberToken = tokenIdGenerator_->NewToken(tokentype::Number);
    tokenTextStore_->SetText(numberToken, number);
    // The comparison is on text, not value: "1.0" takes the form for other numbers. An empty form
    // queues nothing, and the Number token stands alone.
    const char* follower = number == u"1" ? unit->afterOne : unit->afterOtherNumbers;
    if (*follower != '\0') {
        Token unitToken = tokenIdGenerator_->NewToken(tokentype::Word);
        std::u16string unitText(follower, follower + std::strlen(follower));
        tokenTextStore_->SetText(unitToken, unitText);
        pending_.push_back(unitToken);
    }
    Drop(token);  // the split word is handed on as its parts
    return numberToken;
}

}  // namespace mv
