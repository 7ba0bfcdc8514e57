/*
 * Turns the translation settings into options and wires the stages into a chain in which each
 * stage pulls tokens from the one before it. The constructor fills every slot with an owned
 * default, the setters swap stages, and Run connects the chain if needed and pumps the consumer
 * until the input ends. The stages share one token generator, one text store and the tables for
 * sentences, marks, correspondences and matches. ReleaseSentence clears a written sentence from
 * these so that its serials can be used again.
 */
#include "engine/translator/basic_translator.h"

#include "engine/analysis/measure_unit_splitter.h"
#include "engine/analysis/sentence_retriever.h"
#include "engine/analysis/word_tests.h"
#include "engine/dictionary/dictionary_sentence_end_lexicon.h"
#include "engine/pipeline/english/english_sentence_end_finder.h"
#include "engine/pipeline/english/lex_tokenizer.h"
#include "engine/translator/digit_converter.h"
#include "engine/translator/eto_j_translator.h"
#include "engine/translator/tbe_archive_set.h"

namespace mv {
namespace {

const CommonEnglishWords& BuiltInCommonWords() {
    // Built on first use and shared by the chains, which is why a chain never owns its word list.
    static const CommonWordList words;
    return words;
}

}  // namespace

ArchiveMatchOptions ArchiveMatchOptionsOf(const TranslationSettings& settings) {
    ArchiveMatchOptions options;
    options.useFuzzy = settings.useFuzzy;
    options.allowAnyFormality = settings.fuzzyMatchOfAnyFormality;
    const std::int32_t strength = settings.fuzzyStrength;
    // Any other strength leaves the threshold as it was.
    if (strength == 50 || strength == 60 || strength == 70 || strength == 85) {
        options.similarityThreshold = strength;
    } else {
        // Falls back on the process-wide threshold, which an earlier run may have set: with 70
        // stored there, a strength of 55 gives 70.
        options.similarityThreshold = TBE_ArchiveSet::Instance().similarityThreshold.load();
    }
    return options;
}

int DictionaryKindOf(const Dictionary_EX& dictionary) { return DictionaryKindOfNumber(dictionary.DictionaryNumber()); }

DictionaryStack OrderDictionariesForLookup(const std::vector<Dictionary_EX>& dictionaries) {
    DictionaryStack stack;
    int userCount = 0;
    int compiledCount = 0;
    for (const Dictionary_EX& dictionary : dictionaries) {
        double priority = 2.0;
        switch (DictionaryKindOf(dictionary)) {
            // The hundredths keep dictionaries of one kind in list order inside their band: three
            // user dictionaries get 1.00, 1.01 and 1.02, all below the 2.0 of the default case.
            // The band has room for 100 of them, up to 1.99.
            case 1: priority = 1.00 + 0.01 * userCount++; break;
            case 2: priority = 3.00 + 0.01 * compiledCount++; break;
            case 3:
            case 4: priority = 32767.0; break;
            default: break;
        }
        stack.Add(dictionary.DictionaryNumber(), priority);
    }
    stack.Normalize();
    return stack;
}

TranslationOptions DeriveTranslationOptions(const TranslationSettings& settings) {
    TranslationOptions options;
    options.dictionaryStack = OrderDictionariesForLookup(settings.dictionaries);
    // The settings carry no weight choice yet; the analysis default stays.
    options.transDialog = settings.dialogue;
    options.transParenAtEnd = settings.parenthesesAtEnd;
    options.shortenRepeatedLetters = settings.shortenRepeatedLetters;
    options.parseEffort = static_cast<std::uint16_t>(static_cast<float>(settings.speed) * 0.01f * 100.0f);
    // A value out of range leaves the option's default in place, as in the checks below. Here 0 to
    // 2 become 11 to 13.
    if (settings.properNouns >= 0 && settings.properNouns <= 2) options.properNounMode = 11 + settings.properNouns;
    options.showGLOMs = settings.showGLOMs;
    if (settings.they >= 0 && settings.they <= 3) options.selectionMode.Set(41 + settings.they);
    options.showArts = settings.showArts;
    if (settings.politeness >= 0 && settings.politeness <= 2) options.formality = 21 + settings.politeness;
    if (settings.you == 0 || settings.you == 1) options.removeYou = settings.you;
    // The scale is reversed: setting 0 gives mode 2, and 2 gives mode 0.
    if (settings.digits >= 0 && settings.digits <= 2) options.digitMode = 2 - settings.digits;
    for (int i = 0; i < TranslationOptions::kAuxVerbChoiceCount; ++i) {
        options.auxVerbChoices[i] = settings.auxVerbChoices[i];
    }
    for (int i = 0; i < TranslationOptions::kSubjectDomainCount; ++i) {
        options.subjectDomains[i] = settings.technicalDomains[i];
    }
    return options;
}

BasicTranslator::BasicTranslator(Producer* source, TerminalConsumer* consumer, const TranslationSettings& settings)
    : settings_(settings), source_(source), consumer_(consumer), commonWords_(&BuiltInCommonWords()) {
    // The archives belong to the run's gate hold, not to the chain.
    settings_.archives.clear();
    // Filling every slot here lets the later code use the stages without null checks. Wiring waits
    // for Run, because a derived constructor may still replace stages and its hooks cannot be
    // reached from a base constructor.
    lexTokenizer_.Replace(new LexTokenizer(), true);
    sentenceEnder_.Replace(new EnglishSentenceEndFinder(), true);
    sentenceRetriever_.Replace(new SentenceRetriever(), true);
    translator_.Replace(new EtoJTranslator(), true);
    digitConverter_.Replace(new DigitConverter(), true);
    measureUnitSplitter_.Replace(new MeasureUnitSplitter(), true);
    options_ = DeriveTranslationOptions(settings_);
}

BasicTranslator::~BasicTranslator() {
    // Replace deletes only owned stages. A stage that is a member of a derived chain is already
    // destroyed by now, so its pointer is merely dropped.
    lexTokenizer_.Replace(nullptr, false);
    sentenceEnder_.Replace(nullptr, false);
    sentenceRetriever_.Replace(nullptr, false);
    translator_.Replace(nullptr, false);
    digitConverter_.Replace(nullptr, false);
    measureUnitSplitter_.Replace(nullptr, false);
}

void BasicTranslator::SetLexTokenizer(LexTokenizer* stage) {
    // Null makes a new default that the slot owns; a given stage is only borrowed. It must not be
    // the slot's own default, which Replace deletes before storing the new pointer.
    lexTokenizer_.Replace(stage ? stage : new LexTokenizer(), !stage);
    // The neighbours still link to the old stage, so the next Run has to wire the chain again.
    connected_ = false;
}

void BasicTranslator::SetSentenceEnder(EnglishSentenceEnder* stage) {
    sentenceEnder_.Replace(stage ? stage : new EnglishSentenceEndFinder(), !stage);
    connected_ = false;
}

void BasicTranslator::SetSentenceRetriever(SentenceRetriever* stage) {
    sentenceRetriever_.Replace(stage ? stage : new SentenceRetriever(), !stage);
    connected_ = false;
}

void BasicTranslator::SetTranslator(EtoJTranslator* stage) {
    translator_.Replace(stage ? stage : new EtoJTranslator(), !stage);
    connected_ = false;
}

void BasicTranslator::SetDigitConverter(DigitConverter* stage) {
    digitConverter_.Replace(stage ? stage : new DigitConverter(), !stage);
    connected_ = false;
}

void BasicTranslator::SetMeasureUnitSplitter(MeasureUnitSplitter* stage) {
    measureUnitSplitter_.Replace(stage ? stage : new MeasureUnitSplitter(), !stage);
    connected_ = false;
}

void BasicTranslator::SetCommonWords(const CommonEnglishWords* words) {
    // Unlike the stage setters, this puts no default in place of null.
    commonWords_ = words;
    connected_ = false;
}

void BasicTranslator::ApplyOptions() {
    if (!translator_.stage) translator_.Replace(new EtoJTranslator(), true);
    translator_.stage->SetAnalysisSwitches(
        AnalysisSwitches{settings_.honourPriority2, settings_.honourPriority5, settings_.inputTextDomain == 1});
    digitConverter_.stage->SetMode(options_.digitMode);

    // These values are shared by the whole process, so chains overwrite each other's here; the
    // copy that Connect gives the translator stays with its chain.
    TBE_ArchiveSet& archives = TBE_ArchiveSet::Instance();
    archives.useFuzzy.store(settings_.useFuzzy);
    archives.allowFuzzyMatchOfAnyFormality.store(settings_.fuzzyMatchOfAnyFormality);
    const std::int32_t strength = settings_.fuzzyStrength;
    // The same four strengths as in ArchiveMatchOptionsOf; keep both lists equal, or the chain and
    // the shared set would disagree on the threshold.
    if (strength == 50 || strength == 60 || strength == 70 || strength == 85) {
        archives.similarityThreshold.store(strength);
    }
    // Cleared so that a match of an earlier run is not taken for one of this run.
    archives.lastMatchKind.store(kArchiveMatchNone);
}

void BasicTranslator::Connect() {
    // Every producer wired through this draws serials from one generator and texts from one store,
    // so a token means the same in each of them.
    const auto give = [this](Producer* producer) {
        producer->SetTokenIdGenerator(&generator_);
        producer->SetTokenTextStore(&store_);
    };
    give(source_);
    // The flag is read only here, so KeepFinishedTokens has to be called before the chain is
    // connected.
    generator_.SetRecycling(releaseFinishedTokens_);

    LexTokenizer* lex = lexTokenizer_.stage;
    // A hook returns the producer to read from: its argument when it adds nothing, otherwise the
    // last stage it added.
    lex->SetLink(InsertAfterSource(source_));
    give(lex);

    MeasureUnitSplitter* units = measureUnitSplitter_.stage;
    units->SetLink(lex);
    give(units);

    EnglishSentenceEnder* ender = sentenceEnder_.stage;
    ender->SetLink(InsertBeforeSentenceEnder(units));
    ender->SetDictionaries(MakeSentenceEndLexicons(settings_.dictionaries));
    give(ender);
    ender->SetNumberingSet(&markedTokens_);
    // Only this kind of sentence ender takes the word list; another one is left as it was given.
    if (auto* finder = dynamic_cast<EnglishSentenceEndFinder*>(ender)) finder->SetCommonWords(commonWords_);

    SentenceRetriever* retriever = sentenceRetriever_.stage;
    retriever->SetLink(ender);
    give(retriever);
    retriever->SetSentenceTokensDatabase(&sentences_);

    EtoJTranslator* translator = translator_.stage;
    translator->SetLink(InsertBeforeTranslator(retriever));
    give(translator);
    translator->SetDictionaries(settings_.dictionaries);
    // The same table the retriever got above, through which both stages find a sentence's source
    // tokens by its closing token.
    translator->SetSentenceTokensDatabase(&sentences_);
    translator->SetCorrespondenceMap(&correspondences_);
    translator->SetOptions(options_);
    translator->SetMarkedTokenSet(&markedTokens_);
    translator->SetMatchMap(&matches_);
    translator->SetArchiveMatchOptions(ArchiveMatchOptionsOf(settings_));

    DigitConverter* digits = digitConverter_.stage;
    digits->SetLink(translator);
    digits->SetTokenTextStore(&store_);

    consumer_->SetSource(InsertBeforeConsumer(digits));
}

void BasicTranslator::ReleaseSentence(const std::vector<Token>& written) {
    if (!releaseFinishedTokens_ || written.empty()) return;
    // The last token written identifies the sentence: the sentence table takes the token itself,
    // the other tables its serial.
    const Token closing = written.back();
    std::vector<Token> tokens = written;
    std::vector<Token> source;
    if (sentences_.GetComponents(closing, source)) {
        // The source tokens are copied out before the entry is removed, since they are released
        // along with the written ones.
        tokens.insert(tokens.end(), source.begin(), source.end());
        sentences_.RemoveComponents(closing);
    }
    const std::uint32_t serial = TokenSerialOf(closing);
    // Table entries go before the tokens do. Once a serial is used again, a stale entry would
    // attach itself to an unrelated sentence.
    correspondences_.erase(serial);
    matches_.erase(serial);
    // Called before AddFinishedTokens, so that a derived chain sees only this sentence's tokens
    // and none of earlier ones.
    ForgetTokens(tokens, serial);
    AddFinishedTokens(closing, tokens);
    // The list grows as released tokens name the tokens only they held.
    for (std::size_t at = 0; at < tokens.size(); ++at) {
        // Taken by index and copied, because ForgetReleased may append to the vector and move its
        // elements.
        const Token token = tokens[at];
        if (StillHeld(token)) continue;
        markedTokens_.erase(TokenSerialOf(token));
        // Comes before ReleaseToken, while the serial still belongs to this token.
        ForgetReleased(token, tokens);
        ReleaseToken(token, generator_, store_);
    }
}

bool BasicTranslator::Run() {
    if (!connected_) {
        Connect();
        connected_ = true;
    }
    // Runs on every call, even when the chain is still connected from the last one.
    Prepare();
    bool more = true;
    while (more) more = consumer_->Pump();
    return more;
}

bool BasicTranslator::Translate() {
    // Must come first: Connect copies the options and reads the shared threshold that ApplyOptions
    // stores.
    ApplyOptions();
    return Run();
}

}  // namespace mv
