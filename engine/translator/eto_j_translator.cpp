#include "engine/translator/eto_j_translator.h"

#include <algorithm>
#include <array>
#include <memory>

#include "engine/base/escaped_cp932_text.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_helpers.h"
#include "engine/translator/file_lock_set.h"
#include "engine/translator/kept_run_stand_ins.h"
#include "engine/translator/sentence_chunks.h"
#include "engine/translator/sentence_workers.h"
#include "engine/translator/tbe_archive_set.h"

namespace mv {

namespace {

// These types make up the word count that the word limit, the long-sentence threshold and the
// chunk sizes are compared with. Blanks and full stops are not among them.
bool IsCountedWord(std::uint32_t type) {
    using namespace tokentype;
    return type == Separator || type == Number || type == Word || type == NumberSequence || type == PhoneNumber ||
           type == InternetName;
}

bool EndsSentence(std::uint32_t type) {
    using namespace tokentype;
    return type == EndOfSentence || type == EndOfFile || type == SkippedSent;
}

bool KeptInSentence(std::uint32_t type) {
    using namespace tokentype;
    return IsTextTokenType(type) || type == EndOfFile || type == EndOfSentence || type == UserCancel ||
           type == NoTranslate || type == SkippedSent;
}

// The hashes that open a Markdown heading (# Title, ### Title) mark it like a
// bullet: they are no word of the title.
bool IsHeadingMark(std::u16string_view text) {
    constexpr std::size_t kDeepestHeading = 6;
    // The empty test is needed because an empty text has no character other than a hash either.
    return !text.empty() && text.size() <= kDeepestHeading && text.find_first_not_of(u'#') == std::u16string_view::npos;
}

bool IsWhiteSpaceOnly(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x3000; });
}

// Characters in the first `bytes` bytes of a narrow text.
std::uint16_t WidePosition(const std::string& narrow, std::size_t bytes) {
    // An offset past the end counts as the end. In CP932 a kana takes two bytes, so byte 3 of "a",
    // one kana and "b" is wide position 2.
    bytes = std::min(bytes, narrow.size());
    return static_cast<std::uint16_t>(WideSentenceText(std::string_view(narrow).substr(0, bytes)).size());
}

}  // namespace

std::string NarrowSentenceText(std::u16string_view text) { return EscapedCp932FromWide(text); }

std::u16string WideSentenceText(std::string_view narrow) { return WideFromEscapedCp932(narrow); }

EtoJTranslator::EtoJTranslator() : EtoJTranslator(InstalledTranslationServices()) {}

EtoJTranslator::EtoJTranslator(const TranslationServices& services)
    : archiveSet_(&TBE_ArchiveSet::Instance()), services_(services) {}

std::u16string_view EtoJTranslator::TextOf(Token token) const {
    return tokenTextStore_ ? tokenTextStore_->TextOf(token) : std::u16string_view();
}

bool EtoJTranslator::IsBlank(Token token) const {
    using namespace tokentype;
    const std::uint32_t type = TokenTypeOf(token);
    if (type == Newline || type == Space || type == Tab) return true;
    if (type != Word) return false;
    const std::u16string_view text = TextOf(token);
    // A word of white space alone, the ideographic space included, is as blank as a space token.
    // An empty word is not blank and so ends a run of leading blanks.
    return !text.empty() && IsWhiteSpaceOnly(text);
}

// One ASCII letter is enough for true. Without one, a single character from 0x80 up makes it
// false, the ideographic and no-break spaces excepted: "12." is true, a kana followed by "12" is
// false.
bool EtoJTranslator::HoldsEnglish(const std::vector<Token>& tokens) const {
    bool foreign = false;
    for (Token token : tokens) {
        if (!IsTextTokenType(TokenTypeOf(token))) continue;
        for (char16_t c : TextOf(token)) {
            if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
            if (c >= 0x80 && c != 0x3000 && c != 0xA0) foreign = true;
        }
    }
    // Digits and ASCII punctuation alone are still the engine's to write.
    return !foreign;
}

Token EtoJTranslator::NextToken() {
    if (queue_.empty()) ProduceNextSentence();
    // Reading the front relies on ProduceNextSentence leaving at least one token, which it does
    // because a collected sentence has at least its closing token.
    const Token token = queue_.front();
    queue_.pop_front();
    return token;
}

EtoJTranslator::Sentence EtoJTranslator::CollectSentence() {
    using namespace tokentype;
    Sentence sentence;
    // Collecting overwrites the spans of the sentence before, which is why CollectNext copies them
    // and TranslateAndQueue puts them back.
    spans_.clear();
    std::vector<std::pair<std::uint16_t, std::uint16_t>> openTags;  // code, start
    std::size_t position = 0;
    for (;;) {
        const Token token = link_->NextToken();
        const std::uint32_t type = TokenTypeOf(token);
        if (!InterceptToken(token, position)) {
            if (type == Separator) {
                NoteRejection(kSeparatorInSentence);
                sentence.acceptable = false;
            } else if (type == ContinueSentence || type == IgnoredEndOfSentence) {
                // Leaves out the keeping and the end test below as well, so these tokens vanish
                // and the sentence runs on.
                continue;
            } else if (IsPOSStartTagType(type)) {
                openTags.emplace_back(POSCodeOfTagType(type), static_cast<std::uint16_t>(position));
            } else if (IsPOSEndTagType(type)) {
                // An end tag closes the latest open start tag, whatever its own code; an end
                // without a start is ignored.
                if (!openTags.empty()) {
                    const POSSettingSpan span{openTags.back().first, openTags.back().second,
                                              static_cast<std::uint16_t>(position)};
                    openTags.pop_back();
                    // Two spans over the same stretch become one when either code is 0x8000:
                    // 0x8000 and 0x0004 leave a single span with 0x8004. Other pairs stay separate
                    // spans.
                    if (!spans_.empty() && spans_.back().start == span.start && spans_.back().end == span.end &&
                        (spans_.back().code == 0x8000 || span.code == 0x8000)) {
                        spans_.back().code |= span.code;
                    } else {
                        spans_.push_back(span);
                    }
                }
            } else {
                const std::u16string_view text = TextOf(token);
                // Blanks are exempt from the length limit, so a long run of spaces does not reject
                // a sentence.
                if (IsTextTokenType(type) && type != Newline && type != Space && type != Tab &&
                    text.size() > kLongestToken) {
                    NoteRejection(kOverlongToken);
                    sentence.acceptable = false;
                }
                // Positions are UTF-16 units of the text so far; the POS spans and the positions
                // given to InterceptToken are measured in them.
                position += text.size();
            }
        }
        if (KeptInSentence(type)) sentence.tokens.push_back(token);
        // The loop has no other way out, so the last token of a collected sentence is its closing
        // token and the list is never empty. Later steps read tokens.back() without a check
        // because of this.
        if (!sentence.tokens.empty() && EndsSentence(TokenTypeOf(sentence.tokens.back()))) break;
    }
    const auto words = std::count_if(sentence.tokens.begin(), sentence.tokens.end(),
                                     [](Token token) { return IsCountedWord(TokenTypeOf(token)); });
    sentence.words = static_cast<std::size_t>(words);
    if (words > wordLimit_) {
        NoteRejection(kTooManyWords);
        // Read before acceptable is cleared: a sentence already rejected for a separator or an
        // overlong token does not count as merely too long, and GoesInChunks then leaves it alone.
        sentence.tooManyWords = sentence.acceptable;
        sentence.acceptable = false;
    } else if (sentence.tokens.size() <= 1) {
        // One token is the closing token by itself, with nothing to translate.
        sentence.acceptable = false;
    } else if (words > longSentenceThreshold_) {
        sentence.longSentence = true;
    }
    // Japanese, other scripts and symbols without an English letter are no
    // English to translate: such a sentence passes through as it stands; so
    // does a line of code (the sentence ender marks its indent).
    if (sentence.acceptable && (!HoldsEnglish(sentence.tokens) || IsCodeLine(sentence.tokens))) {
        sentence.acceptable = false;
    }
    return sentence;
}

bool EtoJTranslator::IsCodeLine(const std::vector<Token>& tokens) const {
    if (markedTokens_ == nullptr) return false;
    const auto indent = std::find_if(tokens.begin(), tokens.end(),
                                     [](Token token) { return TokenTypeOf(token) != tokentype::Newline; });
    // A heading number's full stop is marked too, but never opens a sentence.
    return indent != tokens.end() && TokenTypeOf(*indent) != tokentype::Period &&
           markedTokens_->contains(TokenSerialOf(*indent));
}

std::size_t EtoJTranslator::ListMarkIndex(const std::vector<Token>& tokens, std::size_t& count) const {
    std::size_t i = 0;
    while (i < tokens.size() && IsBlank(tokens[i])) ++i;
    const std::uint32_t type = i < tokens.size() ? TokenTypeOf(tokens[i]) : 0;
    const bool headingMark = i < tokens.size() && IsHeadingMark(TextOf(tokens[i]));
    count = type == tokentype::Bullet || type == tokentype::Dash || headingMark ? 1 : 0;
    // A number with its full stop or bracket numbers the item (1. item, 2) item).
    if (type == tokentype::Number && i + 1 < tokens.size() && TextOf(tokens[i]).size() <= 2) {
        const std::uint32_t next = TokenTypeOf(tokens[i + 1]);
        if (next == tokentype::Period || next == tokentype::CloseParen) count = 2;
    }
    // A mark needs a blank behind it, so a dash right before a word is no mark. The count may be
    // nonzero here even though no mark is reported; callers must test the index.
    if (count == 0 || i + count >= tokens.size() || !IsBlank(tokens[i + count])) return kNoListMark;
    return i;
}

// One sentence with what its translation needs later. A batch holds several at once, while the
// spans_ member has room for one sentence's spans.
struct EtoJTranslator::Collected {
    Sentence sentence;
    std::vector<POSSettingSpan> spans;
    // A run kept from translation inside the sentence reads as a name.
    std::unique_ptr<KeptRunStandIns> keptRuns;
    std::size_t mark = kNoListMark;
    std::size_t markTokens = 0;
    // Two places are enough, because ListMarkIndex finds marks of one token or of a number and its
    // closing sign.
    std::array<Token, 2> markSource{};
    bool joined = false;
    bool whole = false;
};

// The outcome of a first try made ahead of its turn. It keeps the carried domains it started from,
// so that ProduceAhead can tell whether they still hold when the sentence's turn comes.
struct EtoJTranslator::Attempt {
    std::unique_ptr<SentenceAnalysisSteps> analysis;
    CarriedDomains before;
    std::vector<std::pair<std::string, std::uint16_t>> failedWords;
    bool generated = false;
    GeneratedSentence sentence;
};

EtoJTranslator::Collected EtoJTranslator::CollectNext() {
    Collected collected;
    collected.sentence = CollectSentence();
    collected.spans = spans_;
    Sentence& sentence = collected.sentence;
    collected.keptRuns = std::make_unique<KeptRunStandIns>(tokenIdGenerator_, tokenTextStore_);
    if (sentence.acceptable && !collected.keptRuns->StandIn(sentence.tokens)) sentence.acceptable = false;
    // The bullet, dash or number that opens a list item marks the item and is no
    // word of it: the analysis sees a blank as long, and the mark goes before the
    // translation.
    collected.mark = ListMarkIndex(sentence.tokens, collected.markTokens);
    // Only the mark's own tokens are kept aside; the rest of the sentence is its source.
    for (std::size_t k = 0; collected.mark != kNoListMark && k < collected.markTokens; ++k) {
        Token& token = sentence.tokens[collected.mark + k];
        collected.markSource[k] = token;
        // Equal length keeps the positions after the mark valid, those of the POS spans among
        // them: "1." becomes two one-character blanks and the item's text still starts where it
        // did. Rejected sentences are changed too, and Queue puts the originals back either way.
        const std::u16string blank(TextOf(token).size(), u' ');
        token = tokenIdGenerator_->NewToken(tokentype::Space);
        tokenTextStore_->SetText(token, blank.data(), blank.size());
    }
    collected.joined = sentence.acceptable && JoinsClausesWithSemicolons(sentence.tokens);
    // Whole and joined exclude each other, so a sentence with semicolon clauses goes to the chunks
    // without a whole attempt.
    collected.whole = sentence.acceptable && sentence.words <= kWholeSentenceWords && !collected.joined;
    return collected;
}

void EtoJTranslator::ProduceNextSentence() {
    if (!queue_.empty()) return;
    if (translateAhead_) {
        ProduceAhead();
        return;
    }
    Collected collected = CollectNext();
    TranslateAndQueue(collected);
}

void EtoJTranslator::TranslateAndQueue(Collected& collected) {
    spans_ = collected.spans;
    const Sentence& sentence = collected.sentence;
    std::vector<Token> output;
    std::vector<WordCorrespondence> correspondences;
    bool translated = collected.whole && TranslateSentence(sentence, output, correspondences);
    // A failed whole attempt gets a second chance in chunks if the sentence has more than
    // kChunkWords words. A shorter one keeps its English.
    if (!translated && GoesInChunks(collected)) {
        TranslateInChunks(sentence, output, correspondences);
        translated = true;
    }
    Queue(collected, translated, output, correspondences);
}

void EtoJTranslator::Queue(Collected& collected, bool translated, std::vector<Token>& output,
                           std::vector<WordCorrespondence>& correspondences) {
    const std::vector<Token>& tokens = collected.sentence.tokens;
    // Gives back what stood at an index before CollectNext swapped it: the mark's own token, or
    // the original of a kept run.
    const auto sourceToken = [&](std::size_t i) {
        return collected.mark != kNoListMark && i >= collected.mark && i < collected.mark + collected.markTokens
                   ? collected.markSource[i - collected.mark]
                   : collected.keptRuns->Original(tokens[i]);
    };
    const Token closing = tokens.back();
    if (translated) {
        // Comes before the correspondences are filed, so that they are filed with the kept runs
        // restored.
        collected.keptRuns->Restore(output, correspondences);
        RecordUndefinedWords(tokens);
        if (correspondences_) (*correspondences_)[TokenSerialOf(closing)] = std::move(correspondences);
        // The mark was replaced by blanks, so it falls within this leading run and returns here:
        // for "- Open it." the dash and its space go out first, then the Japanese, then the
        // closing token.
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const Token token = tokens[i];
            if (token == closing || !IsBlank(token)) break;
            queue_.push_back(sourceToken(i));
        }
        queue_.insert(queue_.end(), output.begin(), output.end());
        queue_.push_back(closing);
    } else {
        RecordUndefinedWords(tokens);
        // Indexing creates the entry, so an untranslated sentence has an empty list rather than
        // none.
        if (!analysisOnly_ && correspondences_) (*correspondences_)[TokenSerialOf(closing)].clear();
        for (std::size_t i = 0; i < tokens.size(); ++i) queue_.push_back(sourceToken(i));
    }
    // The stand-ins' serials go back once the sentence is out.
    collected.keptRuns.reset();
}

// Too long to analyse whole, or clauses a semicolon joins: chunk by chunk,
// never the English back.
bool EtoJTranslator::GoesInChunks(const Collected& collected) const {
    const Sentence& sentence = collected.sentence;
    return !analysisOnly_ &&
           (sentence.tooManyWords || collected.joined || (sentence.acceptable && sentence.words > kChunkWords)) &&
           HoldsEnglish(sentence.tokens);
}

bool EtoJTranslator::PassesThrough(const Collected& collected) const {
    return !collected.whole && !GoesInChunks(collected);
}

bool EtoJTranslator::CanTranslateAhead(const Collected& collected) const {
    // Archives rule this out because TranslateSentence asks them before any analysis, a step the
    // attempts made ahead don't have.
    return collected.whole && !analysisOnly_ && services_.analysis && services_.generation &&
           (!archiveSet_ || archiveSet_->ArchiveCount() == 0);
}

// The first half of TranslateOnce's first attempt: the analysis prepared and
// looked up, the carried domains moved on as a translated sentence moves them.
bool EtoJTranslator::PrepareAttempt(const Collected& collected, Attempt& attempt) {
    TranslationOptions options = options_;
    // As TranslateSentence's first attempt: a limit ends it at once.
    if (options.parseEffort == 0 && options.salvageOnLimit) options.salvageOnLimit = false;
    // Saved before the counts move the domains on, for the comparison in ProduceAhead and for
    // going back if the preparation fails.
    attempt.before = carriedDomains_;
    // PrepareTokens reads the spans from the member, which at this point holds those of the last
    // sentence collected in the batch.
    spans_ = collected.spans;
    failedWords_.clear();
    try {
        const Dictionary_EX composite = Composite();
        attempt.analysis = services_.analysis->NewAnalysis(options, switches_, composite);
        DomainSet domains = composite->SubjectDomains();
        domains |= carriedDomains_.Set();
        attempt.analysis->MergeActiveDomains(domains);
        attempt.analysis->SetSurroundingDomains(carriedDomains_.LeaningSet(), carriedDomains_.OpenSet());
        if (!PrepareTokens(*attempt.analysis, collected.sentence.tokens, collected.sentence.longSentence,
                           composite)) {
            failedWords_.clear();
            return false;
        }
    } catch (...) {
        failedWords_.clear();
        return false;
    }
    // The words stay with their attempt, because the next preparation uses the same member. They
    // return to it when this sentence is queued.
    attempt.failedWords = std::move(failedWords_);
    failedWords_.clear();
    SentenceAnalysisSteps& analysis = *attempt.analysis;
    // The counts are taken after the look-up, before any parse, so the next sentence of the batch
    // can be prepared without waiting for the workers.
    carriedDomains_.AfterSentence([&analysis](int domain) { return analysis.CountedDomain(domain); });
    return true;
}

// On a worker: nothing here writes to the chain's tokens.
void EtoJTranslator::ParseAndGenerate(Attempt& attempt) const {
    if (!attempt.analysis) return;
    try {
        const int result = attempt.analysis->Parse();
        // The same two results that Parse accepts; any other leaves generated false and the
        // sentence is translated again in order.
        if (result != kParseComplete && result != kParseLimitSalvaged) return;
        attempt.analysis->ComputeBaseScores();
        attempt.sentence = services_.generation->Generate(*attempt.analysis, options_.formality);
        attempt.generated = true;
    } catch (...) {
        // No exception leaves the worker, not even a limit or an exit request. The sentence goes
        // through TranslateAndQueue afterwards, where such exceptions have their own handling.
        attempt.generated = false;
    }
}

void EtoJTranslator::ProduceAhead() {
    std::vector<Collected> batch;
    do {
        // At least one sentence is read, and reading stops after the one that ends the file so
        // that nothing is pulled past it.
        batch.push_back(CollectNext());
    } while (batch.size() < kAheadSentences && TokenTypeOf(batch.back().sentence.tokens.back()) != tokentype::EndOfFile);

    // Each sentence is prepared in the domains the sentences before it leave
    // when their first attempts translate them; one that goes otherwise is
    // taken as leaving them as they were.
    const CarriedDomains start = carriedDomains_;
    // Sized once, before the workers start, so the references they hold stay valid.
    std::vector<Attempt> attempts(batch.size());
    std::vector<std::size_t> prepared;
    for (std::size_t j = 0; j < batch.size(); ++j) {
        if (PassesThrough(batch[j]) || !CanTranslateAhead(batch[j])) continue;
        if (PrepareAttempt(batch[j], attempts[j])) {
            prepared.push_back(j);
        } else {
            carriedDomains_ = attempts[j].before;
            // A failed preparation frees its analysis at once; without one the attempt is never
            // run, and the replay below translates the sentence in order.
            attempts[j].analysis.reset();
        }
    }
    // Every index leads to a different attempt, so workers don't share a result. The loop below
    // reads the results and needs them finished.
    ForEachOnSentenceWorkers(prepared.size(), [&](std::size_t k) { ParseAndGenerate(attempts[prepared[k]]); });

    // In order: an attempt made in the domains the sentence really starts in,
    // and translated, is the one a sentence at a time makes; any other
    // sentence goes again as one at a time.
    carriedDomains_ = start;
    for (std::size_t j = 0; j < batch.size(); ++j) {
        Attempt& attempt = attempts[j];
        // Equal sets are enough, since the analysis is given the sets and not the strengths: a
        // domain at 5 instead of 6 changes nothing. When one sentence leaves other domains than
        // assumed, later attempts fail this test until the sets agree again.
        if (!attempt.generated || !carriedDomains_.SameSets(attempt.before)) {
            failedWords_.clear();
            TranslateAndQueue(batch[j]);
            continue;
        }
        SentenceAnalysisSteps& analysis = *attempt.analysis;
        // The strengths advance from their real values here, because those in the attempt were
        // only assumed.
        carriedDomains_.AfterSentence([&analysis](int domain) { return analysis.CountedDomain(domain); });
        // Queue reads the failed words from the member when it records undefined words.
        failedWords_ = std::move(attempt.failedWords);
        std::vector<Token> output;
        std::vector<WordCorrespondence> correspondences;
        GeneratedSentence& generated = attempt.sentence;
        // Done here and not on the worker, because the following step takes new tokens from the
        // chain's generator and stores their texts.
        ToWidePositions(generated, batch[j].sentence.tokens);
        BuildTranslatedTokens(WideSentenceText(generated.text), std::move(generated.records),
                              batch[j].sentence.tokens, output, correspondences);
        Queue(batch[j], true, output, correspondences);
    }
}

bool EtoJTranslator::TranslateSentence(const Sentence& sentence, std::vector<Token>& output,
                                       std::vector<WordCorrespondence>& correspondences) {
    // Both options are changed for the attempts and put back on each way out, thrown exceptions
    // included, as later sentences use the same options.
    const std::uint16_t effort = options_.parseEffort;
    const bool salvage = options_.salvageOnLimit;
    try {
        // A match in the archives wins over analysis and skips it altogether.
        if (LookUpInArchives(sentence.tokens, output, correspondences)) return true;

        bool translated = false;
        // Without salvaging, a limit ends the first attempt at once and the
        // retry gets its chance.
        if (effort == 0 && salvage) options_.salvageOnLimit = false;
        try {
            translated = TranslateOnce(sentence, output, correspondences);
        } catch (const HitLimitException&) {
            // Running into a limit counts as an attempt without a result, so the retry can follow.
            translated = false;
        } catch (...) {
            options_.salvageOnLimit = salvage;
            throw;
        }
        options_.salvageOnLimit = salvage;
        // The retry is for effort 0 alone; an effort set by the caller gets one attempt.
        if (translated || effort != 0) return translated;

        // Salvaging is back to the caller's setting by now. With effort 0 and salvaging on, the
        // first attempt runs with 0 and off, the second with kRetryParseEffort and on.
        options_.parseEffort = kRetryParseEffort;
        try {
            translated = TranslateOnce(sentence, output, correspondences);
        } catch (const HitLimitException&) {
            translated = false;
        } catch (...) {
            options_.parseEffort = effort;
            throw;
        }
        options_.parseEffort = effort;
        return translated;
    } catch (const LockAttemptFailed&) {
        // A failed lock and a silent exit concern the run and not this sentence, so they go on to
        // the caller. Other exceptions cost just this sentence its translation.
        throw;
    } catch (const SilentExitException&) {
        throw;
    } catch (...) {
        return false;
    }
}

void EtoJTranslator::TranslateInChunks(const Sentence& sentence, std::vector<Token>& output,
                                       std::vector<WordCorrespondence>& correspondences) {
    output.clear();
    correspondences.clear();
    // The leading blanks go before the translation, the closing token after it.
    std::size_t first = 0;
    while (first < sentence.tokens.size() && IsBlank(sentence.tokens[first])) ++first;
    std::vector<Token> body(sentence.tokens.begin() + static_cast<std::ptrdiff_t>(first), sentence.tokens.end());
    // The closing token is taken off because Queue adds it itself, as it does the leading blanks
    // skipped above.
    if (!body.empty()) body.pop_back();
    // Each clause a semicolon ends reads as a sentence of its own (。).
    const std::vector<SentenceChunk> clauses = CutAtSemicolons(ChunkView(body));
    for (const SentenceChunk& clause : clauses) {
        const std::vector<Token> tokens(body.begin() + static_cast<std::ptrdiff_t>(clause.begin),
                                        body.begin() + static_cast<std::ptrdiff_t>(clause.end));
        // With several clauses, each may run to kWholeSentenceWords before it is cut. A sentence
        // that is one long clause is cut at kChunkWords right away.
        TranslateChunk(tokens, clauses.size() > 1 ? kWholeSentenceWords : kChunkWords, output, correspondences);
        // A clause without a separator gets no full stop here.
        if (!clause.separator.empty()) AppendPunctuation(u"\u3002", output);
    }
}

void EtoJTranslator::AppendPunctuation(std::u16string_view text, std::vector<Token>& output) {
    // A chunk's line breaks trail its Japanese; its closing mark belongs before
    // them, or it would open the next line.
    auto at = output.end();
    while (at != output.begin() && TokenTypeOf(*(at - 1)) == tokentype::Newline) --at;
    const Token token = tokenIdGenerator_->NewToken(tokentype::Word);
    tokenTextStore_->SetText(token, text.data(), text.size());
    output.insert(at, token);
}

// Entries match the tokens one to one, so the begin and end of a chunk found in the view can index
// the token list.
std::vector<ChunkToken> EtoJTranslator::ChunkView(const std::vector<Token>& tokens) const {
    std::vector<ChunkToken> view;
    view.reserve(tokens.size());
    for (Token token : tokens) view.push_back({TextOf(token), IsCountedWord(TokenTypeOf(token)), IsBlank(token)});
    return view;
}

bool EtoJTranslator::JoinsClausesWithSemicolons(const std::vector<Token>& tokens) const {
    return CutAtSemicolons(ChunkView(tokens)).size() > 1;
}

// Translates piece by piece and halves what fails: a 20-word chunk is cut again at 10 words, then
// at 5, 2 and 1. A single word that still fails keeps its source token, so the recursion ends and
// no text is lost.
void EtoJTranslator::TranslateChunk(const std::vector<Token>& tokens, std::size_t maxWords, std::vector<Token>& output,
                                    std::vector<WordCorrespondence>& correspondences) {
    const std::vector<ChunkToken> view = ChunkView(tokens);
    const std::vector<SentenceChunk> chunks = CutIntoChunks(view, maxWords);
    for (const SentenceChunk& chunk : chunks) {
        Sentence chunkSentence;
        chunkSentence.tokens.assign(tokens.begin() + static_cast<std::ptrdiff_t>(chunk.begin),
                                    tokens.begin() + static_cast<std::ptrdiff_t>(chunk.end));
        const auto words = static_cast<std::size_t>(
            std::count_if(view.begin() + static_cast<std::ptrdiff_t>(chunk.begin),
                          view.begin() + static_cast<std::ptrdiff_t>(chunk.end),
                          [](const ChunkToken& token) { return token.counted; }));
        std::vector<Token> chunkOutput;
        std::vector<WordCorrespondence> chunkCorrespondences;
        // Digits without a counted word, or a stretch in another script, are copied as they stand.
        if (words == 0 || !HoldsEnglish(chunkSentence.tokens)) {
            chunkOutput = chunkSentence.tokens;
        } else if (TranslateSentence(chunkSentence, chunkOutput, chunkCorrespondences)) {
            // The chunk's line breaks follow its Japanese, so that the text keeps its lines.
            for (Token token : chunkSentence.tokens)
                if (TokenTypeOf(token) == tokentype::Newline) chunkOutput.push_back(token);
        } else {
            // Drops whatever the failed try left behind. The recursive call writes straight to
            // output, so chunkOutput stays empty and nothing is added twice.
            chunkOutput.clear();
            chunkCorrespondences.clear();
            if (words > 1)
                TranslateChunk(chunkSentence.tokens, std::max<std::size_t>(words / 2, 1), output, correspondences);
            else
                chunkOutput = chunkSentence.tokens;
        }
        output.insert(output.end(), chunkOutput.begin(), chunkOutput.end());
        for (WordCorrespondence& c : chunkCorrespondences) correspondences.push_back(std::move(c));
        // A comma becomes the Japanese comma and any other separator the full stop; a chunk cut
        // without a separator gets neither.
        if (chunk.separator == u",")
            AppendPunctuation(u"\u3001", output);
        else if (!chunk.separator.empty())
            AppendPunctuation(u"\u3002", output);
    }
}

bool EtoJTranslator::TranslateOnce(const Sentence& sentence, std::vector<Token>& output,
                                   std::vector<WordCorrespondence>& correspondences) {
    // Nothing to analyse with: the sentence passes through.
    if (!services_.analysis || (!analysisOnly_ && !services_.generation)) return false;
    const Dictionary_EX composite = Composite();
    std::unique_ptr<SentenceAnalysisSteps> analysis = services_.analysis->NewAnalysis(options_, switches_, composite);
    // The dictionaries' own subject domains count as active along with those the text before has
    // carried in.
    DomainSet domains = composite->SubjectDomains();
    domains |= carriedDomains_.Set();
    analysis->MergeActiveDomains(domains);
    analysis->SetSurroundingDomains(carriedDomains_.LeaningSet(), carriedDomains_.OpenSet());
    if (!PrepareTokens(*analysis, sentence.tokens, sentence.longSentence, composite)) return false;
    // The caller is told it succeeded, though no output is made and the carried domains stay where
    // they were.
    if (analysisOnly_) return true;
    const bool generated = AnalyzeAndGenerate(output, correspondences, *analysis, sentence.tokens,
                                              sentence.longSentence);
    // The domains move on even if the parse gave nothing. A rejected preparation or an exception
    // doesn't get this far and leaves them unchanged.
    carriedDomains_.AfterSentence([&analysis](int domain) { return analysis->CountedDomain(domain); });
    return generated;
}

bool EtoJTranslator::PrepareTokens(SentenceAnalysisSteps& analysis, const std::vector<Token>& sentence,
                                   bool longSentence, const Dictionary_EX& dictionary) {
    const PreparationContext context{tokenIdGenerator_, tokenTextStore_, markedTokens_};
    const bool keepTokens = !sentence.empty() && TokenTypeOf(sentence.back()) == tokentype::EndOfSentence;
    const int status = analysis.PrepareWords(sentence, keepTokens, longSentence, context);
    // The spans are added after the words are prepared and before they are looked up.
    for (const POSSettingSpan& span : spans_) analysis.AddPOSSetting(span);
    const bool hasWords = analysis.WordCount() > 0;
    // Status 0 or 1 with words goes to the look-up. Status 0 without words and 2 to 5 reject the
    // sentence. What remains, such as status 1 without words, is accepted with no look-up.
    if ((status == 0 || status == 1) && hasWords) return LookUpWords(analysis, dictionary);
    if ((status == 0 && !hasWords) || (status >= 2 && status <= 5)) return false;
    return true;
}

bool EtoJTranslator::LookUpWords(SentenceAnalysisSteps& analysis, const Dictionary_EX& /*dictionary*/) {
    // A word that isn't found is noted with its position and doesn't stop the look-up; the
    // sentence is refused only when the result says too many failed.
    const int result = analysis.LookUpAllWords(
        [this](const std::string& word, std::uint16_t position) { failedWords_.emplace_back(word, position); });
    return result != kLookUpTooManyFailed;
}

bool EtoJTranslator::AnalyzeAndGenerate(std::vector<Token>& output, std::vector<WordCorrespondence>& correspondences,
                                        SentenceAnalysisSteps& analysis, const std::vector<Token>& sentence,
                                        bool /*longSentence*/) {
    try {
        if (!Parse(analysis)) return false;
        TransferAndGenerate(output, correspondences, analysis, sentence);
        return true;
    } catch (const SilentExitException&) {
        throw;
    } catch (const HitLimitException&) {
        throw;
    } catch (const LockAttemptFailed&) {
        throw;
    } catch (...) {
        return false;
    }
}

bool EtoJTranslator::Parse(SentenceAnalysisSteps& analysis) {
    const int result = analysis.Parse();
    // A parse saved at its limit is good enough to generate from.
    return result == kParseComplete || result == kParseLimitSalvaged;
}

void EtoJTranslator::TransferAndGenerate(std::vector<Token>& output, std::vector<WordCorrespondence>& correspondences,
                                         SentenceAnalysisSteps& analysis, const std::vector<Token>& sentence) {
    analysis.ComputeBaseScores();
    GeneratedSentence generated = services_.generation->Generate(analysis, options_.formality);
    // The records come with positions in the narrow text, and BuildTranslatedTokens indexes the
    // wide one, so the conversion has to come first.
    ToWidePositions(generated, sentence);
    BuildTranslatedTokens(WideSentenceText(generated.text), std::move(generated.records), sentence, output,
                          correspondences);
}

Dictionary_EX EtoJTranslator::Composite() {
    // Built on first use and kept, so analyses share one composite while stack_ is set.
    if (!stack_) stack_ = Dictionary_EX::MakeRewritingComposite(dictionaries_);
    return *stack_;
}

void EtoJTranslator::ToWidePositions(GeneratedSentence& generated, const std::vector<Token>& sentence) const {
    std::u16string source;
    for (Token token : sentence) source += TextOf(token);
    const std::string narrowSource = NarrowSentenceText(source);
    for (AlignmentRecord& record : generated.records) {
        // Both ends are worked out before the starts are overwritten below, as they depend on the
        // narrow starts.
        const std::size_t targetEnd = std::size_t{record.targetStart} + record.targetLength;
        const std::size_t sourceEnd = std::size_t{record.sourceStart} + record.sourceLength;
        const std::uint16_t targetStart = WidePosition(generated.text, record.targetStart);
        const std::uint16_t sourceStart = WidePosition(narrowSource, record.sourceStart);
        // A length is the difference of two converted positions. For a target of two kana, narrow
        // start 2 and length 2 become wide start 1 and end 2, so length 1.
        record.targetLength = static_cast<std::uint16_t>(WidePosition(generated.text, targetEnd) - targetStart);
        record.sourceLength = static_cast<std::uint16_t>(WidePosition(narrowSource, sourceEnd) - sourceStart);
        record.targetStart = targetStart;
        record.sourceStart = sourceStart;
    }
}

void EtoJTranslator::BuildTranslatedTokens(const std::u16string& text, std::vector<AlignmentRecord> records,
                                           const std::vector<Token>& sentence, std::vector<Token>& output,
                                           std::vector<WordCorrespondence>& correspondences) {
    output.clear();
    correspondences.clear();
    // The loop below writes the text from left to right and never goes back, so the records must
    // come in target order.
    std::sort(records.begin(), records.end(),
              [](const AlignmentRecord& a, const AlignmentRecord& b) { return a.targetStart < b.targetStart; });
    const auto makeWord = [&](std::size_t from, std::size_t length) {
        const Token token = tokenIdGenerator_->NewToken(tokentype::Word);
        tokenTextStore_->SetText(token, text.data() + from, length);
        output.push_back(token);
        return token;
    };

    std::size_t p = 0;
    for (const AlignmentRecord& record : records) {
        // A span is never read past the text, and one that overlaps what
        // was already written keeps only its new part.
        std::size_t start = std::min<std::size_t>(record.targetStart, text.size());
        std::size_t end = std::min<std::size_t>(start + record.targetLength, text.size());
        // For six characters and records at 0 with length 2 and at 1 with length 3, the words
        // cover 0-2 and 2-4, and the tail 4-6 follows after the loop.
        start = std::max(start, p);
        end = std::max(end, start);
        bool made = false;
        Token target = 0;
        if (end > start) {
            // Text that no record covers becomes a word of its own, so the output tokens joined
            // together give the complete text.
            if (start > p) makeWord(p, start - p);
            target = makeWord(start, end - start);
            made = true;
            p = end;
        }
        // Filed even when the record got no word, in which case its target list stays empty.
        if (correspondences_) {
            WordCorrespondence correspondence;
            correspondence.info = record.info;
            const std::size_t sourceEnd = std::size_t{record.sourceStart} + record.sourceLength;
            std::size_t offset = 0;
            for (Token token : sentence) {
                const std::u16string_view tokenText = TextOf(token);
                if (tokenText.empty()) continue;
                // A token belongs to the record when it starts inside the source range: one at 0
                // with five characters is left out of a range from 2 to 7.
                if (offset >= record.sourceStart && offset < sourceEnd) correspondence.sourceTokens.push_back(token);
                offset += tokenText.size();
            }
            if (made) correspondence.targetTokens.push_back(target);
            correspondences.push_back(std::move(correspondence));
        }
    }
    if (p < text.size()) makeWord(p, text.size() - p);
}

bool EtoJTranslator::LookUpInArchives(const std::vector<Token>& sentence, std::vector<Token>& output,
                                      std::vector<WordCorrespondence>& correspondences) {
    using namespace tokentype;
    // Sentences with POS settings go past the archives, as do chunks, whose closing token has been
    // taken off.
    if (!archiveSet_ || archiveSet_->ArchiveCount() == 0 || !spans_.empty() || sentence.empty() ||
        TokenTypeOf(sentence.back()) != EndOfSentence || !sentences_) {
        return false;
    }
    std::vector<Token> filed;
    // The key is made from the tokens filed under the closing token, not from the sentence passed
    // in.
    if (!sentences_->GetComponents(sentence.back(), filed)) return false;

    std::size_t lead = 0;
    std::size_t i = 0;
    for (; i < filed.size() && IsBlank(filed[i]); ++i) lead += TextOf(filed[i]).size();
    std::u16string key;
    bool blankPending = false;
    for (; i < filed.size(); ++i) {
        const std::u16string_view text = TextOf(filed[i]);
        if (IsBlank(filed[i])) {
            blankPending = true;
            continue;
        }
        if (text.empty()) continue;
        // A run of blanks inside becomes one space and one at the end is never added: two spaces,
        // "Open", three spaces, "the file" and a space give lead 2 and the key "Open the file".
        if (blankPending) key += u' ';
        blankPending = false;
        key += text;
    }
    const std::string narrowKey = NarrowSentenceText(key);

    const std::int32_t formality = options_.formality;
    // The text in the formality, or when that is empty and any formality
    // will do, the first of dearu, desu and da that has one.
    const auto pick = [&](const TBERecord& record) {
        const std::string* wanted = record.TextFor(formality);
        if (wanted && !wanted->empty()) return *wanted;
        if (archiveOptions_.allowAnyFormality) {
            for (const std::string* any : {&record.dearu, &record.desu, &record.da})
                if (!any->empty()) return *any;
        }
        return std::string();
    };

    archiveSet_->ClearCandidates();
    TBERecord record;
    std::string japanese;
    if (archiveSet_->FindSentence(narrowKey, record, formality, archiveOptions_.useFuzzy)) japanese = pick(record);
    if (japanese.empty()) {
        // These are the lead-byte ranges of CP932, so a key with a double-byte character gets no
        // search for similar sentences.
        const bool doubleByte = std::any_of(narrowKey.begin(), narrowKey.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        });
        std::vector<TBERecord> candidates;
        // The tests run in this order because the first candidate may be read only after the
        // search has found some. An empty text in it counts as no match.
        if (!archiveOptions_.useFuzzy || doubleByte ||
            !archiveSet_->FindSimilarSentences(narrowKey, candidates, formality,
                                               archiveOptions_.similarityThreshold,
                                               archiveOptions_.allowAnyFormality) ||
            (japanese = pick(candidates.front())).empty()) {
            archiveSet_->lastMatchKind.store(kArchiveMatchNone);
            return false;
        }
        // The number filed below must come from the archive whose text was taken.
        record = candidates.front();
    }

    const std::u16string wide = WideSentenceText(japanese);
    // A single record covers the entire Japanese text, so an archive match becomes one word token.
    AlignmentRecord whole;
    whole.targetStart = 0;
    whole.targetLength = static_cast<std::uint16_t>(wide.size());
    whole.sourceStart = static_cast<std::uint16_t>(lead);
    whole.sourceLength = static_cast<std::uint16_t>(key.size());
    whole.info.dictID = record.archive ? static_cast<std::uint32_t>(record.archive->Number()) : 0;
    whole.info.dictWordLen = static_cast<std::uint32_t>(wide.size());
    if (matches_) (*matches_)[TokenSerialOf(sentence.back())] = archiveSet_->lastMatchKind.load();
    BuildTranslatedTokens(wide, {whole}, sentence, output, correspondences);
    return true;
}

void EtoJTranslator::RecordUndefinedWords(const std::vector<Token>& sentence) {
    if (!undefinedWords_) {
        // Cleared even with nowhere to record them, or they would be counted to the next sentence.
        failedWords_.clear();
        return;
    }
    for (const auto& [word, position] : failedWords_) {
        // Stays at this value when no token starts at the word's position.
        std::uint32_t serial = 0xFFFFFF;
        std::size_t offset = 0;
        for (Token token : sentence) {
            const std::u16string_view text = TextOf(token);
            if (text.empty()) continue;
            if (offset == position) {
                serial = TokenSerialOf(token);
                break;
            }
            // Positions of failed words are bytes of the narrow text, so the sum uses narrow
            // sizes: after "Open" and a space the next token is at 5.
            offset += NarrowSentenceText(text).size();
        }
        undefinedWords_->insert(serial);
    }
    failedWords_.clear();
}

// Stops after preparation and look-up, leaving the parse to the caller's analysis. The sentence is
// consumed from the input even when the answer is false.
bool EtoJTranslator::AnalyseNextSentence(SentenceAnalysisSteps& analysis, const Dictionary_EX& dictionary) {
    try {
        const Sentence sentence = CollectSentence();
        if (!sentence.acceptable) return false;
        return PrepareTokens(analysis, sentence.tokens, sentence.longSentence, dictionary);
    } catch (const SilentExitException&) {
        throw;
    } catch (...) {
        // Unlike in TranslateSentence, a failed lock is also answered with false here.
        return false;
    }
}

}  // namespace mv
