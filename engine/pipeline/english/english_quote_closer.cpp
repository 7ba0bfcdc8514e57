/*
 * Retypes quotes, hyphens, plus signs, bullets and full stops by looking at the tokens on both
 * sides of them. NextToken pulls from the link, applies the rule for the token's type and queues
 * the result; QueueToken keeps the newest token in held_ as the left neighbour for the next rule.
 * The flags doubleOpen_ and otherOpen_ remember open quotes between calls until the end of the
 * file or NoteSentenceTokens resets them. ResolveSentenceQuotes uses none of that stream state and
 * pairs the quotes of a collected window in five passes.
 */
#include "engine/pipeline/english/english_quote_closer.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/pipeline/markup_tag_queries.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_helpers.h"
#include "engine/pipeline/wide_char_classes.h"

namespace mv {
namespace {

bool IsAsciiAlnum(char16_t unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}

char16_t AsciiUpper(char16_t unit) { return unit >= u'a' && unit <= u'z' ? unit - (u'a' - u'A') : unit; }

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// Contractions whose apostrophe may follow a full stop: "Dr.'s".
bool IsContractionTail(std::u16string_view text) {
    static constexpr std::array<std::u16string_view, 7> kTails = {u"d", u"ll", u"m", u"re", u"s", u"t", u"ve"};
    return std::any_of(kTails.begin(), kTails.end(), [&](std::u16string_view tail) { return EqualsIgnoringAsciiCase(text, tail); });
}

bool IsQuoteType(std::uint32_t type) { return type == tokentype::OpenQuote || type == tokentype::CloseQuote; }

}  // namespace

EnglishQuoteCloser::EnglishQuoteCloser(TokenIdGenerator* generator, TokenTextStore* store, Producer* source) {
    SetTokenIdGenerator(generator);
    SetTokenTextStore(store);
    SetLink(source);
}

bool EnglishQuoteCloser::IsBlank(Token token) const { return IsBlankToken(token, *tokenTextStore_); }

bool EnglishQuoteCloser::BeginsWithAsciiAlnum(Token token) const {
    std::u16string_view text = tokenTextStore_->TextOf(token);
    return !text.empty() && IsAsciiAlnum(text.front());
}

bool EnglishQuoteCloser::IsDoubleQuoteText(Token token) const {
    std::u16string_view text = tokenTextStore_->TextOf(token);
    if (text == u"\"" || text == u"\u201C" || text == u"\u201D") {
        return true;
    }
    // Two single marks in one token count as a double quote, be they apostrophes, backticks or one
    // of each.
    auto singleMark = [](char16_t unit) { return unit == u'\'' || unit == u'`'; };
    return text.size() == 2 && singleMark(text[0]) && singleMark(text[1]);
}

bool EnglishQuoteCloser::HeldIsComma() const {
    if (HeldType() != tokentype::Word) {
        return false;
    }
    return tokenTextStore_->TextOf(held_.front()) == u",";
}

bool EnglishQuoteCloser::HeldEndsClause() const {
    std::uint32_t type = HeldType();
    return type == tokentype::Period || type == tokentype::ExclamationMark || type == tokentype::QuestionMark ||
           type == tokentype::CloseQuote || HeldIsComma();
}

// Repeated peeks see the same token. The reference goes stale once TakeNext pops it, so copy the
// token before taking it.
Token& EnglishQuoteCloser::PeekNext() {
    if (lookAhead_.empty()) {
        lookAhead_.push_back(link_->NextToken());
    }
    return lookAhead_.front();
}

Token EnglishQuoteCloser::TakeNext() {
    Token token = PeekNext();
    lookAhead_.pop_front();
    return token;
}

Token EnglishQuoteCloser::Open(Token quote, bool& flag) {
    flag = true;
    return RetypeToken(quote, tokentype::OpenQuote);
}

Token EnglishQuoteCloser::Close(Token quote, bool& flag) {
    flag = false;
    return RetypeToken(quote, tokentype::CloseQuote);
}

Token EnglishQuoteCloser::NextToken() {
    // One round may yield nothing: the first ordinary token only fills held_, so another must be
    // pulled. An end-of-file token likewise stays held until one more ordinary token is queued.
    while (output_.empty()) {
        Token token = TakeNext();
        switch (TokenTypeOf(token)) {
        case tokentype::EndOfFile:
            doubleOpen_ = false;
            otherOpen_ = false;
            QueueToken(token, false, false);
            break;
        case tokentype::OpenQuote:
        case tokentype::CloseQuote:
            // The rule runs before QueueToken replaces held_, so it still sees the token left of
            // the quote. The incoming open or close type plays no part.
            QueueToken(DoubleQuoteRule(token), false, false);
            break;
        case tokentype::SingleOpenQuote:
        case tokentype::SingleCloseQuote:
            QueueToken(SingleQuoteRule(token), false, false);
            break;
        case tokentype::Dash:
            QueueToken(DashRule(token), false, false);
            break;
        case tokentype::Plus:
            QueueToken(PlusRule(token), false, false);
            break;
        case tokentype::Bullet:
            QueueToken(BulletRule(token), false, false);
            break;
        case tokentype::Period:
            PeriodRule(token);
            break;
        default:
            QueueToken(token, IsBlank(token), false);
            break;
        }
    }
    Token token = output_.front();
    output_.pop_front();
    return token;
}

// Puts the new token in held_ and releases the one before it: queuing A, B and C outputs nothing,
// then A, then B, with C held.
void EnglishQuoteCloser::QueueToken(Token token, bool blank, bool period) {
    if (markupTags_ != nullptr && markupTags_->IsMarkupToken(token)) {
        std::u16string_view text = tokenTextStore_->TextOf(token);
        if (markupTags_->ParseMarkup(text.data(), text.size(), nullptr, nullptr)) {
            // Markup between a word and what follows must not hide the word.
            if (held_.empty()) {
                output_.push_back(token);
            } else {
                // Waiting behind the held token keeps the text order, and the early return leaves
                // previousBlank_ and previousPeriod_ describing the last ordinary token.
                held_.push_back(token);
            }
            return;
        }
    }
    output_.insert(output_.end(), held_.begin(), held_.end());
    held_.assign(1, token);
    previousBlank_ = blank;
    previousPeriod_ = period;
}

// The left neighbour decides first, then the right one and the flag. In say "yes" now, the first
// quote follows a blank and precedes a word, so it opens; the second follows yes and precedes a
// blank, so the last line closes it.
Token EnglishQuoteCloser::DoubleQuoteRule(Token quote) {
    if (previousBlank_) {
        Token next = PeekNext();
        return IsBlank(next) && doubleOpen_ ? Close(quote, doubleOpen_) : Open(quote, doubleOpen_);
    }
    if (HeldEndsClause()) {
        return Close(quote, doubleOpen_);
    }
    if (BeginsWithAsciiAlnum(PeekNext())) {
        return doubleOpen_ ? Close(quote, doubleOpen_) : Open(quote, doubleOpen_);
    }
    return Close(quote, doubleOpen_);
}

// Tells opening and closing quotes from apostrophes. In don't the straight mark follows a word and
// precedes a letter, so it becomes the Word 't. In dogs' before a blank it closes, and the
// sentence pass may still make it an apostrophe.
Token EnglishQuoteCloser::SingleQuoteRule(Token quote) {
    if (held_.empty()) {
        return Open(quote, otherOpen_);
    }
    Token held = held_.front();
    bool afterWord = IsTextTokenType(TokenTypeOf(held)) && !IsBlank(held) && !IsPunctuationToken(held, *tokenTextStore_);
    Token next = PeekNext();
    const char16_t* nextText = nullptr;
    bool nextHasText = tokenTextStore_->GetText(next, &nextText);
    std::u16string_view nextView = nextHasText ? std::u16string_view(nextText) : std::u16string_view();
    if (afterWord) {
        if (!nextHasText) {
            return Close(quote, otherOpen_);
        }
        bool letterNext = !nextView.empty() && IsWideAlpha(nextView.front());
        bool shortNumber = TokenTypeOf(next) == tokentype::Number && nextView.size() <= 2;
        if (letterNext || shortNumber) {
            std::u16string_view quoteText = tokenTextStore_->TextOf(quote);
            // A curly mark becomes a Word of its own and leaves the next token in the stream; any
            // other mark takes the next token into its Word.
            bool typographic = (!quoteText.empty() && quoteText.front() == 0x2018) ||
                               (!quoteText.empty() && quoteText.back() == 0x2019);
            if (typographic) {
                return MakeApostropheWord(quote, std::nullopt);
            }
            return MakeApostropheWord(quote, TakeNext());
        }
        return Close(quote, otherOpen_);
    }
    std::uint32_t heldType = HeldType();
    bool afterStop = heldType == tokentype::Period || heldType == tokentype::ExclamationMark ||
                     heldType == tokentype::QuestionMark;
    if (!nextView.empty() && IsAsciiAlnum(nextView.front())) {
        // After a stop only a contraction ending joins the mark: Dr.'s gives the Word 's, while in
        // Stop.'He the quote closes because a clause has ended.
        if (afterStop && IsContractionTail(nextView)) {
            return MakeApostropheWord(quote, TakeNext());
        }
        return HeldEndsClause() ? Close(quote, otherOpen_) : Open(quote, otherOpen_);
    }
    // Both tests belong to the condition: the quote opens only when none is open and no clause has
    // just ended.
    return otherOpen_ || HeldEndsClause() ? Close(quote, otherOpen_) : Open(quote, otherOpen_);
}

// The neighbours give the hyphen its role: in pre- and it is a NonClosingHyphen, in well-known a
// Word, in -5 or -.5 after a blank a Minus, and between two blanks it stays as it came. Having
// nothing held counts as a blank.
Token EnglishQuoteCloser::DashRule(Token dash) {
    if (tokenTextStore_->TextOf(dash) != u"-") {
        return dash;
    }
    Token next = PeekNext();
    if (!held_.empty() && !IsBlank(held_.front())) {
        std::uint32_t nextType = TokenTypeOf(next);
        bool spaceNext = nextType == tokentype::Space || nextType == tokentype::Tab ||
                         (nextType == tokentype::Word && IsBlank(next));
        return RetypeToken(dash, spaceNext ? tokentype::NonClosingHyphen : tokentype::Word);
    }
    if (IsBlank(next)) {
        return dash;
    }
    std::uint32_t nextType = TokenTypeOf(next);
    if (nextType == tokentype::Number || nextType == tokentype::Period) {
        return RetypeToken(dash, tokentype::Minus);
    }
    return RetypeToken(dash, tokentype::Word);
}

// Glued to the token before it, as in C+, the sign is a Word; otherwise it stays a Plus only
// before a number or full stop, as in +5.
Token EnglishQuoteCloser::PlusRule(Token plus) {
    if (!held_.empty() && !IsBlank(held_.front())) {
        return RetypeToken(plus, tokentype::Word);
    }
    std::uint32_t nextType = TokenTypeOf(PeekNext());
    return nextType == tokentype::Number || nextType == tokentype::Period ? plus : RetypeToken(plus, tokentype::Word);
}

Token EnglishQuoteCloser::BulletRule(Token bullet) {
    if (!held_.empty() && !IsBlank(held_.front())) {
        return RetypeToken(bullet, tokentype::Word);
    }
    return bullet;
}

void EnglishQuoteCloser::PeriodRule(Token period) {
    Token next = PeekNext();
    // previousPeriod_ keeps a run of stops off the word after it: in ..net the first stop precedes
    // another stop and is queued, so the second finds the flag set and stays a Period.
    if (TokenTypeOf(next) == tokentype::Word && BeginsWithAsciiAlnum(next) && !previousPeriod_) {
        // A full stop glued to the word after it, as in ".com".
        TakeNext();
        std::u16string joined(tokenTextStore_->TextOf(period));
        joined += tokenTextStore_->TextOf(next);
        tokenTextStore_->SetText(period, joined);
        QueueToken(RetypeToken(period, tokentype::Word), false, true);
        return;
    }
    QueueToken(period, false, true);
}

// Both tokens are dropped here once the text has been read, so callers must not use them
// afterwards. A blank following token adds no text but is dropped too.
Token EnglishQuoteCloser::MakeApostropheWord(Token quote, std::optional<Token> following) {
    std::u16string text = u"'";
    if (following && !IsBlank(*following)) {
        text += tokenTextStore_->TextOf(*following);
    }
    Token word = tokenIdGenerator_->NewToken(tokentype::Word);
    tokenTextStore_->SetText(word, text);
    // The new word stands for both.
    Drop(quote);
    if (following) Drop(*following);
    return word;
}

void EnglishQuoteCloser::NoteSentenceTokens(const std::vector<Token>& tokens) {
    doubleOpen_ = false;
    otherOpen_ = false;
    for (Token token : tokens) {
        std::uint32_t type = TokenTypeOf(token);
        if (!IsQuoteType(type)) {
            continue;
        }
        bool straightDouble = tokenTextStore_->TextOf(token) == u"\"";
        // Single quotes carry the same two types by now, so the text must separate them; only the
        // straight double mark counts for doubleOpen_. The last quote on each side decides its
        // flag.
        bool& flag = straightDouble ? doubleOpen_ : otherOpen_;
        flag = type == tokentype::OpenQuote;
    }
    if (!tokens.empty()) {
        previousBlank_ = IsBlank(tokens.back());
        previousPeriod_ = TokenTypeOf(tokens.back()) == tokentype::Period;
    }
}

// Lists the positions of the quotes and strikes each off once it is settled, so later passes see
// only the doubtful ones. Tokens are retyped or replaced in place, never inserted or removed,
// which keeps the positions valid. An unpaired last quote keeps its type.
void EnglishQuoteCloser::ResolveSentenceQuotes(std::vector<Token>& window, std::size_t end) {
    std::vector<std::size_t> quotes;
    for (std::size_t x = 0; x <= end && x < window.size(); ++x) {
        if (IsQuoteType(TokenTypeOf(window[x]))) {
            quotes.push_back(x);
        }
    }
    auto isDouble = [&](std::size_t x) { return IsDoubleQuoteText(window[x]); };
    auto typeAt = [&](std::size_t x) { return x < window.size() ? TokenTypeOf(window[x]) : 0u; };
    auto erase = [&](std::size_t index) { quotes.erase(quotes.begin() + static_cast<std::ptrdiff_t>(index)); };

    // Each pass starts again from the front after every change.
    auto repeat = [](auto pass) {
        while (pass()) {
        }
    };

    // 1. Nested pairs that already match.
    repeat([&] {
        // A closing quote meets the nearest earlier opening one of its own kind. With open double,
        // open single, close single, close double, the singles go first, then the doubles.
        std::optional<std::size_t> lastOpen[2];
        for (std::size_t k = 0; k < quotes.size(); ++k) {
            int kind = isDouble(quotes[k]) ? 0 : 1;
            if (typeAt(quotes[k]) == tokentype::OpenQuote) {
                lastOpen[kind] = k;
            } else if (lastOpen[kind]) {
                // The later entry goes first, because erasing the earlier one would shift k.
                erase(k);
                erase(*lastOpen[kind]);
                return true;
            }
        }
        return false;
    });

    // 2. Inch marks, years and apostrophes.
    repeat([&] {
        for (std::size_t k = 0; k < quotes.size(); ++k) {
            std::size_t x = quotes[k];
            if (isDouble(x)) {
                if (x > 0 && typeAt(x - 1) == tokentype::Number) {
                    // The mark in 5" keeps its type and merely stops competing for a partner.
                    erase(k);
                    return true;
                }
                continue;
            }
            // Tested before the x == 0 check, since a year such as '99 may begin the window.
            if (typeAt(x + 1) == tokentype::Number && tokenTextStore_->TextOf(window[x + 1]).size() == 2) {
                erase(k);
                return true;
            }
            if (x == 0) {
                continue;
            }
            if (typeAt(x - 1) == tokentype::Number) {
                window[x] = RetypeToken(window[x], tokentype::Word);
                erase(k);
                return true;
            }
            std::u16string_view before = tokenTextStore_->TextOf(window[x - 1]);
            bool shortWord = (before.size() == 1 || before.size() == 2) &&
                             std::all_of(before.begin(), before.end(), IsWideAlnum);
            bool sibilant = !before.empty() && std::u16string_view(u"SXZsxz").find(before.back()) != std::u16string_view::npos;
            // In James' book the s before the mark makes it an apostrophe. A new Word takes over
            // the slot, and the old token is dropped first, while the slot still holds it.
            if (shortWord || sibilant) {
                Token apostrophe = tokenIdGenerator_->NewToken(tokentype::Word);
                tokenTextStore_->SetText(apostrophe, u"'");
                Drop(window[x]);
                window[x] = apostrophe;
                erase(k);
                return true;
            }
        }
        return false;
    });

    // 3. Quotes of one kind, taken two by two.
    repeat([&] {
        for (std::size_t k = 0; k < quotes.size(); ++k) {
            for (std::size_t j = k + 1; j < quotes.size(); ++j) {
                // The earlier types do not matter: two doubles both marked as opening end as open
                // and close. Afterwards at most one double and one single remain.
                if (isDouble(quotes[k]) == isDouble(quotes[j])) {
                    window[quotes[k]] = RetypeToken(window[quotes[k]], tokentype::OpenQuote);
                    window[quotes[j]] = RetypeToken(window[quotes[j]], tokentype::CloseQuote);
                    erase(j);
                    erase(k);
                    return true;
                }
            }
        }
        return false;
    });

    // 4. An opening quote closed later by a quote of the other kind.
    repeat([&] {
        for (std::size_t k = 0; k < quotes.size(); ++k) {
            if (typeAt(quotes[k]) != tokentype::OpenQuote) {
                continue;
            }
            for (std::size_t j = k + 1; j < quotes.size(); ++j) {
                // The two can only differ in kind here, so they are accepted with the types they
                // have.
                if (typeAt(quotes[j]) == tokentype::CloseQuote) {
                    erase(j);
                    erase(k);
                    return true;
                }
            }
        }
        return false;
    });

    // 5. Whatever is left, two by two.
    repeat([&] {
        if (quotes.size() < 2) {
            return false;
        }
        // At most two quotes get this far, one of each kind, so the first is made to open and the
        // second to close.
        window[quotes[0]] = RetypeToken(window[quotes[0]], tokentype::OpenQuote);
        window[quotes[1]] = RetypeToken(window[quotes[1]], tokentype::CloseQuote);
        erase(1);
        erase(0);
        return true;
    });
}

}  // namespace mv
