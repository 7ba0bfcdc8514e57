#pragma once
// The tokens of each sentence, filed under the sentence's EndOfSentence
// token. A class of its own so that a chain keeps one database of compound
// tokens and one of sentences.

#include "engine/pipeline/compound_token_database.h"

namespace mv {

class SentenceTokensDatabase : public CompoundTokenDatabase {
public:
    // The token must already have an entry.
    virtual void AddComponent(Token token, Token component) { AppendComponent(token, component); }
};

}  // namespace mv
