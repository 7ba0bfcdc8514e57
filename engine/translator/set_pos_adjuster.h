#pragma once
// Fits a client's part-of-speech settings for one sentence to the words the
// analysis finds in it. The chain prepares and looks up the sentence once,
// in its constructor, without parsing or translating; the caller then adds
// the settings one by one and reads back those the analysis kept. Only the
// first sentence of the text counts, and a sentence ends only at an
// explicit end mark or at the end of the text. Nothing is written anywhere.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/pipeline/producer.h"
#include "engine/pipeline/terminal_consumer.h"
#include "engine/translator/analysis_services.h"
#include "engine/translator/basic_translator.h"

namespace mv {

// Hands out its text one UTF-16 unit per Word token, then EndOfFile tokens.
class StringProducer final : public Producer {
public:
    explicit StringProducer(std::u16string text) : text_(std::move(text)) {}
    Token NextToken() override;

private:
    std::u16string text_;
    std::size_t position_ = 0;
};

// A tail that never pulls.
class DummyTerminalConsumer final : public TerminalConsumer {
public:
    bool Pump() override { return false; }
};

class SetPOSAdjuster : public BasicTranslator {
public:
    SetPOSAdjuster(const std::u16string& text, const TranslationSettings& settings);
    ~SetPOSAdjuster() override;

    // 0 kept, 1 crossing a kept setting, 2 nested against a kept word
    // setting, 3 no words; `result` gets the setting kept or the one in
    // the way (untouched for 3).
    int AddPOSSetting(POSSettingSpan& result, const POSSettingSpan& setting);
    std::vector<POSSettingSpan> GetPOSSettings();

private:
    Dictionary_EX dictionary_;
    std::unique_ptr<SentenceAnalysisSteps> analysis_;
};

}  // namespace mv
