#pragma once
// A large English text made up for the benchmarks: ordinary sentences with
// the things the scanner and the sentence rules work hardest on
// (abbreviations, initials, numbers, quotes, addresses, line breaks).

#include <algorithm>
#include <cstddef>
#include <string>

#include "engine/pipeline/producer.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"

namespace mv::bench {

// Hands the text out in pieces of the given length (a client's source hands
// one character per token).
class PiecewiseTextSource : public Producer {
public:
    PiecewiseTextSource(const std::u16string& text, std::size_t piece) : text_(text), piece_(piece) {}
    Token NextToken() override {
        if (next_ >= text_.size()) {
            return tokenIdGenerator_->NewToken(tokentype::EndOfFile);
        }
        const std::size_t count = std::min(piece_, text_.size() - next_);
        Token token = tokenIdGenerator_->NewToken(tokentype::Word);
        tokenTextStore_->SetText(token, text_.data() + next_, count);
        next_ += count;
        return token;
    }

private:
    const std::u16string& text_;
    std::size_t piece_;
    std::size_t next_ = 0;
};

inline std::u16string MakeEnglishText(std::size_t units) {
    static const char* const kSentences[] = {
        "The committee met on Monday to review the annual budget. ",
        "Mr. Smith said the results were \"better than expected\" this year. ",
        "Sales rose 12.5% to $1,250,000 in the third quarter, see fig. 3 for details. ",
        "Call (555) 123-4567 or write to info@example.com for a copy. ",
        "The report (pages 12-34) covers the U.S. market only! ",
        "Did J. R. Miller really say that? ",
        "Acme Inc. All rights reserved.\n",
        "It's the team's best result since '99, isn't it? ",
        "Introduction\n",
        "Visit http://www.example.com/docs/index.html, then read the 2nd chapter. ",
        "At 5 p.m. GMT the well-known speaker began; the hall was full.\n\n",
        "1. First item of the list\n2. Second item of the list\n",
    };
    std::u16string text;
    text.reserve(units + 200);
    for (std::size_t k = 0; text.size() < units; ++k) {
        const char* sentence = kSentences[(k * 7) % (sizeof(kSentences) / sizeof(kSentences[0]))];
        for (const char* c = sentence; *c != '\0'; ++c) {
            text += static_cast<char16_t>(static_cast<unsigned char>(*c));
        }
    }
    text.resize(units);
    return text;
}

}  // namespace mv::bench
