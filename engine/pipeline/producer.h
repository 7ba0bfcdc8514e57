#pragma once
// The producing end of a pipeline stage. Pulled one token at a time: each
// call returns exactly one token, and the end of the input is an EOF token
// that a stage passes on after everything it still holds.

#include "engine/pipeline/token.h"

namespace mv {

class TokenIdGenerator;
class TokenTextStore;

class Producer {
public:
    virtual ~Producer() = default;
    // The chain's generator and store; a stage owns neither.
    virtual void SetTokenIdGenerator(TokenIdGenerator* generator) { tokenIdGenerator_ = generator; }
    virtual void SetTokenTextStore(TokenTextStore* store) { tokenTextStore_ = store; }
    virtual Token NextToken() = 0;
    // Whether the next token is at hand without reading from outside the
    // process; a stage that reads ahead may stop where this turns false.
    virtual bool InputAtHand() const { return true; }

    TokenIdGenerator* GetTokenIdGenerator() const { return tokenIdGenerator_; }
    TokenTextStore* GetTokenTextStore() const { return tokenTextStore_; }

    // A token this stage consumed and hands on to nobody: released when the
    // chain recycles tokens (see TokenIdGenerator::SetRecycling).
    void Drop(Token token);

protected:
    Producer() = default;
    Producer(const Producer&) = delete;
    Producer& operator=(const Producer&) = delete;

    TokenIdGenerator* tokenIdGenerator_ = nullptr;
    TokenTextStore* tokenTextStore_ = nullptr;
};

}  // namespace mv
