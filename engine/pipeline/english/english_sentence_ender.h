#pragma once
// Cuts the token stream into sentences. Tokens are pulled through the quote
// closer into a look-ahead window; IsSentenceEndAt is asked position by
// position where the sentence ends, and the sentence's tokens then go to
// the consumer. This class only honours the ends the stream already marks
// (EndOfSentence, SkippedSent, the end of the text); the English rules
// derive from it. A window that meets no end within 5,000 positions is cut
// after its first token.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "engine/pipeline/english/english_quote_closer.h"
#include "engine/pipeline/english/sentence_end_lexicon.h"
#include "engine/pipeline/filter.h"

namespace mv {

class MarkupTagQueries;

class EnglishSentenceEnder : public Filter {
public:
    static constexpr std::size_t kSearchLimit = 5000;

    // Classifies tokens for the line rules: 0 line-break-like, 1 text, 2 blank.
    class NewlineLikeTokenDetector {
    public:
        virtual ~NewlineLikeTokenDetector() = default;
        virtual void SetMarkupTags(const MarkupTagQueries* tags) { markupTags_ = tags; }
        virtual int IsNewlineLike(Token token, const TokenTextStore& store) const;

    private:
        const MarkupTagQueries* markupTags_ = nullptr;
    };

    EnglishSentenceEnder();
    ~EnglishSentenceEnder() override;

    // The consumer side: the ender pulls through its quote closer, which
    // pulls from the source.
    void SetLink(Producer* source) override;
    virtual void SetDictionaries(const SentenceEndLexiconList& dictionaries);
    virtual void SetLineBreakRules(bool on);
    // Installs another closer (not owned) and gives it the ender's source,
    // generator, store and markup table.
    virtual void SetQuoteCloser(EnglishQuoteCloser* closer);

    void SetTokenIdGenerator(TokenIdGenerator* generator) override;
    void SetTokenTextStore(TokenTextStore* store) override;
    Token NextToken() override;

    // Serials of the periods and hyphens of headings and numbering; owned
    // by the chain.
    void SetNumberingSet(std::set<std::uint32_t>* numbering) { numbering_ = numbering; }
    void SetMarkupTags(const MarkupTagQueries* tags);
    // Whether the text before the first token ended on a line break, so
    // that the line rules treat the first line as starting fresh.
    void SetEndedOnLineBreak(bool on) { endedOnLineBreak_ = on; }

protected:
    virtual void FindSentenceEnd();
    virtual void EmitSentence(std::size_t end);
    virtual Token MakeEndOfSentenceToken();
    virtual bool IsSentenceEndAt(std::size_t i, std::size_t& end);
    virtual void NoteSentenceEnd(std::size_t& end);
    virtual void QueueEndOfSentence();

    bool BaseSentenceEndAt(std::size_t i, std::size_t& end);
    bool NoteNumberingPeriod(std::size_t i);

    // Window queries; a position is an index into the window.
    bool EnsureWindow(std::size_t position);
    Token PullToken();
    std::uint32_t TypeAt(std::size_t position) const;  // 0 past the end
    bool TokenIs(std::size_t position, std::uint32_t type);
    bool IsBlankAt(std::size_t position) const;
    bool HasContentUpTo(std::size_t position) const;
    bool LineBreakBefore(std::size_t position) const;
    bool LineBreakAfter(std::size_t position);
    bool PreviousNonBlank(std::size_t position, std::size_t& found) const;
    bool NextVisible(std::size_t position, std::size_t& found);
    bool FirstVisible(std::size_t& found);
    bool PreviousIs(std::size_t position, std::uint32_t type) const;
    bool NextIs(std::size_t position, std::uint32_t type);
    bool TextAt(std::size_t position, std::u16string_view& text);
    std::u16string SentenceText(std::size_t from, std::size_t to);
    void InsertToken(std::size_t position, Token token);

    const TokenTextStore& Store() const { return *tokenTextStore_; }

    std::deque<Token> output_;
    std::vector<Token> window_;
    std::set<std::uint32_t>* numbering_ = nullptr;
    const MarkupTagQueries* markupTags_ = nullptr;
    bool endedOnLineBreak_ = true;
    EnglishQuoteCloser* quoteCloser_;
    NewlineLikeTokenDetector* lineBreakDetector_;

private:
    struct CachedText {
        bool looked = false;
        const char16_t* text = nullptr;
    };
    std::vector<CachedText> textCache_;
    EnglishQuoteCloser embeddedCloser_;
    NewlineLikeTokenDetector embeddedDetector_;
};

}  // namespace mv
