#pragma once
// The first word of a text that no dictionary knows: a chain whose
// translator only looks words up (analysis only) and records the serials of
// the words that failed; its consumer walks each finished sentence's source
// tokens and stops at the first recorded one.

#include <cstdint>
#include <set>

#include "engine/pipeline/terminal_consumer.h"
#include "engine/translator/basic_translator.h"

namespace mv {

class UndefinedWordDetector : public BasicTranslator {
public:
    class SentenceGrabbingConsumer : public TerminalConsumer {
    public:
        SentenceGrabbingConsumer(const SentenceTokensDatabase& sentences, const std::set<std::uint32_t>& undefined)
            : sentences_(sentences), undefined_(undefined) {}
        bool Pump() override;

        // Length 0: none found.
        std::uint32_t Offset() const { return offset_; }
        std::uint32_t Length() const { return length_; }

    private:
        const SentenceTokensDatabase& sentences_;
        const std::set<std::uint32_t>& undefined_;
        std::uint32_t running_ = 0;
        std::uint32_t offset_ = 0;
        std::uint32_t length_ = 0;
    };

    // The source is not owned; it keeps its position afterwards.
    UndefinedWordDetector(Producer* source, const TranslationSettings& settings);
    ~UndefinedWordDetector() override;

    void Connect() override;

    // Offset and length, in characters of the text read, of the first
    // undefined word; false when there is none.
    bool FindFirst(std::uint32_t& offset, std::uint32_t& length);

private:
    std::set<std::uint32_t> undefined_;
    SentenceGrabbingConsumer grabber_;
};

bool FindFirstUndefinedWord(Producer& source, const TranslationSettings& settings, std::uint32_t& offset,
                            std::uint32_t& length);

}  // namespace mv
