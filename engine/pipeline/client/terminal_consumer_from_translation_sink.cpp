/*
 * Pulls tokens from the chain, gathers them into sentences and writes each one to the client's
 * sink. Pump is the loop: every EndOfSentence leads to WriteSentence, which picks the rich output
 * with word correspondences or the plain one, then updates the character count, calls the sentence
 * callback and reports progress. Plain output may hold back markup until text follows, so the end
 * of the input flushes what is left. Read or write failures and cancels leave as exceptions, while
 * progress failures only end the notifications.
 */
#include "engine/pipeline/client/terminal_consumer_from_translation_sink.h"

#include <algorithm>
#include <cmath>

#include "engine/pipeline/client/dict_source_info.h"
#include "engine/pipeline/client/producer_from_translation_source.h"
#include "engine/pipeline/client/word_entry_arrays.h"
#include "engine/pipeline/compound_token_database.h"
#include "engine/pipeline/producer.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/user_canceled_exception.h"
#include "platform/win32/sync.h"

namespace mv {
namespace {

// Dictionary numbers of translation-memory archives, and the parts of speech
// that tell the client an archive match from a similar one.
constexpr std::int32_t kFirstArchiveNumber = 1000;
constexpr std::int32_t kLastArchiveNumber = 4999;
constexpr std::uint32_t kArchiveExactPOS = 65001;
constexpr std::uint32_t kArchiveSimilarPOS = 65002;

// The smallest span covering the recorded texts of the tokens; {0, 0} when
// none is recorded.
TextRange CoveringSpan(const std::vector<Token>& tokens, const std::unordered_map<std::uint32_t, TextRange>& offsets) {
    // Marks the first recorded token, whose start must replace the initial 0 instead of being
    // compared with it. Spans {4, 3} and {10, 2} give {4, 8}; the gap between them is covered too.
    bool any = false;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    for (Token token : tokens) {
        auto entry = offsets.find(TokenSerialOf(token));
        if (entry == offsets.end()) continue;
        const std::uint32_t start = entry->second.start;
        const std::uint32_t end = start + entry->second.length;
        first = any ? std::min(first, start) : start;
        last = any ? std::max(last, end) : end;
        any = true;
    }
    return any ? TextRange{first, last - first} : TextRange{};
}

// Held markup goes out once it is this long, words or not.
constexpr std::size_t kHeldMarkupLimit = 8192;

// Whether the sentence is markup and blanks only: nothing a reader waits for.
bool IsMarkupOnly(const std::vector<Token>& sentence) {
    for (Token token : sentence) {
        switch (TokenTypeOf(token)) {
            case tokentype::MarkupStartTag:
            case tokentype::MarkupEndTag:
            case tokentype::Space:
            case tokentype::Tab:
            case tokentype::Newline:
            // The sentence includes its own closing token, so without this case no sentence would
            // pass.
            case tokentype::EndOfSentence:
                continue;
            default:
                return false;
        }
    }
    return true;
}

// Owner of the ten word-entry arrays handed to the sink.
struct WordEntryVariants {
    // In the order in which PackDictSourceInfoToVariants fills them and WriteSentence takes them.
    Variant values[10];
};

}  // namespace

TerminalConsumerFromITranslationSink::TerminalConsumerFromITranslationSink(
    DictionaryListSource dictionaries, IUnknown* sink, Producer* source, TokenTextStore* store,
    const ProducerFromITranslationSource* producer, IUnknown* progress, OptionsRefresh applyOptions)
    : dictionaries_(std::move(dictionaries)),
      producer_(producer),
      applyOptions_(std::move(applyOptions)),
      ticks_([] { return GetTickCount(); }) {
    SetSource(source);
    SetTokenTextStore(store);
    // Either interface may be absent. A sink with neither is not refused here but throws
    // E_NOINTERFACE at the first sentence.
    if (sink) {
        plainSink_ = ComPtr<IUnknown>(sink).As<ITranslationSink>();
        fancySink_ = ComPtr<IUnknown>(sink).As<IFancyTranslationSink>();
    }
    if (!progress) return;
    progressObject_ = progress;
    progress_ = progressObject_.As<ISimpleTranslationProgress>();
    FLOAT seconds = 0;
    if (!progress_ || FAILED(progress_->get_NotificationFrequency(&seconds)) || !(seconds >= 0)) {
        // Also a frequency that is not a number: no notifications for this run.
        DropProgress();
        return;
    }
    const double milliseconds = std::trunc(static_cast<double>(seconds) * 1000.0);
    // 0.5 seconds gives 500. Larger values are capped because converting a double outside the
    // target's range is undefined.
    interval_ = milliseconds >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(milliseconds);
}

TerminalConsumerFromITranslationSink::~TerminalConsumerFromITranslationSink() = default;

// Clearing progressObject_ makes ReportProgress return at once from then on.
void TerminalConsumerFromITranslationSink::DropProgress() {
    progress_ = nullptr;
    progressObject_ = nullptr;
}

// Returns false at the end of the input and otherwise leaves by exception. Text is written only
// once its EndOfSentence has arrived.
bool TerminalConsumerFromITranslationSink::Pump() {
    std::vector<Token> sentence;
    sentence.reserve(100);
    while (!canceled_.load()) {
        if (applyOptions_) applyOptions_();
        // Asked again because a cancel may arrive while the options are applied; this avoids
        // pulling one more token.
        if (canceled_.load()) break;
        const Token token = Source()->NextToken();
        sentence.push_back(token);
        const std::uint32_t type = TokenTypeOf(token);
        if (type == tokentype::EndOfFile) {
            WriteHeldMarkup();
            return false;
        }
        if (type == tokentype::EndOfSentence) {
            WriteSentence(sentence);
            sentence.clear();
        }
    }
    throw UserCanceledException{};
}

void TerminalConsumerFromITranslationSink::WriteSentence(const std::vector<Token>& sentence) {
    // The rich interface wins when the sink offers both, and then heldMarkup_ stays empty, since
    // only PlainOutput fills it.
    if (fancySink_) {
        FancyOutput(sentence);
    } else if (plainSink_) {
        PlainOutput(sentence);
    } else {
        throw E_NOINTERFACE;
    }
    // Updated before the callback and the report, so both come after the new figure is in place.
    // It counts source characters the producer handed on, not characters written.
    charactersProcessed_ = producer_ ? producer_->CharactersHandedOn() : 0;
    if (sentenceWritten_) sentenceWritten_(sentence);
    ReportProgress();
}

void TerminalConsumerFromITranslationSink::ReportProgress() {
    if (!progressObject_) return;
    const DWORD now = ticks_();
    if (now < static_cast<DWORD>(lastNotification_ + interval_)) return;
    // A failed notification ends progress reporting but not the translation.
    if (!progress_ || FAILED(progress_->NoteBytesProcessed(static_cast<INT>(charactersProcessed_)))) DropProgress();
    lastNotification_ = now;
}

// Replaces each NoTranslate token by the tokens it stands for, one level deep. One without
// recorded components vanishes from the output; without a database the tokens pass unchanged.
std::vector<Token> TerminalConsumerFromITranslationSink::Expand(const std::vector<Token>& tokens) const {
    if (!noTranslate_) return tokens;
    std::vector<Token> expanded;
    expanded.reserve(tokens.size());
    std::vector<Token> components;
    for (Token token : tokens) {
        if (TokenTypeOf(token) != tokentype::NoTranslate) {
            expanded.push_back(token);
            continue;
        }
        components.clear();
        if (noTranslate_->GetComponents(token, components))
            expanded.insert(expanded.end(), components.begin(), components.end());
    }
    return expanded;
}

std::u16string TerminalConsumerFromITranslationSink::SentenceText(const std::vector<Token>& tokens,
                                                                  OffsetRecord* offsets) const {
    std::u16string text;
    text.reserve(1024);
    for (Token token : Expand(tokens)) {
        const std::u16string_view chunk = tokenTextStore_->TextOf(token);
        // The size before the append is the token's start: texts of 2, 1 and 2 characters are
        // recorded as {0, 2}, {2, 1} and {3, 2}. Components of a NoTranslate token are recorded
        // under their own serials, not under that of the token they replace.
        if (offsets)
            (*offsets)[TokenSerialOf(token)] = {static_cast<std::uint32_t>(text.size()),
                                                static_cast<std::uint32_t>(chunk.size())};
        text.append(chunk);
    }
    return text;
}

std::u16string TerminalConsumerFromITranslationSink::SourceText(Token closing, OffsetRecord& offsets) const {
    std::vector<Token> tokens;
    // The source tokens are found through the sentence's closing token. Without the database the
    // source text is empty.
    if (sentences_) sentences_->GetComponents(closing, tokens);
    if (!references_) return SentenceText(tokens, &offsets);
    // A token that replaced a character reference is written as the reference was.
    std::u16string text;
    std::vector<Token> written;
    for (Token token : Expand(tokens)) {
        const std::uint32_t start = static_cast<std::uint32_t>(text.size());
        written.clear();
        if (references_->GetComponents(token, written)) {
            for (Token part : written) text.append(tokenTextStore_->TextOf(part));
        } else {
            text.append(tokenTextStore_->TextOf(token));
        }
        // Recorded under the token that was replaced, with the length of what was written: a
        // one-character token written as a five-character reference gets length 5, so later
        // offsets match the client's text.
        offsets[TokenSerialOf(token)] = {start, static_cast<std::uint32_t>(text.size()) - start};
    }
    return text;
}

void TerminalConsumerFromITranslationSink::PlainOutput(const std::vector<Token>& sentence) {
    // Appended before the test, so markup goes out ahead of the sentence that follows it, in the
    // same write. With 8190 characters held, 5 more reach the limit and everything is written.
    heldMarkup_ += SentenceText(sentence, nullptr);
    if (IsMarkupOnly(sentence) && heldMarkup_.size() < kHeldMarkupLimit) return;
    WriteHeldMarkup();
}

void TerminalConsumerFromITranslationSink::WriteHeldMarkup() {
    if (heldMarkup_.empty() || !plainSink_) return;
    Bstr text{std::u16string_view(heldMarkup_)};
    // Emptied before the call, so a failed write does not leave the same text to be sent again.
    heldMarkup_.clear();
    const HRESULT hr = plainSink_->WriteCharacters(text.Get());
    if (FAILED(hr)) throw hr;
}

void TerminalConsumerFromITranslationSink::FancyOutput(const std::vector<Token>& sentence) {
    OffsetRecord targetOffsets;
    const std::u16string target = SentenceText(sentence, &targetOffsets);
    const Token closing = sentence.empty() ? Token{0} : sentence.back();
    OffsetRecord sourceOffsets;
    const std::u16string source = SourceText(closing, sourceOffsets);

    // Matches and correspondences are both keyed by the serial of the closing token.
    const std::uint32_t serial = TokenSerialOf(closing);
    // Stays exact when no match kind is recorded for the sentence.
    std::uint32_t matchKind = kArchiveMatchExact;
    if (matches_) {
        auto match = matches_->find(serial);
        if (match != matches_->end()) matchKind = match->second;
    }

    std::vector<SharedWordEntry> entries;
    std::vector<WordEntry> sourceWords;
    std::vector<WordEntry> targetWords;
    if (correspondences_) {
        auto found = correspondences_->find(serial);
        if (found != correspondences_->end()) {
            for (const WordCorrespondence& correspondence : found->second) {
                // Taken before the push, so it is the index of the entry added below; the source
                // and target words carry it to refer to their shared entry.
                const auto which = static_cast<std::uint32_t>(entries.size());
                // dictID packs two values: the low 16 bits are a signed dictionary number, the
                // high 16 the target part of speech. 0x000503E8 gives dictionary 1000 and part of
                // speech 5; a low half of 0xFFFF gives -1.
                const std::int32_t dictionary = static_cast<std::int16_t>(correspondence.info.dictID & 0xFFFFu);
                std::uint32_t sourcePOS = correspondence.info.sourcePOS;
                // For archive numbers, both ends included, the recorded source part of speech is
                // replaced by the match marker.
                if (dictionary >= kFirstArchiveNumber && dictionary <= kLastArchiveNumber)
                    sourcePOS = matchKind == kArchiveMatchSimilar ? kArchiveSimilarPOS : kArchiveExactPOS;
                const std::uint32_t targetPOS = correspondence.info.dictID >> 16;
                const TextRange sourceWord = CoveringSpan(correspondence.sourceTokens, sourceOffsets);
                const TextRange targetWord = CoveringSpan(correspondence.targetTokens, targetOffsets);
                entries.push_back({static_cast<std::uint32_t>(dictionary), correspondence.info.dictWordLen & 0xFFFFu});
                sourceWords.push_back({sourceWord.start, sourceWord.length, sourcePOS, which});
                targetWords.push_back({targetWord.start, targetWord.length, targetPOS, which});
            }
        }
    }

    // The order matters: spans are built against the LF texts, then shifted while each text gets
    // its CR LF breaks, one adjuster for each side. Packing comes last, so the arrays hold
    // positions in the text the client sees.
    std::vector<DictSourceInfo> infos = BuildDictSourceInfos(entries, sourceWords, targetWords);
    TextOffsetAdjuster_DictSourceInfo sourceAdjuster(infos, true);
    TextOffsetAdjuster_DictSourceInfo targetAdjuster(infos, false);
    const std::u16string clientSource = ConvertLineBreaksToCRLF(source, sourceAdjuster);
    const std::u16string clientTarget = ConvertLineBreaksToCRLF(target, targetAdjuster);
    // The list is fetched anew for each sentence.
    if (dictionaries_) infos = dictionaries_().MapDictSourceInfos(infos);

    WordEntryVariants arrays;
    VARIANT* v = arrays.values;
    PackDictSourceInfoToVariants(infos, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]);
    Bstr output{std::u16string_view(clientTarget)};
    // Only the length of the source is passed, counted after conversion: three characters with one
    // LF in the middle count as 4. The arrays stay owned here and outlive the call.
    const HRESULT hr = fancySink_->WriteSentence(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                                                 static_cast<INT>(clientSource.size()), output.Get());
    if (FAILED(hr)) throw hr;
}

}  // namespace mv
