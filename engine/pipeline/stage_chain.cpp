/*
 * Builds a pull chain in a fixed order, head, filters, tail, and drives it from the tail. A stage
 * added out of order raises std::logic_error before the chain changes, and the rejected stage is
 * destroyed with its unique_ptr.
 */
#include "engine/pipeline/stage_chain.h"

#include <stdexcept>

namespace mv {

StageChain::~StageChain() {
    tail_.reset();
    // Popped one by one because the vector itself promises no order of destruction for its
    // elements.
    while (!producers_.empty()) {
        producers_.pop_back();
    }
}

void StageChain::AdoptHead(std::unique_ptr<Producer> head) {
    if (!producers_.empty()) {
        throw std::logic_error("a chain has one head");
    }
    head->SetTokenIdGenerator(&generator_);
    head->SetTokenTextStore(&store_);
    producers_.push_back(std::move(head));
}

void StageChain::AdoptFilter(std::unique_ptr<Filter> filter) {
    if (producers_.empty() || tail_) {
        throw std::logic_error("a filter goes between the head and the tail");
    }
    // Must precede the push_back below, while back() is still the previous stage.
    filter->SetLink(producers_.back().get());
    filter->SetTokenIdGenerator(&generator_);
    filter->SetTokenTextStore(&store_);
    producers_.push_back(std::move(filter));
}

void StageChain::AdoptTail(std::unique_ptr<TerminalConsumer> tail) {
    if (producers_.empty() || tail_) {
        throw std::logic_error("a chain has one tail, after its head");
    }
    tail->SetSource(producers_.back().get());
    tail->SetTokenTextStore(&store_);
    tail_ = std::move(tail);
}

void StageChain::Run() {
    if (!tail_) {
        throw std::logic_error("a chain runs from its tail");
    }
    while (tail_->Pump()) {
    }
}

}  // namespace mv
