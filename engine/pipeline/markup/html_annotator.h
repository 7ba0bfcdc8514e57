#pragma once
// Puts the markup back into translated text. For every translated token
// it finds the source token it renders (through the sentence's word
// correspondences), asks the element state which elements enclosed that
// source token, and emits the end and start tags that move the output
// from its current nesting to that one, with any markup attached to the
// source token. Words that translation reordered out of an element get the
// element closed and opened again around them. Markup of the sentence not
// placed that way goes to the sentence's start or end.

#include <deque>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/pipeline/filter.h"
#include "engine/pipeline/markup/html_state_record.h"
#include "engine/pipeline/token.h"
#include "engine/pipeline/word_correspondence.h"

namespace mv {

class MarkupTags;

class HTMLAnnotator : public Filter {
public:
    HTMLAnnotator(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator, TokenTextStore* store,
                  const CorrespondenceMap* correspondences, HTMLStateRecord* record);

    Token NextToken() override;

    // The elements open in the output before the first sentence (a
    // translation that continues a document); a last token that is not
    // markup is dropped.
    virtual void SetElementState(const std::vector<Token>& tokens);
    // After each sentence: nothing here.
    virtual void RestoreElementState() {}

    // The elements open in the output now.
    const std::vector<Token>& OutputElements() const { return outputState_; }
    // The token is let go of: its serial may come back as another token.
    void Forget(Token token) { emittedOnce_.erase(TokenSerialOf(token)); }

protected:
    bool IsParseableMarkup(Token token) const;
    std::vector<Token>& OutputState() {
        outputChainKnown_ = false;
        return outputState_;
    }

    void FillQueue();

private:
    void ProcessSentence(Token closing);
    void AddUnplacedMarkup(Token closing);
    void Transition(Token token);
    void Emit(Token token);
    // Tokens in the order they were made, which is the text's.
    void SortAsMade(std::vector<Token>& tokens) const;
    // The first source token of the correspondence that made the token.
    bool SourceOf(Token token, Token* source) const;
    // Indexes the sentence's correspondences by target serial.
    void IndexCorrespondences();

    MarkupTags* tags_;
    const CorrespondenceMap* correspondences_;
    HTMLStateRecord* record_;
    std::deque<Token> input_;
    std::vector<Token> sentence_;
    std::deque<Token> output_;
    std::vector<Token> outputState_;
    // The chain the output state was last moved to: a token inside the same
    // elements moves nothing, so its transition is skipped.
    bool outputChainKnown_ = false;
    HTMLStateRecord::ChainKey outputChain_;
    std::set<std::uint32_t> emittedOnce_;
    const std::vector<WordCorrespondence>* current_ = nullptr;
    // Target serial to the first source token of the first correspondence
    // holding it (0 when that one has no source), for current_.
    std::unordered_map<std::uint32_t, Token> sourceOfTarget_;
};

// For alternate translations: every alternative starts from the element
// state the annotator was primed with.
class HTMLAltTransAnnotator : public HTMLAnnotator {
public:
    using HTMLAnnotator::HTMLAnnotator;

    void SetElementState(const std::vector<Token>& tokens) override;
    void RestoreElementState() override;

private:
    void DropTrailingText();

    std::vector<Token> saved_;
};

}  // namespace mv
