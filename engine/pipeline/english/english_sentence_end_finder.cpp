/*
 * Decides where English sentences end by testing the tokens of a window against a rule chosen by
 * token type. IsSentenceEndAt asks RulesSay for a proposed end and then lets a ContinueSentence
 * marker overrule it. The rules look at neighbouring tokens, line breaks and spacing, and put
 * questions about words to a composite lexicon that is rebuilt from the stored dictionaries at
 * intervals. Line breaks have rules of their own, which also recognise code lines; fence state,
 * the last paragraph's shape and a per-line cache carry that knowledge from one sentence to the
 * next. Most doubtful cases answer "no end", leaving the sentence to run on to a later token.
 */
#include "engine/pipeline/english/english_sentence_end_finder.h"

#include <algorithm>
#include <array>

#include "engine/pipeline/english/code_line.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_helpers.h"
#include "engine/pipeline/wide_char_classes.h"
#include "platform/win32/codepage.h"

namespace mv {
namespace {

using namespace std::string_view_literals;

// Used as a pair with kOfficeWords in PeriodRule, with case respected: "Co. International" does
// not end at the period. The entries have no final period because the period is a token of its
// own.
constexpr std::array kCompanySuffixes = {u"Co"sv, u"Cos"sv, u"Inc"sv, u"Pty"sv, u"Ltd"sv, u"Corp"sv};
constexpr std::array kOfficeWords = {u"International"sv, u"Vice"sv, u"Chairman"sv, u"Chief"sv, u"President"sv};
// Consulted only for a word that CannotEndAt has already rejected. A title then blocks the end
// even before a capitalised common word, where other such words would let it through.
constexpr std::array kTitles = {u"Mr"sv, u"Mrs"sv, u"Ms"sv, u"Prof"sv, u"Profs"sv, u"P.S"sv, u"vs"sv, u"v"sv};
// Compared without regard to case, and only when a digit follows, so "No. 5" and "Jan. 3" run on
// while "He said no. Then" is not affected by this list.
constexpr std::array kAbbreviationsBeforeNumber = {
    u"no"sv,  u"nos"sv,  u"fig"sv, u"figs"sv, u"a.d"sv,  u"b.c"sv,   u"Op"sv,  u"Dist"sv, u"Rte"sv,
    u"Vol"sv, u"Sec"sv,  u"eq"sv,  u"eqn"sv,  u"eqns"sv, u"Jan"sv,   u"Feb"sv, u"Mar"sv,  u"Apr"sv,
    u"Jun"sv, u"Jul"sv,  u"Aug"sv, u"Sep"sv,  u"Sept"sv, u"Oct"sv,   u"Nov"sv, u"Dec"sv,  u"Mon"sv,
    u"M"sv,   u"Tues"sv, u"Tue"sv, u"Tu"sv,   u"Wed"sv,  u"W"sv,     u"Thurs"sv, u"Thur"sv, u"Thu"sv,
    u"Th"sv,  u"Fri"sv,  u"F"sv,   u"Sat"sv,  u"Sa"sv,   u"Sun"sv,   u"Su"sv};

char16_t AsciiUpper(char16_t unit) { return unit >= u'a' && unit <= u'z' ? unit - (u'a' - u'A') : unit; }

// Folds only a-z; units outside ASCII must match exactly.
bool EqualsIgnoreCaseW(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return AsciiUpper(x) == AsciiUpper(y); });
}

template <std::size_t Count>
bool IsOneOf(std::u16string_view text, const std::array<std::u16string_view, Count>& list) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

template <std::size_t Count>
bool IsOneOfIgnoringCase(std::u16string_view text, const std::array<std::u16string_view, Count>& list) {
    return std::any_of(list.begin(), list.end(), [&](std::u16string_view w) { return EqualsIgnoreCaseW(text, w); });
}

bool IsAsciiLetter(char16_t unit) { return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z'); }
bool IsAsciiCapital(char16_t unit) { return unit >= u'A' && unit <= u'Z'; }

bool AllAsciiCapitals(std::u16string_view text) { return std::all_of(text.begin(), text.end(), IsAsciiCapital); }

// Narrow text of the dictionaries: code page 932, the ANSI code page for
// what 932 cannot take.
std::string WideToNarrowString(std::u16string_view text) {
    std::string narrow;
    if (TryToNarrow(text, CP_SJIS, narrow)) {
        return narrow;
    }
    return ToNarrow(text, CP_ACP);
}

std::u16string NarrowToWide(const std::string& narrow) {
    std::u16string wide;
    // Tries the code pages in the same order as WideToNarrowString, so that dictionary patterns
    // are read back the way lookup keys are written.
    if (TryToWide(narrow, CP_SJIS, wide)) {
        return wide;
    }
    return ToWide(narrow, CP_ACP);
}

// ([A-Za-z].)*[A-Za-z]
bool LooksLikeInitials(std::u16string_view text) {
    // Letters sit at even positions and periods at odd ones, so the length must be odd: "U.S" with
    // 3 units passes, while "U.S." with 4 does not. Callers pass the text without its final
    // period.
    if (text.empty() || text.size() % 2 == 0) {
        return false;
    }
    for (std::size_t k = 0; k < text.size(); ++k) {
        bool ok = k % 2 == 0 ? IsAsciiLetter(text[k]) : text[k] == u'.';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Folds typographic marks to the ASCII form under which idioms are looked up. One unit becomes one
// unit, so IdiomAt can keep using the length of the mark in its offsets.
char16_t NormalisedMark(char16_t unit) {
    switch (unit) {
    case 0x2018:
    case 0x2019:
    case 0x0060:
    case 0x02BC:
        return u'\'';
    case 0x201C:
    case 0x201D:
        return u'"';
    case 0x2022:
    case 0x2023:
    case 0x00B7:
        return u'-';
    default:
        return unit >= 0x2010 && unit <= 0x2015 ? u'-' : unit;
    }
}

}  // namespace

EnglishSentenceEndFinder::EnglishSentenceEndFinder() = default;

// Keeps the list as well as building from it, because later rebuilds start again from
// dictionaries_.
void EnglishSentenceEndFinder::SetDictionaries(const SentenceEndLexiconList& dictionaries) {
    dictionaries_ = dictionaries;
    RebuildDictionaries();
}

// An empty list leaves lexicon_ null. The lexicon helpers further down handle that with fixed
// default answers, so the rules still work without dictionaries.
void EnglishSentenceEndFinder::RebuildDictionaries() {
    lexicon_.reset();
    if (!dictionaries_.empty()) {
        lexicon_ = std::make_unique<CompositeSentenceEndLexicon>(dictionaries_);
    }
    sentencesSinceBuild_ = 0;
}

// Counts calls and rebuilds the lexicon after every kSentencesPerRebuild of them. The rebuild
// waits until the base search has returned, because IdiomAt walks a list obtained from the lexicon
// while a search is running.
void EnglishSentenceEndFinder::FindSentenceEnd() {
    EnglishSentenceEnder::FindSentenceEnd();
    if (++sentencesSinceBuild_ >= kSentencesPerRebuild) {
        RebuildDictionaries();
    }
}

// Adds an end-of-sentence marker behind a sentence that does not already finish with one or with
// the end of the file. The last token's type is read, and the cached lines are dropped, before the
// base class emits, while the tokens are still in the window. The index is clamped, so an end past
// the window reads the last token.
void EnglishSentenceEndFinder::EmitSentence(std::size_t end) {
    std::uint32_t type = TypeAt(std::min(end, window_.empty() ? 0 : window_.size() - 1));
    bool marked = type == tokentype::EndOfSentence || type == tokentype::EndOfFile;
    // Serials are used again once their tokens have left; so are the lines they opened.
    for (std::size_t k = 0; k <= end && k < window_.size(); ++k) {
        codeLines_.erase(TokenSerialOf(window_[k]));
    }
    EnglishSentenceEnder::EmitSentence(end);
    if (!marked) {
        QueueEndOfSentence();
    }
}

// Draws directly following EndOfSentence tokens into the sentence and leaves only the last one in
// force. With a period at 5 and markers at 6 and 7, end moves to 6, then token 6 is retyped as
// ignored and end moves to 7. The period itself keeps its type.
void EnglishSentenceEndFinder::NoteSentenceEnd(std::size_t& end) {
    EnglishSentenceEnder::NoteSentenceEnd(end);
    while (TokenIs(end + 1, tokentype::EndOfSentence)) {
        if (TypeAt(end) == tokentype::EndOfSentence) {
            window_[end] = RetypeToken(window_[end], tokentype::IgnoredEndOfSentence);
        }
        ++end;
    }
}

// The rules work on a copy of end. It is handed back on success and also when the rules say no,
// but a veto by ContinuesAfter leaves the caller's value as it was.
bool EnglishSentenceEndFinder::IsSentenceEndAt(std::size_t i, std::size_t& end) {
    if (!EnsureWindow(i)) {
        return false;
    }
    std::size_t proposed = end;
    if (!RulesSay(i, proposed)) {
        end = proposed;  // a label line leaves its proposal even when it fails
        return false;
    }
    if (ContinuesAfter(proposed)) {
        return false;
    }
    end = proposed;
    return true;
}

// Looks for a ContinueSentence marker between the proposed end and the next visible token. Without
// a next visible token, the search runs to the end of the window.
bool EnglishSentenceEndFinder::ContinuesAfter(std::size_t end) {
    std::size_t next = 0;
    std::size_t limit = NextVisible(end, next) ? next : window_.size();
    for (std::size_t k = end + 1; k < limit; ++k) {
        if (TypeAt(k) == tokentype::ContinueSentence) {
            return true;
        }
    }
    return false;
}

// Each case may set end to i or to an earlier token. The latter is used when the tested token
// belongs to the next sentence, as with a line break or a bullet.
bool EnglishSentenceEndFinder::RulesSay(std::size_t i, std::size_t& end) {
    switch (TypeAt(i)) {
    case tokentype::EndOfSentence:
        return BaseSentenceEndAt(i, end);
    case tokentype::Separator:
        if (i > 0 && HasContentUpTo(i - 1)) {
            // The line before a separator line ends with it.
            InsertToken(i, tokenIdGenerator_->NewToken(tokentype::Newline));
        }
        // Index i is now the inserted Newline if there was content before the separator, otherwise
        // the separator itself. In the first case the separator is left for the next sentence,
        // where it has no content before it and ends on itself.
        end = i;
        return true;
    case tokentype::Newline:
        return NewlineRule(i, end);
    case tokentype::Dash:
        return DashRule(i, end);
    case tokentype::QuestionMark:
    case tokentype::ExclamationMark:
        return StopMarkRule(i, end);
    case tokentype::CloseQuote:
    case tokentype::CloseParen:
    case tokentype::CloseBracket:
        return CloserRule(i, end);
    case tokentype::Period:
        return PeriodRule(i, end);
    case tokentype::Word:
        return false;
    default:
        return BaseSentenceEndAt(i, end);
    }
}

// Tries the reasons for a line break to end a sentence in a fixed order: blank line, code line,
// semicolon, short line, label, address, list item. The first that applies decides. Most of them
// set end to i - 1, which leaves the line break itself to the next sentence.
bool EnglishSentenceEndFinder::NewlineRule(std::size_t i, std::size_t& end) {
    if (!lineBreakRules_) {
        return false;
    }
    // A ContinueSentence marker in front of the break holds back the blank-line, code, short-line,
    // label and address cases.
    bool continued = PreviousIs(i, tokentype::ContinueSentence);
    if (i > 1 && LineBreakBefore(i) && HasContentUpTo(i - 2) && !continued) {
        // Must happen before the sentence leaves the window, because the paragraph's lines are
        // read from it. CodeLineFrom later uses the result to judge indented lines after the blank
        // one. With text at 4 and breaks at 5 and 6, i is 6 and end becomes 4.
        NoteParagraphBefore(i);
        end = i - 2;  // a blank line
        return true;
    }
    // A line of code is a sentence of its own, kept apart from the prose around it.
    if ((CodeLineBefore(i) || CodeLineFrom(i + 1)) && i > 0 && HasContentUpTo(i - 1) && !continued) {
        end = i - 1;
        return true;
    }
    if (PreviousIs(i, tokentype::Semicolon)) {
        // A line ending in a semicolon ends only in a sentence that opens with "whereas", in any
        // ASCII case. Otherwise the method returns at once, so the short-line, label and list
        // tests below never see such a line.
        std::size_t f = 0;
        if (FirstVisible(f) && EqualsIgnoreCaseW(Text(f), u"whereas")) {
            end = i - 1;
            return true;
        }
        return false;
    }
    if (ShortLine(i) && !continued) {
        end = i - 1;
        return true;
    }
    if (LabelLine(i, end) && !continued) {
        end = i - 1;
        return true;
    }
    // A copyright or contact line closes with its address; the next line is a new sentence.
    if (!continued && LineEndsInAddress(i)) {
        std::size_t n1 = 0;
        // The capital is required so that a sentence which merely has an address at the end of a
        // line can go on in lower case.
        if (NextVisible(i, n1) && StartsUpper(n1)) {
            end = i - 1;
            return true;
        }
    }
    if (i > 0 && HasContentUpTo(i - 1)) {
        // The next line opens a list item: "1.", "12.", a bullet "*" or a dash "-".
        std::size_t k = i + 1;
        // Skips the indentation of the next line. EnsureWindow may have to bring in more tokens,
        // since the item lies beyond the line break being tested.
        while (EnsureWindow(k) && (TypeAt(k) == tokentype::Space || TypeAt(k) == tokentype::Tab)) {
            ++k;
        }
        // The dash counts as an item only with a space or tab behind it, so a line opening with
        // "-5" is not taken for one.
        const bool dashItem = TypeAt(k) == tokentype::Dash && (TokenIs(k + 1, tokentype::Space) || TokenIs(k + 1, tokentype::Tab));
        if (EnsureWindow(k) && (TypeAt(k) == tokentype::Bullet || dashItem)) {
            end = i - 1;
            return true;
        }
        if (EnsureWindow(k) && (TypeAt(k) == tokentype::Word || TypeAt(k) == tokentype::Number)) {
            std::u16string_view text = Text(k);
            // One or two digits and then a period: "7." and "12." open an item, while a line
            // starting with "1999." does not.
            bool listNumber = (text.size() == 1 || text.size() == 2) && std::all_of(text.begin(), text.end(), IsWideDigit);
            if (listNumber && TokenIs(k + 1, tokentype::Period)) {
                end = i - 1;
                return true;
            }
        }
    }
    return false;
}

// A dash or bullet ends the sentence before it and opens the next one, so end is i - 1. With
// nothing before it there is nothing to end.
bool EnglishSentenceEndFinder::DashRule(std::size_t i, std::size_t& end) {
    if (i == 0 || !HasContentUpTo(i - 1) || !FollowerAllowsEnd(i)) {
        return false;
    }
    std::u16string_view text = Text(i);
    // These two bullet characters end the previous sentence even in mid-line. Other dashes go on
    // to the idiom test and need a line break in front.
    if (text == u"\u2022" || text == u"\u00B7") {
        end = i - 1;
        return true;
    }
    if (IdiomAt(i)) {
        return false;
    }
    if (LineBreakBefore(i)) {
        end = i - 1;
        return true;
    }
    return false;
}

// In a run such as "?!" held as two tokens, the first mark normally fails because
// FollowerAllowsEnd rejects a following exclamation mark; the end then falls on the last mark of
// the run.
bool EnglishSentenceEndFinder::StopMarkRule(std::size_t i, std::size_t& end) {
    if (!FollowerAllowsEnd(i) || IdiomAt(i)) {
        return false;
    }
    if (NextIs(i, tokentype::CloseQuote) || NextIs(i, tokentype::CloseParen) || NextIs(i, tokentype::CloseBracket)) {
        return false;  // the sentence ends at the closing mark
    }
    end = i;
    return true;
}

// Ends a sentence at a closing quote, parenthesis or bracket, provided the token before it that is
// not blank is a period, question mark or exclamation mark. This takes up the cases StopMarkRule
// passes on.
bool EnglishSentenceEndFinder::CloserRule(std::size_t i, std::size_t& end) {
    std::size_t n1 = 0;
    // What follows is examined only on the same line. A line break right after the closing mark
    // skips these tests, so a lower-case start on the next line does not block the end.
    if (!LineBreakAfter(i) && NextVisible(i, n1)) {
        if (StartsLower(n1)) {
            return false;
        }
        std::uint32_t t = TypeAt(n1);
        bool allowed = t == tokentype::OpenQuote || t == tokentype::OpenParen || t == tokentype::CloseParen ||
                       t == tokentype::OpenBracket || t == tokentype::CloseBracket || t == tokentype::Bullet;
        if (PunctuationLike(n1) && !allowed) {
            return false;
        }
    }
    if (IdiomAt(i)) {
        return false;
    }
    std::size_t p1 = 0;
    bool hasP1 = PreviousNonBlank(i, p1);
    if (hasP1 && TypeAt(p1) == tokentype::Period) {
        // The opener must be of the same kind as the closing mark, since the search below measures
        // the text between the two.
        std::uint32_t opener = TypeAt(i) == tokentype::CloseQuote   ? tokentype::OpenQuote
                               : TypeAt(i) == tokentype::CloseParen ? tokentype::OpenParen
                                                                    : tokentype::OpenBracket;
        // Takes the nearest matching opener going back and asks the lexicon about everything
        // between the marks. If no opener is in the window, the test is passed over and the period
        // counts as a full stop.
        for (std::size_t k = i; k-- > 0;) {
            if (TypeAt(k) == opener) {
                std::u16string inner = SentenceText(k + 1, i);
                if (!inner.empty() && CanUseUpPeriod(inner)) {
                    return false;  // the full stop belongs to the quoted abbreviation
                }
                break;
            }
        }
    }
    if (hasP1) {
        std::uint32_t t = TypeAt(p1);
        if (t == tokentype::Period || t == tokentype::QuestionMark || t == tokentype::ExclamationMark) {
            end = i;
            return true;
        }
    }
    return false;
}

// Cases that settle the matter come first: no visible token left, or a blank line. After them come
// mainly tests that reject the period, and a period that survives them all ends the sentence. The
// order matters, because an early acceptance bypasses every later rejection.
bool EnglishSentenceEndFinder::PeriodRule(std::size_t i, std::size_t& end) {
    std::size_t n1 = 0;
    if (!NextVisible(i, n1)) {
        end = i;
        return true;
    }
    // Two line breaks in a row end the sentence whatever the word before the period is, even a
    // listed abbreviation.
    if (LineBreakAfter(i) && LineBreakAfter(i + 1)) {
        end = i;
        return true;
    }
    if (IdiomAt(i)) {
        return false;
    }
    std::size_t p1 = 0;
    bool hasP1 = PreviousNonBlank(i, p1);
    // With a single line break after it, the period ends the sentence at once if the word before
    // it cannot take the period as its own. An abbreviation at the end of a line goes on to the
    // tests below.
    if (LineBreakAfter(i) && hasP1 && !DoubleSpaceAfter(p1) && !WordPlusPeriodUsable(p1)) {
        end = i;
        return true;
    }
    if (NoteNumberingPeriod(i)) {
        return false;
    }
    if (!FollowerAllowsEnd(i)) {
        return false;
    }
    std::size_t f = 0;
    // The period is the first visible token, so there is no sentence yet for it to end.
    if (FirstVisible(f) && f == i) {
        return false;
    }
    std::size_t n2 = 0;
    bool hasN2 = NextVisible(n1, n2);
    bool doubleSpace = DoubleSpaceAfter(i);
    // "J. Smith" runs on unless the lexicon or word list has "Smith" as a common word, and "J. A.
    // Smith" runs on because a single capital follows. Before a common word such as "The" the
    // initials may end the sentence. Two spaces after the period skip this test.
    if (InitialsBefore(i) && !doubleSpace) {
        std::u16string_view next = Text(n1);
        bool singleCapital = TypeAt(n1) == tokentype::Word && next.size() == 1 && IsAsciiCapital(next[0]);
        if (!CommonWordAt(n1) || singleCapital) {
            return false;
        }
    }
    if (hasP1) {
        std::u16string_view before = Text(p1);
        std::u16string_view next = Text(n1);
        auto wordIs = [&](std::size_t x, std::u16string_view text) { return TypeAt(x) == tokentype::Word && Text(x) == text; };
        // Only the first three units are compared, so "U.S.A" is covered too. The sentence goes on
        // unless two spaces or a common word follow.
        if ((before.substr(0, 3) == u"U.S" || before.substr(0, 3) == u"U.N") && !doubleSpace && !CommonWordAt(n1)) {
            return false;
        }
        if (before.substr(0, 3) == u"a.m" || before.substr(0, 3) == u"p.m") {
            // Recognises zone names by their second and third letters: "EST" and "PDT" both match.
            // "9 a.m. EST", "9 a.m. Monday" and "9 a.m. local time" therefore do not break after
            // "a.m.".
            bool zone = TypeAt(n1) == tokentype::Word && next.size() >= 3 &&
                        (next.substr(1, 2) == u"ST" || next.substr(1, 2) == u"DT");
            if (IsDayOrMonthName(WideToNarrowString(next)) || wordIs(n1, u"GMT") || zone ||
                (hasN2 && wordIs(n2, u"time"))) {
                return false;
            }
        }
        if (IsOneOfIgnoringCase(before, kAbbreviationsBeforeNumber) && StartsWithDigit(n1)) {
            return false;
        }
        if (wordIs(p1, u"Inc") && wordIs(n1, u"All") && hasN2 && TypeAt(n2) == tokentype::Word &&
            EqualsIgnoreCaseW(Text(n2), u"rights")) {
            // Accepts the period of "Inc. All rights" here, before CannotEndAt below gets a chance
            // to reject "Inc".
            end = i;
            return true;
        }
        if (CannotEndAt(p1) && !doubleSpace) {
            // Two spaces lift this ban. Otherwise a word that cannot end a sentence still may do
            // so if it is no title and a capitalised common word follows.
            if (IsOneOf(before, kTitles) || !CommonWordAt(n1) || !StartsUpper(n1)) {
                return false;
            }
        }
        bool usable = WordPlusPeriodUsable(p1);
        std::uint32_t n1Type = TypeAt(n1);
        // Keeps a name together with a code in brackets: in "Inc. (ABC)" the word after the opener
        // has at least two units, all capitals or digits, so the period is left to "Inc.". A text
        // such as "(See" fails because of its small letters.
        if (usable &&
            (n1Type == tokentype::OpenParen || n1Type == tokentype::OpenBracket || n1Type == tokentype::OpenBrace) &&
            hasN2 && TypeAt(n2) == tokentype::Word && Text(n2).size() >= 2) {
            std::u16string_view code = Text(n2);
            if (std::all_of(code.begin(), code.end(), [](char16_t u) { return IsAsciiCapital(u) || IsWideDigit(u); })) {
                return false;
            }
        }
        // When the period can belong to the word, a real sentence start is demanded: a capital, a
        // digit, or an opening quote, parenthesis or bracket.
        if (usable && !StartsUpper(n1) && !StartsWithDigit(n1) && !IsOpener(n1)) {
            return false;
        }
        // Concerns words with a period inside, such as "e.g". If the next token has no text or is
        // a lower-case word in the lexicon, the sentence goes on when the token after that is
        // absent or a word with an ASCII capital.
        if (TypeAt(p1) == tokentype::Word && before.size() >= 2 && before.find(u'.') != std::u16string_view::npos &&
            (!HasText(n1) || IsLowerCaseWord(next))) {
            if (!hasN2 || (TypeAt(n2) == tokentype::Word && !Text(n2).empty() && IsAsciiCapital(Text(n2)[0]))) {
                return false;
            }
        }
        if (IsOneOf(before, kCompanySuffixes) && IsOneOf(next, kOfficeWords)) {
            return false;
        }
    }
    // No token lies between the period and the next visible one, as in "end.Then". This is an end
    // only if the next token starts with a capital, has no line break right after it and is
    // followed by something visible.
    if (i > 0 && n1 == i + 1) {
        std::size_t after = 0;
        if (!StartsUpper(n1) || LineBreakAfter(n1) || !NextVisible(n1, after)) {
            return false;
        }
    }
    end = i;
    return true;
}

// Tells whether the line starting at this token is code, and remembers the answer under the
// token's serial. The cache is needed for correctness and not just speed: testing a fence line
// flips fenceMark_, so a second test would undo the first. The answer also depends on the line
// tested before, so lines have to be asked for in text order.
bool EnglishSentenceEndFinder::CodeLineFrom(std::size_t first) {
    if (!EnsureWindow(first) || TypeAt(first) == tokentype::Newline || TypeAt(first) == tokentype::EndOfFile) {
        return false;
    }
    const std::uint32_t serial = TokenSerialOf(window_[first]);
    if (const auto known = codeLines_.find(serial); known != codeLines_.end()) {
        return known->second;
    }
    const std::u16string line = LineFrom(first);
    bool code = false;
    const char16_t fence = CodeFenceMark(line);
    // A fence opens a block when none is open and closes it only with the same mark. A fence of
    // another mark inside a block falls to the else branch and counts as code, because fenceMark_
    // is set.
    if (fence != 0 && (fenceMark_ == 0 || fence == fenceMark_)) {
        fenceMark_ = fenceMark_ == 0 ? fence : 0;
        code = true;
    } else {
        code = fenceMark_ != 0 || IsIndentedCodeLine(line);
    }
    if (!code) {
        // Works on a copy, so the flags set for this one line do not leak into the stored
        // paragraph.
        IndentedBlockContext context = paragraph_;
        std::size_t previous = 0;
        if (PreviousLineStart(first, previous)) {
            std::size_t k = previous;
            while (k + 1 < first && (TypeAt(k) == tokentype::Space || TypeAt(k) == tokentype::Tab)) ++k;
            // The previous line is blank if only spaces and tabs lie before its line break. With
            // that line starting at 3, a space there and the break at 4, first is 5; k stops at 4
            // and 4 + 1 equals first.
            context.afterBlankLine = k + 1 == first;
        }
        // The line before may have left the window as a sentence of its own.
        context.afterCodeLine = !context.afterBlankLine && lastLineWasCode_;
        code = IsIndentedBlockLine(line, context);
    }
    // Read when the next line is tested, by which time this line's tokens may be gone.
    lastLineWasCode_ = code;
    codeLines_.emplace(serial, code);
    // The translation passes a sentence whose first token is marked through as it stands.
    if (code && numbering_ != nullptr) {
        numbering_->insert(serial);
    }
    return code;
}

// Joins the token texts up to the line break or the end of the file, neither of which is included.
// It may lengthen the window, but the index passed in still refers to the same token.
std::u16string EnglishSentenceEndFinder::LineFrom(std::size_t first) {
    std::u16string line;
    for (std::size_t k = first; EnsureWindow(k) && TypeAt(k) != tokentype::Newline && TypeAt(k) != tokentype::EndOfFile;
         ++k) {
        line += Text(k);
    }
    return line;
}

// Finds the start of the line before the one that begins at first. With breaks at 1 and 3 and
// first at 4, it gives 2. It fails when no earlier break is in the window, since the beginning of
// that line is then not marked; NoteParagraphBefore takes index 0 instead.
bool EnglishSentenceEndFinder::PreviousLineStart(std::size_t first, std::size_t& start) const {
    if (first == 0 || first > window_.size() || TypeAt(first - 1) != tokentype::Newline) return false;
    for (std::size_t k = first - 1; k-- > 0;) {
        if (TypeAt(k) == tokentype::Newline) {
            start = k + 1;
            return true;
        }
    }
    return false;
}

void EnglishSentenceEndFinder::NoteParagraphBefore(std::size_t i) {
    // The line break that ends the paragraph's last line, then its lines back
    // to a blank line or the start of the window.
    std::size_t lineBreak = i;
    // The decrement comes before the test, so the break at i itself is passed over and the one
    // before it is found.
    while (lineBreak > 0 && TypeAt(--lineBreak) != tokentype::Newline) {
    }
    bool last = true;
    for (;;) {
        std::size_t start = 0;
        const bool before = PreviousLineStart(lineBreak + 1, start);
        if (!before) start = 0;
        const std::u16string line = start < lineBreak ? LineFrom(start) : std::u16string();
        const std::size_t end = line.find_last_not_of(u" \t\r");
        // A line of blanks ends the paragraph. If it is the very first line looked at, paragraph_
        // keeps its old values.
        if (end == std::u16string::npos) break;
        if (last) {
            // A code block goes on across its blank lines from the text before it.
            if (CodeLineFrom(start)) return;
            // Indentation and the final colon come from the paragraph's last line alone, which is
            // the first one this backward walk meets. The list flag is gathered over all the
            // lines, because an item may have opened several lines higher.
            paragraph_.paragraphIndent = IndentColumnsOf(line);
            paragraph_.paragraphEndsWithColon = line[end] == u':';
            paragraph_.paragraphInListItem = false;
            last = false;
        }
        paragraph_.paragraphInListItem = paragraph_.paragraphInListItem || OpensListItemLine(line);
        if (!before || start == 0) break;
        // Index start - 1 is the break that ends the line above, so the next round reads that
        // line.
        lineBreak = start - 1;
    }
}

// Tests the line that the break at i closes. If the window holds no earlier break, its first token
// counts as the start of a line only when LineStartedFresh agrees; otherwise the window may begin
// in the middle of a line.
bool EnglishSentenceEndFinder::CodeLineBefore(std::size_t i) {
    for (std::size_t k = i; k-- > 0;) {
        if (TypeAt(k) == tokentype::Newline) {
            return CodeLineFrom(k + 1);
        }
    }
    return LineStartedFresh() && CodeLineFrom(0);
}

// Tells whether the window begins on a new line. Without a recorded line break from the previous
// sentence, the first token for which the detector answers 0 or 1 decides, and other answers pass
// on to the next token.
bool EnglishSentenceEndFinder::LineStartedFresh() {
    if (endedOnLineBreak_) {
        return true;
    }
    for (std::size_t k = 0; k < window_.size(); ++k) {
        int kind = lineBreakDetector_->IsNewlineLike(window_[k], Store());
        if (kind == 0) {
            return true;
        }
        if (kind == 1) {
            return false;
        }
    }
    return false;
}

// Accepts a line whose last text is a run in angle brackets, free of blanks and containing "://"
// or "@". Trailing blanks are stepped over first, but not a line break.
bool EnglishSentenceEndFinder::LineEndsInAddress(std::size_t i) {
    std::size_t k = i;
    while (k > 0 && IsBlankToken(window_[k - 1], Store()) && TypeAt(k - 1) != tokentype::Newline) {
        --k;
    }
    if (k == 0 || Text(k - 1).empty() || Text(k - 1).back() != u'>') {
        return false;
    }
    std::u16string address;
    // Builds the run from right to left and stops as soon as a token beginning with "<" has been
    // put in front. A blank or a line break met earlier means there is no such run.
    while (k > 0 && TypeAt(k - 1) != tokentype::Newline && !IsBlankToken(window_[k - 1], Store())) {
        --k;
        address.insert(0, Text(k));
        if (address.front() == u'<') {
            return address.find(u"://") != std::u16string::npos || address.find(u'@') != std::u16string::npos;
        }
    }
    return false;
}

// Takes the text before the break as a heading or similar short line: fewer than 40 letters and
// digits, fewer than 10 words, starting on a new line, and with a follower that may begin a
// sentence.
bool EnglishSentenceEndFinder::ShortLine(std::size_t i) {
    if (i == 0 || !FollowerAllowsEnd(i)) {
        return false;
    }
    std::size_t letters = 0;
    for (std::size_t k = 0; k < i; ++k) {
        std::u16string_view text = Text(k);
        letters += static_cast<std::size_t>(std::count_if(text.begin(), text.end(), IsWideAlnum));
    }
    if (letters >= 40 || !LineStartedFresh()) {
        return false;
    }
    std::size_t f = 0;
    if (!FirstVisible(f) || f >= i) {
        return false;
    }
    std::size_t words = 0;
    // Tokens without a letter or digit are not counted, so punctuation and dashes do not use up
    // the limit of ten words.
    for (std::size_t k = f; k < i; ++k) {
        std::u16string_view text = Text(k);
        if (IsTextTokenType(TypeAt(k)) && std::any_of(text.begin(), text.end(), IsWideAlnum)) {
            ++words;
        }
    }
    if (words >= 10) {
        return false;
    }
    for (std::size_t k = f + 1; k < i; ++k) {
        if (TypeAt(k) == tokentype::Newline) {
            // A line break inside the heading is fine only if nothing but
            // blanks follows it.
            for (std::size_t j = k; j < i; ++j) {
                if (!IsBlankToken(window_[j], Store())) {
                    return false;
                }
            }
            break;
        }
    }
    return true;
}

// Recognises a line that opens with a one-word label, such as "Subject: text", or that consists of
// one word without blanks. The line after it must not be indented, since indentation means that
// the entry goes on.
bool EnglishSentenceEndFinder::LabelLine(std::size_t i, std::size_t& end) {
    if (i == 0) {
        return false;
    }
    // Set before any test, so the caller gets this proposal even when the line turns out not to be
    // a label.
    end = i - 1;
    if (!LineStartedFresh()) {
        return false;
    }
    // Find the first text token of the line, past at most one line break.
    std::size_t newlines = 0;
    std::size_t first = i;
    for (std::size_t k = 0; k < i; ++k) {
        std::uint32_t type = TypeAt(k);
        if (!IsTextTokenType(type)) {
            continue;
        }
        if (type == tokentype::Newline) {
            ++newlines;
            continue;
        }
        first = k;
        break;
    }
    // One leading line break is tolerated if the previous sentence did not take its own line break
    // along, and none otherwise. A blank as first token means the line is indented and thus no
    // label.
    if (first == i || newlines > (endedOnLineBreak_ ? 0u : 1u) || IsBlankToken(window_[first], Store())) {
        return false;
    }
    std::size_t colon = i;
    bool sawBlank = false;
    // The colon has to come before the first blank: "Subject:" passes, "Dear Sir:" does not.
    for (std::size_t k = first; k < i; ++k) {
        std::uint32_t type = TypeAt(k);
        if (!IsTextTokenType(type)) {
            continue;
        }
        if (type == tokentype::Colon) {
            colon = k;
            break;
        }
        if (IsBlankToken(window_[k], Store())) {
            sawBlank = true;
            break;
        }
    }
    if (sawBlank) {
        return false;
    }
    if (colon == i) {
        // No colon: the whole line is one label only when it has no blank.
        for (std::size_t k = first; k < i; ++k) {
            if (IsBlankToken(window_[k], Store())) {
                return false;
            }
        }
    } else {
        if (colon == first) {
            return false;
        }
        // The text after the colon may cover several lines, but each further line must begin with
        // a blank, as a folded header line does.
        for (std::size_t k = colon + 1; k < i; ++k) {
            if (TypeAt(k) != tokentype::Newline) {
                continue;
            }
            std::size_t j = k + 1;
            while (j < i && !IsTextTokenType(TypeAt(j))) {
                ++j;
            }
            if (j >= i || !IsBlankToken(window_[j], Store())) {
                return false;
            }
        }
    }
    // Looks at the first text token after the break. Indentation there refuses the end; reaching
    // the end of the input allows it.
    for (std::size_t k = i + 1; EnsureWindow(k); ++k) {
        std::uint32_t type = TypeAt(k);
        if (!IsTextTokenType(type)) {
            continue;
        }
        bool indent = type == tokentype::Space || type == tokentype::Tab ||
                      (type == tokentype::Word && IsBlankToken(window_[k], Store()));
        return !indent;
    }
    return true;
}

// The lexicon is asked the negative question, so no lexicon or no answer means that the text may
// begin a sentence.
bool EnglishSentenceEndFinder::MayBeginSentence(std::u16string_view text) const {
    auto answer = lexicon_ ? lexicon_->CannotBeginSent(WideToNarrowString(text)) : std::nullopt;
    return !answer.value_or(false);
}

// Without an answer there is no ban, in line with MayBeginSentence: unknown words do not stop an
// end.
bool EnglishSentenceEndFinder::CannotEndSentence(std::u16string_view text) const {
    auto answer = lexicon_ ? lexicon_->CannotEndSent(WideToNarrowString(text)) : std::nullopt;
    return answer.value_or(false);
}

bool EnglishSentenceEndFinder::CannotBeginAndEndSentence(std::u16string_view text) const {
    if (text.empty()) {
        return false;
    }
    auto answer = lexicon_ ? lexicon_->CannotBeginAndEndSent(WideToNarrowString(text)) : std::nullopt;
    return answer.value_or(false);
}

// Here a missing answer counts as yes, unlike in the helpers around it. An unknown word is treated
// as a possible abbreviation, which sends its period through the stricter tests of PeriodRule.
bool EnglishSentenceEndFinder::CanUseUpPeriod(std::u16string_view text) const {
    auto answer = lexicon_ ? lexicon_->CanUseUpPeriod(WideToNarrowString(text)) : std::nullopt;
    return answer.value_or(true);
}

bool EnglishSentenceEndFinder::IsSingleWordWithPeriods(std::u16string_view text) const {
    auto answer = lexicon_ ? lexicon_->SingleWordWithPeriods(WideToNarrowString(text)) : std::nullopt;
    return answer.value_or(false);
}

bool EnglishSentenceEndFinder::IsLowerCaseWord(std::u16string_view text) const {
    auto answer = lexicon_ ? lexicon_->LowerCaseWord(WideToNarrowString(text)) : std::nullopt;
    return answer.value_or(false);
}

// Gives an empty view for a token without text. Callers that must tell this from a real but empty
// text use HasText or TextAt.
std::u16string_view EnglishSentenceEndFinder::Text(std::size_t x) {
    std::u16string_view text;
    TextAt(x, text);
    return text;
}

bool EnglishSentenceEndFinder::HasText(std::size_t x) {
    std::u16string_view text;
    return TextAt(x, text);
}

bool EnglishSentenceEndFinder::StartsLower(std::size_t x) {
    std::u16string_view text = Text(x);
    return !text.empty() && IsWideLower(text[0]);
}

// False for a token without text, like its two neighbours, so "not upper" also covers tokens that
// have no text at all.
bool EnglishSentenceEndFinder::StartsUpper(std::size_t x) {
    std::u16string_view text = Text(x);
    return !text.empty() && IsWideUpper(text[0]);
}

bool EnglishSentenceEndFinder::StartsWithDigit(std::size_t x) {
    std::u16string_view text = Text(x);
    return !text.empty() && IsWideDigit(text[0]);
}

// The spaces must be in one Space token of two or more units. PeriodRule takes such a gap as a
// sign of a sentence end and skips several of its objections.
bool EnglishSentenceEndFinder::DoubleSpaceAfter(std::size_t x) {
    return TokenIs(x + 1, tokentype::Space) && Text(x + 1).size() >= 2;
}

bool EnglishSentenceEndFinder::CommonWordAt(std::size_t x) {
    std::u16string_view text;
    if (!TextAt(x, text)) {
        return false;
    }
    if (text.size() == 1 && IsWideUpper(text[0]) && TokenIs(x + 1, tokentype::Period)) {
        return false;  // an initial, not the word "A" or "I"
    }
    if (lexicon_) {
        // An answer from the lexicon is final, even a no. The general word list is consulted only
        // when the lexicon is absent or has nothing to say.
        if (std::optional<bool> listed = lexicon_->CommonWord(WideToNarrowString(text))) return *listed;
    }
    return commonWords_ != nullptr && commonWords_->Contains(text);
}

// Looks at the token directly before the period, with no blanks skipped. A single letter qualifies
// at once; longer forms such as "U.S" do so unless the lexicon lists them as one word with
// periods.
bool EnglishSentenceEndFinder::InitialsBefore(std::size_t i) {
    if (i == 0 || TypeAt(i - 1) != tokentype::Word) {
        return false;
    }
    std::u16string_view text = Text(i - 1);
    return LooksLikeInitials(text) && (text.size() == 1 || !IsSingleWordWithPeriods(text));
}

// Commas and other marks without a type of their own arrive as Word tokens, so those are judged by
// their first character.
bool EnglishSentenceEndFinder::PunctuationLike(std::size_t x) {
    switch (TypeAt(x)) {
    case tokentype::Semicolon:
    case tokentype::Dash:
    case tokentype::NonClosingHyphen:
    case tokentype::QuestionMark:
    case tokentype::ExclamationMark:
    case tokentype::OpenQuote:
    case tokentype::CloseQuote:
    case tokentype::OpenParen:
    case tokentype::CloseParen:
    case tokentype::OpenBracket:
    case tokentype::CloseBracket:
    case tokentype::OpenBrace:
    case tokentype::CloseBrace:
    case tokentype::Period:
    case tokentype::Bullet:
    case tokentype::SingleOpenQuote:
    case tokentype::SingleCloseQuote:
    case tokentype::Colon:
        return true;
    case tokentype::Word: {
        std::u16string_view text = Text(x);
        return text == u"," || (!text.empty() && IsWidePunct(text[0]));
    }
    default:
        return false;
    }
}

// An opening brace is not included; PeriodRule names it separately where it matters.
bool EnglishSentenceEndFinder::IsOpener(std::size_t x) const {
    std::uint32_t type = TypeAt(x);
    return type == tokentype::OpenQuote || type == tokentype::OpenParen || type == tokentype::OpenBracket;
}

// Dictionary entries for abbreviations carry their period, so the word "Inc" is asked about as
// "Inc.".
bool EnglishSentenceEndFinder::WordPlusPeriodUsable(std::size_t x) {
    std::u16string_view text;
    if (!TextAt(x, text)) {
        return false;
    }
    return CanUseUpPeriod(std::u16string(text) + u".");
}

// A word with a period behind it must be acceptable in both forms, with and without the period. A
// token without text raises no objection.
bool EnglishSentenceEndFinder::MayBeginAt(std::size_t x) {
    std::u16string_view text;
    if (!TextAt(x, text)) {
        return true;
    }
    if (!MayBeginSentence(text)) {
        return false;
    }
    return !TokenIs(x + 1, tokentype::Period) || MayBeginSentence(std::u16string(text) + u".");
}

// True for a word the lexicon bans from the end of a sentence, either bare or with its period.
// Words listed as lower-case stay banned without exception, while acronyms get a second look.
bool EnglishSentenceEndFinder::CannotEndAt(std::size_t x) {
    std::u16string_view text;
    if (!TextAt(x, text)) {
        return false;
    }
    bool listed = CannotEndSentence(text) ||
                  (TokenIs(x + 1, tokentype::Period) && CannotEndSentence(std::u16string(text) + u"."));
    if (!listed) {
        return false;
    }
    if (IsLowerCaseWord(text)) {
        return true;
    }
    std::size_t n = 0;
    std::size_t m = 0;
    if (AllAsciiCapitals(text) && NextVisible(x, n) && TypeAt(n) == tokentype::Period && NextVisible(n, m) &&
        HasText(m)) {
        // An acronym at the end of a sentence: "... the USA. It ..."
        std::u16string_view after = Text(m);
        // In "USA. It" the following word has two units and is not all capitals, so "USA" may end
        // the sentence. In "USA. NATO" the capitals suggest that a name goes on, and the ban
        // stays.
        if (after == u"A" || after == u"I" || (after.size() > 1 && !AllAsciiCapitals(after))) {
            return false;
        }
    }
    return true;
}

// The common test for whether what follows token i permits an end there. A blank line says yes
// before the follower is looked at. Otherwise a lower-case start, most punctuation or a word that
// cannot begin a sentence says no.
bool EnglishSentenceEndFinder::FollowerAllowsEnd(std::size_t i) {
    if (LineBreakAfter(i) && LineBreakAfter(i + 1)) {
        return true;
    }
    std::size_t n1 = 0;
    if (NextVisible(i, n1)) {
        if (StartsLower(n1)) {
            return false;
        }
        std::uint32_t t = TypeAt(n1);
        // Openers, closing parentheses and brackets, and bullets may follow an end although they
        // are punctuation. The "$" exemption lets an amount of money open the next sentence.
        bool allowed = t == tokentype::OpenQuote || t == tokentype::OpenParen || t == tokentype::CloseParen ||
                       t == tokentype::OpenBracket || t == tokentype::CloseBracket || t == tokentype::OpenBrace ||
                       t == tokentype::Bullet || (t == tokentype::Word && Text(n1).substr(0, 1) == u"$");
        if (PunctuationLike(n1) && !allowed) {
            return false;
        }
        std::size_t after = 0;
        // Looks behind an opening mark, so that "(see below)" continues the sentence while "(See
        // below)" may start one.
        if (IsOpener(n1) && NextVisible(n1, after) && StartsLower(after)) {
            return false;
        }
        if (!MayBeginAt(n1)) {
            return false;
        }
    }
    // Last, the lexicon may forbid the whole text up to and including token i as a sentence. With
    // no lexicon the text is not even put together.
    return !lexicon_ || !CannotBeginAndEndSentence(SentenceText(0, i + 1));
}

// Tells whether the mark at i is part of a fixed expression in the lexicon. Each pattern is
// matched outwards from the mark, first to the right and then to the left. For the pattern "x? y"
// with its mark at offset 1, the tokens to the right must spell " y" and those to the left "x".
bool EnglishSentenceEndFinder::IdiomAt(std::size_t i) {
    std::u16string_view text;
    if (!lexicon_ || !TextAt(i, text) || text.empty()) {
        return false;
    }
    std::u16string mark(text);
    std::transform(mark.begin(), mark.end(), mark.begin(), NormalisedMark);
    const PunctuationIdiomList* idioms = lexicon_->IdiomsForPunctuation(mark);
    if (idioms == nullptr) {
        return false;
    }
    for (const PunctuationIdiom& idiom : *idioms) {
        std::u16string pattern = NarrowToWide(idiom.pattern);
        // The stored offset counts bytes of the narrow pattern, so the part before the mark is
        // converted to get its length in UTF-16 units. Two double-byte characters there make 4
        // bytes but an offset of 2.
        std::size_t offset = NarrowToWide(idiom.pattern.substr(0, std::min(idiom.markOffset, idiom.pattern.size()))).size();
        if (offset >= pattern.size()) {
            continue;
        }
        // The mark itself: its first unit always matches.
        std::u16string_view rest = std::u16string_view(pattern).substr(offset);
        if (mark.size() > rest.size() || rest.substr(1, mark.size() - 1) != std::u16string_view(mark).substr(1)) {
            continue;
        }
        // What follows the mark, read on from i + 1.
        std::size_t used = offset + mark.size();
        bool following = true;
        // A blank token counts as exactly one space, however long it is, and tokens without text
        // are skipped. The pattern has to finish on a token boundary: a token longer than what is
        // left of it does not match.
        for (std::size_t k = i + 1; used < pattern.size(); ++k) {
            if (!EnsureWindow(k)) {
                following = false;
                break;
            }
            std::u16string_view spelled;
            if (IsBlankToken(window_[k], Store())) {
                spelled = u" ";
            } else if (!TextAt(k, spelled)) {
                continue;
            }
            if (std::u16string_view(pattern).substr(used, spelled.size()) != spelled || used + spelled.size() > pattern.size()) {
                following = false;
                break;
            }
            used += spelled.size();
        }
        if (!following) {
            continue;
        }
        // What precedes it, read back from i - 1 to the start of the window.
        std::size_t left = offset;
        bool preceding = true;
        // Works back until the part before the mark is used up; reaching the start of the window
        // first is a mismatch.
        for (std::size_t k = i; left > 0;) {
            if (k == 0) {
                preceding = false;
                break;
            }
            --k;
            std::u16string_view spelled;
            if (IsBlankToken(window_[k], Store())) {
                spelled = u" ";
            } else if (!TextAt(k, spelled)) {
                continue;
            }
            // The length is compared first, because left - spelled.size() would wrap around for a
            // token longer than the remainder.
            if (spelled.size() > left || std::u16string_view(pattern).substr(left - spelled.size(), spelled.size()) != spelled) {
                preceding = false;
                break;
            }
            left -= spelled.size();
        }
        if (preceding) {
            return true;
        }
    }
    return false;
}

// Reads back from the last token, passing over blanks and end markers, to the first one that
// decides. A line break counts as final, just like a period. An empty list, or one holding nothing
// but skipped types, gives false.
bool EndsWithFinalPunctuation(const std::vector<Token>& tokens) {
    for (std::size_t k = tokens.size(); k-- > 0;) {
        std::uint32_t type = TokenTypeOf(tokens[k]);
        switch (type) {
        case tokentype::EndOfFile:
        case tokentype::EndOfSentence:
        case tokentype::SkippedSent:
        case tokentype::Space:
        case tokentype::Tab:
            continue;
        case tokentype::Newline:
        case tokentype::QuestionMark:
        case tokentype::ExclamationMark:
        case tokentype::Period:
            return true;
        case tokentype::CloseQuote:
        case tokentype::CloseParen:
        case tokentype::CloseBracket: {
            // A closing mark counts only with a stop mark directly in front of it, and as the
            // first token it has none.
            if (k == 0) {
                return false;
            }
            std::uint32_t before = TokenTypeOf(tokens[k - 1]);
            return before == tokentype::QuestionMark || before == tokentype::ExclamationMark ||
                   before == tokentype::Period;
        }
        default:
            return false;
        }
    }
    return false;
}

}  // namespace mv
