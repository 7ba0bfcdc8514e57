#pragma once
// A line of stages with the generator and text store they share. The chain
// owns its stages, wires each to the one before it as it is added, and
// destroys them in the reverse order of their addition, before the
// generator and the store.

#include <memory>
#include <vector>

#include "engine/pipeline/filter.h"
#include "engine/pipeline/terminal_consumer.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"

namespace mv {

class StageChain {
public:
    StageChain() = default;
    ~StageChain();
    StageChain(const StageChain&) = delete;
    StageChain& operator=(const StageChain&) = delete;

    TokenIdGenerator& Generator() { return generator_; }
    TokenTextStore& TextStore() { return store_; }

    // The source at the head; must come first.
    template <class Stage>
    Stage& SetHead(std::unique_ptr<Stage> head) {
        Stage& stage = *head;
        AdoptHead(std::move(head));
        return stage;
    }
    template <class Stage>
    Stage& Append(std::unique_ptr<Stage> filter) {
        Stage& stage = *filter;
        AdoptFilter(std::move(filter));
        return stage;
    }
    template <class Stage>
    Stage& SetTail(std::unique_ptr<Stage> tail) {
        Stage& stage = *tail;
        AdoptTail(std::move(tail));
        return stage;
    }

    // The producer side of the last stage added (null before the head).
    Producer* Last() const { return producers_.empty() ? nullptr : producers_.back().get(); }

    // Pumps the tail until it reports the end of the input.
    void Run();

private:
    void AdoptHead(std::unique_ptr<Producer> head);
    void AdoptFilter(std::unique_ptr<Filter> filter);
    void AdoptTail(std::unique_ptr<TerminalConsumer> tail);

    TokenIdGenerator generator_;
    TokenTextStore store_;
    std::vector<std::unique_ptr<Producer>> producers_;  // head, then filters
    std::unique_ptr<TerminalConsumer> tail_;
};

}  // namespace mv
