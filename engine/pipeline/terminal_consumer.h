#pragma once
// The tail of a chain: pumped by the chain's caller until the input ends.

#include "engine/pipeline/consumer.h"

namespace mv {

class TokenTextStore;

class TerminalConsumer : public Consumer {
public:
    Producer* Source() const { return Link(); }
    virtual void SetSource(Producer* source) { SetLink(source); }
    virtual void SetTokenTextStore(TokenTextStore* store) { tokenTextStore_ = store; }
    // True: call again; false: the end of the input was reached.
    virtual bool Pump() = 0;

protected:
    TerminalConsumer() = default;

    TokenTextStore* tokenTextStore_ = nullptr;
};

}  // namespace mv
