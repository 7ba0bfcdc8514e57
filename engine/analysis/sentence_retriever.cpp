/*
 * Hands on the tokens pulled from its source while gathering them into a sentence, which is stored
 * in the database once its end token arrives.
 */
#include "engine/analysis/sentence_retriever.h"

namespace mv {

SentenceRetriever::SentenceRetriever(SentenceTokensDatabase* database, Producer* source, TokenIdGenerator* generator)
    : database_(database) {
    SetLink(source);
    SetTokenIdGenerator(generator);
}

Token SentenceRetriever::NextToken() {
    Token token = Link()->NextToken();
    std::uint32_t type = TokenTypeOf(token);
    if (type == tokentype::SkippedSent) {
        sentence_.clear();
        return token;
    }
    sentence_.push_back(token);
    if (type == tokentype::EndOfSentence) {
        if (database_ != nullptr) database_->SetComponents(token, sentence_);
        // Cleared without a database too, or sentences would run together.
        sentence_.clear();
    }
    return token;
}

}  // namespace mv
