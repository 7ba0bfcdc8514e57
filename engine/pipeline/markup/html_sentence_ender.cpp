/*
 * Queues each token together with the EndOfSentence tokens it needs and hands the queue out one at
 * a time. IsSentenceBreaker decides by token type: a NoTranslate run is judged by what it holds,
 * any other token by whether its tag breaks. lastWasSentenceEnd_ remembers across calls what the
 * last queued token was, so a breaker knows whether the sentence before it is already closed.
 */
#include "engine/pipeline/markup/html_sentence_ender.h"

#include "engine/pipeline/compound_token_database.h"
#include "engine/pipeline/markup/markup_tags.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"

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
            // For two breaking tags in a row the second gets no EndOfSentence in front, as the
            // first one's trailing token serves both.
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
        return !IsInlineRun(token);
    }
    std::u16string_view text;
    return tags_->IsMarkupToken(token) && tags_->TokenText(token, &text) && tags_->IsBreakingTag(text);
}

bool HTMLSentenceEnder::IsInlineRun(Token token) const {
    std::vector<Token> components;
    if (noTranslate_ == nullptr || tokenTextStore_ == nullptr || !noTranslate_->GetComponents(token, components)) {
        return false;
    }
    // The run's own element (CODE breaks a sentence by itself) opens it, or a word holds it.
    std::u16string_view opening;
    if (!tags_->IsMarkupToken(components.front()) || !tags_->TokenText(components.front(), &opening)) opening = {};
    std::size_t length = 0;
    // The opening tag is left out of the test below, since a breaking one would otherwise rule the
    // run out by itself.
    for (std::size_t k = opening.empty() ? 0 : 1; k < components.size(); ++k) {
        const Token component = components[k];
        if (tags_->IsMarkupToken(component)) {
            // A block inside the run (a paragraph, a line break, or one that
            // closes the element) makes it a block of its own.
            std::u16string_view text;
            // The element's own end tag is excused only as the last component and only when the
            // run began with its start tag.
            if (tags_->TokenText(component, &text) && tags_->IsBreakingTag(text) &&
                !(k + 1 == components.size() && !opening.empty() && tags_->IsEndTagOf(opening, text))) {
                return false;
            }
            continue;
        }
        const std::u16string_view text = tokenTextStore_->TextOf(component);
        if (TokenTypeOf(component) == tokentype::Newline || text.find_first_of(u"\r\n") != std::u16string_view::npos) {
            return false;
        }
        length += text.size();
    }
    // Lengths are counted in UTF-16 units: a run of 64 stays inline, one of 65 or one without text
    // does not.
    return length > 0 && length <= kLongestInlineRun;
}

}  // namespace mv
