#include "engine/pipeline/markup/html_sentence_ender.h"

#include "engine/pipeline/markup/markup_tags.h"
#include "engine/pipeline/token_id_generator.h"

namespace mv {

HTMLSentenceEnder::HTMLSentenceEnder(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator)
    : tags_(tags) {
    SetLink(upstream);
    SetTokenIdGenerator(generator);
}

Token HTMLSentenceEnder::NextToken() {
    while (output_.empty()) {
        Token token = link_->NextToken();
        if (IsSentenceBreaker(token)) {
            if (!lastWasSentenceEnd_) {
                output_.push_back(tokenIdGenerator_->NewToken(tokentype::EndOfSentence));
            }
            output_.push_back(token);
            output_.push_back(tokenIdGenerator_->NewToken(tokentype::EndOfSentence));
            lastWasSentenceEnd_ = true;
        } else {
            output_.push_back(token);
            lastWasSentenceEnd_ = TokenTypeOf(token) == tokentype::EndOfSentence;
        }
    }
    Token token = output_.front();
    output_.pop_front();
    return token;
}

bool HTMLSentenceEnder::IsSentenceBreaker(Token token) const {
    if (TokenTypeOf(token) == tokentype::NoTranslate) {
        return true;
    }
    std::u16string_view text;
    return tags_->IsMarkupToken(token) && tags_->TokenText(token, &text) && tags_->IsBreakingTag(text);
}

}  // namespace mv
