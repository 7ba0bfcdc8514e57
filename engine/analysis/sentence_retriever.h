#pragma once
// Collects the tokens of each sentence as they pass and files them, ending
// with the EndOfSentence token, under that token in the chain's
// SentenceTokensDatabase. A SkippedSent token drops what was collected.

#include <vector>

#include "engine/analysis/sentence_tokens_database.h"
#include "engine/pipeline/filter.h"

namespace mv {

class SentenceRetriever : public Filter {
public:
    // Without a database the sentences are collected but not filed.
    explicit SentenceRetriever(SentenceTokensDatabase* database = nullptr, Producer* source = nullptr,
                               TokenIdGenerator* generator = nullptr);

    void SetSentenceTokensDatabase(SentenceTokensDatabase* database) { database_ = database; }
    // Passes every token on unchanged.
    Token NextToken() override;

private:
    SentenceTokensDatabase* database_;
    std::vector<Token> sentence_;
};

}  // namespace mv
