#pragma once
// Where the sentence that starts at a position ends, by the same rules as a
// translation: a chain whose translator gets nothing; the sentence stream
// goes through a pass-through stage into a consumer that keeps the text of
// the first sentence and stops.
//
// Positions are client units: a line feed of the converted text stands for
// the client's CR LF and counts two.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/pipeline/compound_token_database.h"
#include "engine/pipeline/filter.h"
#include "engine/pipeline/terminal_consumer.h"
#include "engine/translator/basic_translator.h"

namespace mv {

// What a search skipped before it started.
struct SkippedInput {
    std::uint32_t clientUnits = 0;  // line feeds counted twice
    std::size_t characters = 0;     // of the converted text
    bool startsOnNewLine = true;
    bool endOfInput = false;
};

// Pulls whole one-character tokens from the source until at least startFrom
// client units are behind it, or the input ends.
SkippedInput SkipClientUnits(Producer& source, std::uint32_t startFrom);

// Client units of a converted text: each line feed counts two.
std::uint32_t ClientUnitLength(std::u16string_view text);

class EOSDetector : public BasicTranslator {
public:
    class SentenceGrabbingConsumer : public TerminalConsumer {
    public:
        bool Pump() override;
        // Tokens these know contribute their components' texts; the first
        // is asked first. Either may be null.
        void SetCompoundDatabases(const CompoundTokenDatabase* first, const CompoundTokenDatabase* second) {
            first_ = first;
            second_ = second;
        }
        void Clear() { text_.clear(); }
        const std::u16string& Text() const { return text_; }

    private:
        void Append(Token token, int depth);

        std::u16string text_;
        const CompoundTokenDatabase* first_ = nullptr;
        const CompoundTokenDatabase* second_ = nullptr;
    };

    class PassThroughTranslator : public Filter {
    public:
        Token NextToken() override { return link_->NextToken(); }
    };

    // The source is not owned and keeps its position afterwards.
    EOSDetector(Producer* source, const TranslationSettings& settings, bool startsOnNewLine);
    ~EOSDetector() override;

    Producer* InsertBeforeTranslator(Producer* producer) override;
    Producer* InsertBeforeConsumer(Producer* producer) override;

    // Runs the chain; the text of the first sentence, leading blanks
    // included, without its end.
    std::u16string GrabSentence();

protected:
    SentenceGrabbingConsumer& Grabber() { return grabber_; }

private:
    SentenceGrabbingConsumer grabber_;
    PassThroughTranslator passThrough_;
};

// A sentence found after skipping startFrom client units.
struct FoundSentence {
    std::u16string text;  // empty at the end of the input
    SkippedInput skipped;
};

FoundSentence FindNextEnglishSentence(Producer& source, std::uint32_t startFrom, const TranslationSettings& settings);

// Gives a stage back its generator and store when a chain that borrowed it
// is gone.
class BorrowedProducer {
public:
    explicit BorrowedProducer(Producer& producer)
        : producer_(producer),
          generator_(producer.GetTokenIdGenerator()),
          store_(producer.GetTokenTextStore()) {}
    ~BorrowedProducer() {
        producer_.SetTokenIdGenerator(generator_);
        producer_.SetTokenTextStore(store_);
    }
    BorrowedProducer(const BorrowedProducer&) = delete;
    BorrowedProducer& operator=(const BorrowedProducer&) = delete;

private:
    Producer& producer_;
    TokenIdGenerator* generator_;
    TokenTextStore* store_;
};

}  // namespace mv
