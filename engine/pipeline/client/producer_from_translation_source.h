#pragma once
// The head of a translator chain: reads the client's text through
// ITranslationSource (or, for text already split into sentences with
// part-of-speech settings, IPOSSettingTranslationSource) and hands every
// character on as a one-character Word token, with line breaks as LF. An
// empty chunk from the client is the end of the input (EOF).
//
// Failures are thrown: a failing read as its HRESULT, a source with neither
// interface as E_NOINTERFACE, a cancel as UserCanceledException. Malformed
// part-of-speech arrays never fail a read.

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/pipeline/client/pos_setting_arrays.h"
#include "engine/pipeline/client/text_offset_adjuster.h"
#include "engine/pipeline/producer.h"
#include "platform/com/com_ptr.h"

namespace mv {

class ProducerFromITranslationSource : public Producer, public TextOffsetAdjuster {
public:
    ProducerFromITranslationSource(IUnknown* source, TokenIdGenerator* generator);
    ~ProducerFromITranslationSource() override;

    Token NextToken() override;

    // Blank e-mail quotation prefixes ("> ", "-- ") at line starts.
    void SetEMailPrefixHandling(bool on) { emailPrefixes_ = on; }
    // Each chunk is one sentence, closed by an EndOfSentence token.
    void SetPreSplit(bool on) { preSplit_ = on; }
    // From any thread; the next refill throws UserCanceledException.
    void RequestCancel() { canceled_.store(true); }
    // Characters handed on over the whole run: the progress figure.
    std::uint32_t CharactersHandedOn() const { return handedOn_.load(); }

    // Moves the part-of-speech settings as the chunk is rewritten.
    void AdjustOffsets(std::uint32_t position, std::uint32_t delta, bool extend) override;

    // The settings of the current chunk, longest first.
    const std::vector<POSSetting>& POSSettings() const { return settings_; }

protected:
    // Queues marker tokens due before the character at index; none here.
    virtual void EmitMarkerTokens(std::uint32_t index);
    virtual void BlankEMailPrefixes(std::u16string& text);

    void Queue(Token token) { pending_.push_back(token); }

    std::vector<POSSetting> settings_;

private:
    void Refill();
    void ReadChunk();

    bool emailPrefixes_ = false;
    bool emailLineStart_ = true;
    bool preSplit_ = false;
    ComPtr<IUnknown> source_;
    std::u16string chunk_;
    std::uint32_t index_ = 0;
    std::atomic<std::uint32_t> handedOn_{0};
    std::deque<Token> pending_;
    std::atomic<bool> canceled_{false};
};

}  // namespace mv
