/*
 * Tokens are pulled through the quote closer into window_, IsSentenceEndAt is asked from position
 * 0 upward, and the tokens up to the accepted end move to output_, which NextToken empties before
 * it searches again. Look-ahead read beyond the end stays in window_ and becomes the start of the
 * next sentence. textCache_ runs parallel to window_, so code that inserts or removes tokens must
 * keep the two in step. Source, generator and store must be set before the first NextToken,
 * because they are used without a check.
 */
#include "engine/pipeline/english/english_sentence_ender.h"

#include <algorithm>
#include <array>

#include "engine/pipeline/markup_tag_queries.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_helpers.h"
#include "engine/pipeline/wide_char_classes.h"

namespace mv {
namespace {

// Only a starting size; TextAt enlarges the cache when a position lies beyond it.
constexpr std::size_t kInitialTextCache = 120;

char16_t AsciiUpper(char16_t unit) { return unit >= u'a' && unit <= u'z' ? unit - (u'a' - u'A') : unit; }

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// Without a markup table, or with one that is not of the SGML kind, no token counts as a PRE tag.
// The whole name must match, in either case.
bool IsPreTag(const MarkupTagQueries* tags, Token token, const TokenTextStore& store, int wantedKind) {
    if (tags == nullptr || !tags->IsSGMLKind()) {
        return false;
    }
    std::u16string_view text = store.TextOf(token);
    std::u16string name;
    int kind = -1;
    return tags->ParseMarkup(text.data(), text.size(), &name, &kind) && kind == wantedKind &&
           EqualsIgnoringAsciiCase(name, u"PRE");
}

}  // namespace

// A PRE start tag counts as a line break, so the text after it is treated as starting a line. Word
// tokens can hold nothing but blanks, hence the look at their text.
int EnglishSentenceEnder::NewlineLikeTokenDetector::IsNewlineLike(Token token, const TokenTextStore& store) const {
    std::uint32_t type = TokenTypeOf(token);
    if (type == tokentype::MarkupStartTag && IsPreTag(markupTags_, token, store, MarkupTagQueries::kStartTag)) {
        return 0;
    }
    if (type == tokentype::Newline) {
        return 0;
    }
    if (type == tokentype::Space || type == tokentype::Tab || (type == tokentype::Word && IsBlankToken(token, store))) {
        return 2;
    }
    return 1;
}

EnglishSentenceEnder::EnglishSentenceEnder()
    : quoteCloser_(&embeddedCloser_), lineBreakDetector_(&embeddedDetector_), textCache_(kInitialTextCache) {
    // The initializer list only takes the embedded objects' addresses, as they are declared later;
    // here they are constructed and may be called. A virtual call in a constructor runs this
    // class's version, even for a derived object.
    SetQuoteCloser(&embeddedCloser_);
}

EnglishSentenceEnder::~EnglishSentenceEnder() = default;

// PullToken reads from the closer and not from link_, so the closer has to get the same source.
void EnglishSentenceEnder::SetLink(Producer* source) {
    Filter::SetLink(source);
    quoteCloser_->SetLink(source);
}

void EnglishSentenceEnder::SetDictionaries(const SentenceEndLexiconList&) {}

// PullToken calls this at PRE tags; it does nothing here, and a derived class with line rules
// overrides it.
void EnglishSentenceEnder::SetLineBreakRules(bool) {}

// The closer is used through a plain pointer, so it must not be null and must outlive its use
// here. The setters below forward to the current closer only.
void EnglishSentenceEnder::SetQuoteCloser(EnglishQuoteCloser* closer) {
    quoteCloser_ = closer;
    closer->SetLink(link_);
    closer->SetTokenIdGenerator(tokenIdGenerator_);
    closer->SetTokenTextStore(tokenTextStore_);
    closer->SetMarkupTags(markupTags_);
}

void EnglishSentenceEnder::SetTokenIdGenerator(TokenIdGenerator* generator) {
    Filter::SetTokenIdGenerator(generator);
    quoteCloser_->SetTokenIdGenerator(generator);
}

void EnglishSentenceEnder::SetTokenTextStore(TokenTextStore* store) {
    Filter::SetTokenTextStore(store);
    quoteCloser_->SetTokenTextStore(store);
}

void EnglishSentenceEnder::SetMarkupTags(const MarkupTagQueries* tags) {
    markupTags_ = tags;
    quoteCloser_->SetMarkupTags(tags);
    lineBreakDetector_->SetMarkupTags(tags);
}

Token EnglishSentenceEnder::NextToken() {
    if (output_.empty()) {
        FindSentenceEnd();
    }
    // Guards front() against an empty queue, should an override of the search emit nothing.
    if (output_.empty()) {
        return tokenIdGenerator_->NewToken(tokentype::EndOfFile);
    }
    Token token = output_.front();
    output_.pop_front();
    return token;
}

// The accepted end is inclusive and comes back through the reference, so an overriding rule may
// choose a position other than i.
void EnglishSentenceEnder::FindSentenceEnd() {
    std::size_t end = 0;
    for (std::size_t i = 0; i < kSearchLimit; ++i) {
        if (IsSentenceEndAt(i, end)) {
            NoteSentenceEnd(end);
            break;
        }
    }
    EmitSentence(end);
}

bool EnglishSentenceEnder::IsSentenceEndAt(std::size_t i, std::size_t& end) { return BaseSentenceEndAt(i, end); }

bool EnglishSentenceEnder::BaseSentenceEndAt(std::size_t i, std::size_t& end) {
    // False here means that i lies beyond the end-of-file token.
    if (!EnsureWindow(i)) {
        return false;
    }
    std::uint32_t type = TypeAt(i);
    if (type == tokentype::Period) {
        NoteNumberingPeriod(i);
    }
    switch (type) {
    case tokentype::EndOfFile:
        // For a word followed by end of file, i is 1: the line break goes in at 1, the end-of-file
        // token moves to 2, and end becomes 2. Blanks after an existing line break do not cause a
        // second one.
        if (i > 0 && !LineBreakBefore(i)) {
            // The last line of a text always ends with a line break.
            InsertToken(i, tokenIdGenerator_->NewToken(tokentype::Newline));
            ++i;
        }
        end = i;
        return true;
    case tokentype::EndOfSentence:
        if (i > 0 && HasContentUpTo(i - 1) && !PreviousIs(i, tokentype::ContinueSentence)) {
            end = i;
            return true;
        }
        // A mark with nothing before it, or right after ContinueSentence, is retyped rather than
        // removed, so positions stay valid. NextVisible stops at EndOfSentence but no longer at
        // this token.
        window_[i] = RetypeToken(window_[i], tokentype::IgnoredEndOfSentence);
        return false;
    case tokentype::SkippedSent:
        end = i;
        return true;
    default:
        return false;
    }
}

// Looks back over at most three non-blank tokens for a numbering pattern that starts at the
// sentence's first visible token. In "see Chapter 3." the word "see" comes first, so nothing is
// recorded. A period that closes its line is not taken as numbering.
bool EnglishSentenceEnder::NoteNumberingPeriod(std::size_t i) {
    std::size_t p1 = 0;
    if (!PreviousNonBlank(i, p1) || LineBreakAfter(i)) {
        return false;
    }
    std::size_t p2 = 0;
    std::size_t p3 = 0;
    bool hasP2 = PreviousNonBlank(p1, p2);
    bool hasP3 = hasP2 && PreviousNonBlank(p2, p3);
    std::size_t f = 0;
    bool hasF = FirstVisible(f);
    auto firstIs = [&](std::size_t position) { return hasF && f == position; };
    auto textOf = [&](std::size_t position) {
        std::u16string_view text;
        TextAt(position, text);
        return text;
    };
    auto hasDigit = [](std::u16string_view text) { return std::any_of(text.begin(), text.end(), IsWideDigit); };
    auto isSectionWord = [&](std::size_t position) {
        static constexpr std::array<std::u16string_view, 13> kWords = {
            u"act", u"book", u"bk", u"chapter", u"chapt", u"chap", u"part",
            u"pt",  u"section", u"sect", u"sec", u"volume", u"vol"};
        if (TypeAt(position) != tokentype::Word) {
            return false;
        }
        std::u16string_view text = textOf(position);
        return std::any_of(kWords.begin(), kWords.end(), [&](std::u16string_view w) { return EqualsIgnoringAsciiCase(text, w); });
    };
    // Passes "iv" (two units) and "12a" (has a digit), but not "iii".
    auto shortOrNumeric = [&](std::size_t position) {
        std::u16string_view text;
        if (!TextAt(position, text)) {
            return false;
        }
        return text.size() < 3 || hasDigit(text);
    };
    // Serials are stored because window positions shift once a sentence is emitted. Without a set
    // the patterns still return true.
    auto record = [&](std::size_t position) {
        if (numbering_ != nullptr) {
            numbering_->insert(TokenSerialOf(window_[position]));
        }
    };
    bool p1Number = TypeAt(p1) == tokentype::Number;
    // "3." or "2a." at the start.
    if ((p1Number || hasDigit(textOf(p1))) && firstIs(p1)) {
        record(i);
        return true;
    }
    // "Chapter 3." at the start.
    if (p1Number && hasP2 && isSectionWord(p2) && firstIs(p2)) {
        record(i);
        return true;
    }
    if (isSectionWord(p1) && firstIs(p1)) {
        record(i);
        return true;
    }
    // "Vol. 3." at the start: p1 is "3", p2 the first period and p3 "Vol". That first period was
    // recorded at its own turn by the rule above.
    if (p1Number && hasP2 && TypeAt(p2) == tokentype::Period && hasP3 && isSectionWord(p3) && firstIs(p3)) {
        record(i);
        return true;
    }
    // "A - 1." at the start: the hyphen is recorded together with the period, since only now is
    // the pattern complete.
    if (shortOrNumeric(p1) && hasP2 &&
        (TypeAt(p2) == tokentype::Word || TypeAt(p2) == tokentype::NonClosingHyphen) && textOf(p2) == u"-" &&
        hasP3 && shortOrNumeric(p3) && firstIs(p3)) {
        record(p2);
        record(i);
        return true;
    }
    return false;
}

// Must run before EmitSentence, while the sentence's tokens are still in window_.
void EnglishSentenceEnder::NoteSentenceEnd(std::size_t& end) { quoteCloser_->ResolveSentenceQuotes(window_, end); }

void EnglishSentenceEnder::EmitSentence(std::size_t end) {
    if (window_.empty()) {
        return;
    }
    // end is inclusive; clamping keeps the loop and the erase inside the window.
    end = std::min(end, window_.size() - 1);
    bool mark = false;
    // mark follows the last token that is not blank: a line break and then spaces leave it true,
    // while text after the break clears it.
    for (std::size_t k = 0; k <= end; ++k) {
        switch (lineBreakDetector_->IsNewlineLike(window_[k], Store())) {
        case 0:
            mark = true;
            break;
        case 1:
            mark = false;
            break;
        default:
            break;
        }
        // The end-of-sentence token has to go out ahead of the end-of-file token, and only when
        // the sentence has content.
        if (TypeAt(k) == tokentype::EndOfFile && k > 0 && HasContentUpTo(k - 1)) {
            QueueEndOfSentence();
        }
        output_.push_back(window_[k]);
    }
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(end + 1));
    // The remaining tokens have moved to lower positions, so each old entry would give another
    // token's text.
    std::fill(textCache_.begin(), textCache_.end(), CachedText{});
    endedOnLineBreak_ = mark;
    quoteCloser_->NoteSentenceTokens(window_);
}

Token EnglishSentenceEnder::MakeEndOfSentenceToken() { return tokenIdGenerator_->NewToken(tokentype::EndOfSentence); }

void EnglishSentenceEnder::QueueEndOfSentence() { output_.push_back(MakeEndOfSentenceToken()); }

// Pulls until the position exists, but not past end of file, so loops that run on this result
// terminate.
bool EnglishSentenceEnder::EnsureWindow(std::size_t position) {
    while (window_.size() <= position) {
        if (!window_.empty() && TokenTypeOf(window_.back()) == tokentype::EndOfFile) {
            return false;
        }
        window_.push_back(PullToken());
    }
    return true;
}

// The line rules switch when a PRE tag enters the window, which can be ahead of the position being
// tested.
Token EnglishSentenceEnder::PullToken() {
    Token token = quoteCloser_->NextToken();
    std::uint32_t type = TokenTypeOf(token);
    if (type == tokentype::MarkupStartTag && IsPreTag(markupTags_, token, Store(), MarkupTagQueries::kStartTag)) {
        SetLineBreakRules(true);
        endedOnLineBreak_ = true;
    } else if (type == tokentype::MarkupEndTag && IsPreTag(markupTags_, token, Store(), MarkupTagQueries::kEndTag)) {
        SetLineBreakRules(false);
    }
    return token;
}

std::uint32_t EnglishSentenceEnder::TypeAt(std::size_t position) const {
    return position < window_.size() ? TokenTypeOf(window_[position]) : 0;
}

// Unlike TypeAt, this may pull tokens to reach the position.
bool EnglishSentenceEnder::TokenIs(std::size_t position, std::uint32_t type) {
    return EnsureWindow(position) && TypeAt(position) == type;
}

// Goes by type alone, so a Word token holding only blanks is not blank here, though IsBlankToken
// may say it is. Positions past the window count as blank.
bool EnglishSentenceEnder::IsBlankAt(std::size_t position) const {
    if (position >= window_.size()) {
        return true;
    }
    std::uint32_t type = TypeAt(position);
    return type == tokentype::Newline || type == tokentype::Space || type == tokentype::Tab;
}

bool EnglishSentenceEnder::HasContentUpTo(std::size_t position) const {
    for (std::size_t k = 0; k <= position && k < window_.size(); ++k) {
        if (!IsBlankAt(k)) {
            return true;
        }
    }
    return false;
}

// Starts just before position and passes over blanks: with a word, a line break and a space,
// position 3 gives true.
bool EnglishSentenceEnder::LineBreakBefore(std::size_t position) const {
    for (std::size_t k = std::min(position, window_.size()); k-- > 0;) {
        if (TypeAt(k) == tokentype::Newline) {
            return true;
        }
        if (!IsBlankAt(k)) {
            return false;
        }
    }
    return false;
}

bool EnglishSentenceEnder::LineBreakAfter(std::size_t position) {
    for (std::size_t k = position + 1; EnsureWindow(k); ++k) {
        if (TypeAt(k) == tokentype::Newline) {
            return true;
        }
        if (!IsBlankAt(k)) {
            return false;
        }
    }
    return false;
}

bool EnglishSentenceEnder::PreviousNonBlank(std::size_t position, std::size_t& found) const {
    for (std::size_t k = std::min(position, window_.size()); k-- > 0;) {
        if (!IsBlankAt(k)) {
            found = k;
            return true;
        }
    }
    return false;
}

// Stops at a marked sentence end, so callers do not look into the next sentence. It may pull many
// tokens on the way.
bool EnglishSentenceEnder::NextVisible(std::size_t position, std::size_t& found) {
    for (std::size_t k = position + 1; EnsureWindow(k); ++k) {
        std::uint32_t type = TypeAt(k);
        if (type == tokentype::EndOfSentence) {
            return false;
        }
        if (IsTextTokenType(type) && !IsBlankToken(window_[k], Store())) {
            found = k;
            return true;
        }
    }
    return false;
}

bool EnglishSentenceEnder::FirstVisible(std::size_t& found) {
    if (EnsureWindow(0) && !IsBlankAt(0)) {
        found = 0;
        return true;
    }
    // NextVisible starts after the position it is given, which is why position 0 is tested first.
    return NextVisible(0, found);
}

bool EnglishSentenceEnder::PreviousIs(std::size_t position, std::uint32_t type) const {
    std::size_t found = 0;
    return PreviousNonBlank(position, found) && TypeAt(found) == type;
}

bool EnglishSentenceEnder::NextIs(std::size_t position, std::uint32_t type) {
    std::size_t found = 0;
    return NextVisible(position, found) && TypeAt(found) == type;
}

// On failure text is left empty, which callers that ignore the result rely on. A failed lookup is
// cached too, so the store is asked once per entry.
bool EnglishSentenceEnder::TextAt(std::size_t position, std::u16string_view& text) {
    text = {};
    if (position >= window_.size()) {
        return false;
    }
    if (textCache_.size() <= position) {
        // At least doubles: position 120 in a cache of 120 gives 240 entries.
        textCache_.resize(std::max(position + 1, textCache_.size() * 2));
    }
    CachedText& cached = textCache_[position];
    if (!cached.looked) {
        Store().GetText(window_[position], &cached.text);
        cached.looked = true;
    }
    if (cached.text == nullptr) {
        return false;
    }
    text = cached.text;
    return true;
}

// Here to is exclusive, unlike the end given to EmitSentence. Tokens without text add nothing.
std::u16string EnglishSentenceEnder::SentenceText(std::size_t from, std::size_t to) {
    std::u16string raw;
    for (std::size_t k = from; k < to && k < window_.size(); ++k) {
        if (IsBlankToken(window_[k], Store())) {
            raw += u' ';
            continue;
        }
        std::u16string_view text;
        if (TextAt(k, text)) {
            raw += text;
        }
    }
    std::u16string collapsed;
    bool inSpace = false;
    for (char16_t unit : raw) {
        if (IsUnicodeSpace(unit)) {
            inSpace = true;
            continue;
        }
        // A space is written only once a visible unit follows, so "  a  b " becomes "a b" with no
        // blank at either end.
        if (inSpace && !collapsed.empty()) {
            collapsed += u' ';
        }
        inSpace = false;
        collapsed += unit;
    }
    return collapsed;
}

void EnglishSentenceEnder::InsertToken(std::size_t position, Token token) {
    window_.insert(window_.begin() + static_cast<std::ptrdiff_t>(position), token);
    // Shifts the cached texts along with their tokens; when the cache is shorter than position,
    // there is nothing to shift.
    if (position < textCache_.size()) {
        textCache_.insert(textCache_.begin() + static_cast<std::ptrdiff_t>(position), CachedText{});
    }
}

}  // namespace mv
