#pragma once
// Puts the markup back into translated text. For every translated token
// it finds the source token it renders (through the sentence's word
// correspondences), asks the element state which elements enclosed that
// source token, and emits the end and start tags that move the output
// from its current nesting to that one, with any markup attached to the
// source token. Words that translation reordered out of an element get the
// element closed and opened again around them. A word made from pieces in
// several elements (python<em>X</em>.<em>Y</em>) is cut back into its pieces,
// each inside its own element; one that cannot be cut (a translation) stands
// in the element of its first piece, and an element left without any text
// keeps its source text. Markup of the sentence not placed that way goes to
// the sentence's start or end.

#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/pipeline/filter.h"
#include "engine/pipeline/markup/html_state_record.h"
#include "engine/pipeline/token.h"
#include "engine/pipeline/word_correspondence.h"

namespace mv {

class CompoundTokenDatabase;
class MarkupTags;

class HTMLAnnotator : public Filter {
public:
    HTMLAnnotator(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator, TokenTextStore* store,
                  CorrespondenceMap* correspondences, HTMLStateRecord* record);

    Token NextToken() override;

    // The elements open in the output before the first sentence (a
    // translation that continues a document); a last token that is not
    // markup is dropped.
    virtual void SetElementState(const std::vector<Token>& tokens);
    // After each sentence: nothing here.
    virtual void RestoreElementState() {}

    // Words with markup inside them, filed with their pieces by the word
    // scanner; null when none are filed.
    void SetInnerMarkup(const CompoundTokenDatabase* inner) { innerMarkup_ = inner; }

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
    // Of the unplaced markup, the elements whose words the translation does
    // not render, which would otherwise stand around the whole sentence: a
    // link keeps its source text, a named place stays empty, anything else
    // is left out; each pair stays together where its start tag stood.
    void KeepUnrenderedElementsInPlace(const std::vector<Token>& recorded, std::vector<Token>& unplaced,
                                       std::set<std::uint32_t>& afterText);
    void Transition(Token token);
    // Moves the output into the elements around a recorded source token;
    // with `reopen` false, elements this sentence has written and closed
    // stay closed.
    void MoveTo(Token source, bool reopen = true);
    void Emit(Token token);
    // Emits a text token whose markup is that attached to `key`.
    void EmitText(Token token, Token key);
    // The markup attached to the key, less what words of the sentence hold.
    void AddAttachedMarkup(Token key);
    // Emits markup inside a word; it comes out nowhere else in the sentence.
    void PlaceInWord(Token markup);
    // The source tokens of the target's correspondence grouped by the
    // elements around them; empty when they all lie in the same elements.
    struct SourceRun {
        Token first = 0;
        std::u16string text;
    };
    std::vector<SourceRun> RunsAcrossElements(Token target) const;
    // The elements around the source tokens that the sentence's words will
    // stand in (by serial), from each pending target's placement.
    void FindElementsWithText(const std::vector<Token>& targets);
    // Emits a target whose source pieces lie in several elements: the
    // pieces cut apart when the target holds them, otherwise the target and
    // the source text of each element nothing else fills.
    void EmitAcrossElements(Token target, const std::vector<SourceRun>& runs);
    // The source word's pieces and the markup between them when the word
    // has markup inside it that opens and closes there; empty otherwise.
    std::vector<Token> InnerMarkupOf(Token target, Token* source) const;
    // Emits a target whose source word has markup inside it: the target cut
    // at the same places when it holds the word, otherwise the target and
    // then the inner elements with their source text.
    void EmitWithInnerMarkup(Token target, Token source, const std::vector<Token>& parts);
    // Tokens in the order they were made, which is the text's.
    void SortAsMade(std::vector<Token>& tokens) const;
    // The first source token of the correspondence that made the token.
    bool SourceOf(Token token, Token* source) const;
    // Indexes the sentence's correspondences by target serial.
    void IndexCorrespondences();

    MarkupTags* tags_;
    const CompoundTokenDatabase* innerMarkup_ = nullptr;
    CorrespondenceMap* correspondences_;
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
    std::vector<WordCorrespondence> noCorrespondences_;
    std::vector<WordCorrespondence>* current_ = nullptr;
    // Target serial to the first source token of the first correspondence
    // holding it (0 when that one has no source), for current_.
    std::unordered_map<std::uint32_t, Token> sourceOfTarget_;
    // Target serial to that correspondence's place in current_.
    std::unordered_map<std::uint32_t, std::size_t> correspondenceOfTarget_;
    // Where a word without a source goes after a target whose elements'
    // texts were kept: back to the target's elements (0: nowhere).
    Token returnTo_ = 0;
    // Markup the sentence's words hold inside them.
    std::unordered_set<std::uint32_t> placedInWords_;
    // Serials of the elements the sentence's words stand in.
    std::unordered_set<std::uint32_t> elementsWithText_;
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
