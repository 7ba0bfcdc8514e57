/*
 * Runs one sentence through a short-lived chain to get an analysis that part-of-speech settings
 * can be fitted to. The constructor does all the pulling, from a StringProducer on its own stack,
 * and keeps only the analysis; the later calls ask that analysis and pull nothing.
 */
#include "engine/translator/set_pos_adjuster.h"

#include "engine/pipeline/english/english_sentence_ender.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_ids.h"
#include "engine/translator/eto_j_translator.h"
#include "engine/translator/translation_services.h"

namespace mv {

// A surrogate pair comes out as two Word tokens. Past the end, each further call gives another
// EndOfFile token.
Token StringProducer::NextToken() {
    if (position_ >= text_.size()) return tokenIdGenerator_->NewToken(tokentype::EndOfFile);
    const Token token = tokenIdGenerator_->NewToken(tokentype::Word);
    tokenTextStore_->SetText(token, text_.data() + position_, 1);
    ++position_;
    return token;
}

SetPOSAdjuster::SetPOSAdjuster(const std::u16string& text, const TranslationSettings& settings)
    : BasicTranslator(nullptr, nullptr, settings),
      dictionary_(Dictionary_EX::MakeRewritingComposite(Settings().dictionaries)) {
    // Without analysis services analysis_ stays null: AddPOSSetting then answers 3 and
    // GetPOSSettings an empty list.
    AnalysisServices* services = InstalledTranslationServices().analysis;
    if (!services) return;
    analysis_ = services->NewAnalysis(
        Options(),
        AnalysisSwitches{Settings().honourPriority2, Settings().honourPriority5, Settings().inputTextDomain == 1},
        dictionary_);

    // The stages of the one pull; the plain ender applies no English rules.
    StringProducer producer(text);
    DummyTerminalConsumer consumer;
    EnglishSentenceEnder ender;
    SetSourceProducer(&producer);
    SetConsumer(&consumer);
    SetSentenceEnder(&ender);
    Connect();
    if (!Translator()) SetTranslator(nullptr);
    Translator()->AnalyseNextSentence(*analysis_, dictionary_);

    // The chain keeps no working stage beyond this point.
    SetSentenceEnder(nullptr);
    // The stages are locals of this constructor, so the chain must drop its pointers to them
    // before they go.
    SetSourceProducer(nullptr);
    SetConsumer(nullptr);
}

SetPOSAdjuster::~SetPOSAdjuster() {
    analysis_.reset();
}

int SetPOSAdjuster::AddPOSSetting(POSSettingSpan& result, const POSSettingSpan& setting) {
    if (!analysis_ || analysis_->WordCount() == 0) return 3;
    // Codes other than 131 and 132 count as kept.
    switch (analysis_->AdjustPOSSetting(setting, result)) {
        case 131: return 2;
        case 132: return 1;
        default: return 0;
    }
}

std::vector<POSSettingSpan> SetPOSAdjuster::GetPOSSettings() {
    return analysis_ ? analysis_->POSSettingSpans() : std::vector<POSSettingSpan>{};
}

}  // namespace mv
