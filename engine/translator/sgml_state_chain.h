#pragma once
// The markup elements still open at the end of an HTML or SGML text: the
// markup tokenizer, filters and HTML sentence ender run over the whole text
// and the element-state recorder watches the sentence stream; nothing is
// translated and the tokens are thrown away at the end.

#include <string>
#include <vector>

#include "engine/pipeline/filter.h"
#include "engine/pipeline/markup/html_state_record.h"
#include "engine/pipeline/terminal_consumer.h"
#include "engine/translator/basic_translator.h"
#include "engine/translator/markup_scanning_stages.h"

namespace mv {

class MarkupErrorSink;

class SGMLStateChain : public BasicTranslator {
public:
    class NullConsumer : public TerminalConsumer {
    public:
        bool Pump() override { return TokenTypeOf(Source()->NextToken()) != tokentype::EndOfFile; }
    };

    class PassThroughTranslator : public Filter {
    public:
        Token NextToken() override { return link_->NextToken(); }
    };

    // An empty scheme location reads no scheme; errors may be null. The
    // initial texts are the elements open where the text starts.
    SGMLStateChain(Producer* source, const TranslationSettings& settings, std::string schemeLocation,
                   MarkupErrorSink* errors, MarkupLineRules lineRules, std::vector<std::u16string> initialTexts);
    ~SGMLStateChain() override;

    void Prepare() override;
    void Connect() override;
    Producer* InsertAfterSource(Producer* producer) override;
    Producer* InsertBeforeSentenceEnder(Producer* producer) override;
    Producer* InsertBeforeTranslator(Producer* producer) override;
    Producer* InsertBeforeConsumer(Producer* producer) override;

    // Runs to the end of the input; the open elements, outermost first,
    // then an empty text when no markup is pending; empty when none is open.
    std::vector<std::u16string> ElementState();

private:
    std::string schemeLocation_;
    MarkupErrorSink* errors_;
    std::vector<std::u16string> initialTexts_;
    MarkupScanningStages markup_;
    HTMLStateRecord record_;
    HTMLStateRecorder recorder_;
    PassThroughTranslator passThrough_;
    NullConsumer consumer_;
    bool prepared_ = false;
};

std::vector<std::u16string> ComputeHTMLElementState(Producer& source, const TranslationSettings& settings,
                                                    MarkupErrorSink* errors, MarkupLineRules lineRules,
                                                    const std::vector<std::u16string>& initialTexts);
std::vector<std::u16string> ComputeSGMLElementState(Producer& source, const TranslationSettings& settings,
                                                    const std::string& schemeLocation, MarkupErrorSink* errors,
                                                    MarkupLineRules lineRules,
                                                    const std::vector<std::u16string>& initialTexts);

}  // namespace mv
