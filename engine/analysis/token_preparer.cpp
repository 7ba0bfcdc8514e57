/*
 * Turns the scanner tokens of one sentence into word records, along with groups of capitalised
 * words and extra readings that refer to those records by index. Run borrows the caller's vectors
 * through member pointers, builds the words and then sends them through a fixed chain of passes
 * that edit them in place. Line breaks, tabs, quotes and the like become pseudo-words, mostly
 * spelled with a zxj prefix, and later passes recognise them by that text. Positions are byte
 * offsets into the narrow form of the text, not token indices or UTF-16 units. The order of the
 * passes matters, since many of them read the texts, types or flags that an earlier one leaves.
 */
#include "engine/analysis/token_preparer.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string_view>

#include "engine/analysis/pos_names.h"
#include "engine/base/escaped_cp932_text.h"
#include "engine/base/narrow_string_utils.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_helpers.h"

namespace mv {

namespace {

using namespace tokentype;

// Bracket levels start at 10 so that a closing mark without its opening one can go down: in "a) b"
// the b stands at level 9. Nesting deeper than 19 stays at 19, which keeps the level a valid index
// into the array of MarkCapitalisedWordsInBrackets.
constexpr std::uint16_t kSentenceLevel = 10;
constexpr std::uint16_t kHighestLevel = 19;
// Words of a line without a final mark that make it a heading: any line this short, and a
// line this long in title case.
constexpr std::size_t kShortTitleWords = 3;
constexpr std::size_t kLongTitleWords = 8;

bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool BeginsWithUpper(const std::string& text) { return !text.empty() && IsAsciiUpper(text[0]); }
bool IsPseudoWordText(const std::string& text) { return text.size() >= 3 && text.compare(0, 3, "zxj") == 0; }

bool IsBlankWordType(std::uint32_t type) { return type == Newline || type == Space || type == Tab; }
bool IsOpening(std::uint32_t type) { return type == OpenParen || type == OpenQuote; }
bool IsClosing(std::uint32_t type) { return type == CloseParen || type == CloseQuote; }
bool IsFinalMark(std::uint32_t type) { return type == QuestionMark || type == ExclamationMark || type == Period; }

// A hyphen comes in two shapes, its own token type or a plain Word whose text is "-", and a
// compound may run through either.
bool IsHyphenWord(const WordRecord& word) {
    return word.TokenType() == NonClosingHyphen || (word.TokenType() == Word && word.text == "-");
}
bool IsWordOrNumber(const WordRecord& word) { return word.TokenType() == Word || word.TokenType() == Number; }

// Byte offsets and word indices are both stored in 16 bits, so a value has to stay below 65536 to
// survive the cast.
std::uint16_t Offset(std::size_t value) { return static_cast<std::uint16_t>(value); }

struct TimeSuffix {
    const char* text;
    const char* normalised;
};
// The normalised form carries no last period. In "9 a.m. today" that period is a record of its own
// at this stage, and MergeAttachedPeriods, which runs later, may still add it.
constexpr TimeSuffix kTimeSuffixes[] = {{"am", "a.m"},  {"AM", "a.m"},  {"a.m", "a.m"}, {"A.M", "a.m"},
                                        {"pm", "p.m"},  {"PM", "p.m"},  {"p.m", "p.m"}, {"P.M", "p.m"}};
// The unit splitter's code for am written onto its number (9am).
constexpr TimeSuffix kSplitMorningMark = {"q@", "a.m"};

// Matches the whole word only, so "exam" finds nothing. The result points into a constant table
// and stays valid; null means the word is no time mark.
const TimeSuffix* FindTimeSuffix(const std::string& text) {
    if (text == kSplitMorningMark.text) return &kSplitMorningMark;
    for (const TimeSuffix& suffix : kTimeSuffixes)
        if (text == suffix.text) return &suffix;
    return nullptr;
}

// At most two characters, all digits: "24" passes with a limit of 24, while "25", "007" and "3.5"
// fail. The digit test comes before strtol, which would otherwise read the front of a mixed text
// as a number.
bool IsShortNumberUpTo(const WordRecord& word, long most) {
    const std::string& text = word.text;
    return word.TokenType() == Number && !text.empty() && text.size() <= 2 &&
           std::all_of(text.begin(), text.end(), IsAsciiDigit) && std::strtol(text.c_str(), nullptr, 10) <= most;
}

// 9 or 10:30: the words up to i end a time of day.
bool EndsClockTime(const std::vector<WordRecord>& words, std::size_t i) {
    // With "10:30" and i at 30, the hour test fails and the second one accepts 30 as minutes
    // because ":" and an hour of at most 24 stand before it. Minutes up to 24, as in 10:15,
    // already pass here, so the caller has to look for the colon itself.
    if (IsShortNumberUpTo(words[i], 24)) return true;
    return i >= 2 && IsShortNumberUpTo(words[i], 59) && words[i - 1].text == ":" &&
           IsShortNumberUpTo(words[i - 2], 24);
}

}  // namespace

// The length of this narrow form is what the word offsets count, so text and offsets must come
// from the same conversion.
std::string NarrowWordText(std::u16string_view text) { return EscapedCp932FromWide(text); }

// Walks back over the end markers to the last real token. A line break or a final mark there means
// the sentence is closed, and so does a final mark directly inside one closing quote or bracket.
// Only one closer is looked through: with a period, a quote and then a parenthesis the answer is
// false, as it is for an empty sentence.
bool SentenceEndsWithTerminator(const std::vector<Token>& tokens) {
    for (std::size_t k = tokens.size(); k-- > 0;) {
        const std::uint32_t type = TokenTypeOf(tokens[k]);
        if (type == EndOfFile || type == EndOfSentence || type == SkippedSent) continue;
        if (type == Newline || IsFinalMark(type)) return true;
        if (type == CloseQuote || type == CloseParen || type == CloseBracket)
            return k > 0 && IsFinalMark(TokenTypeOf(tokens[k - 1]));
        return false;
    }
    return false;
}

// The two word lists are fetched from the stored dictionary_, so emplace has to come first, and a
// second call replaces all three together. Before any call, the list lookups answer false and
// JoinSplitPhrasalVerbs does nothing.
void TokenPreparer::SetDictionary(const Dictionary_EX& dictionary) {
    dictionary_.emplace(dictionary);
    grammaticalFormWords_ = dictionary_->GetGrammaticalFormWordsInterface();
    lowerCaseWords_ = dictionary_->GetLowerCaseWordsInterface();
}

// The three output vectors are emptied first, so nothing carries over from the sentence before.
// The member pointers refer to the caller's objects and are set for the length of this call only;
// the passes dereference them unchecked and can't be called from outside Run.
void TokenPreparer::Run(std::vector<WordRecord>& words, std::vector<WordGroup>& groups,
                        std::vector<PseudoWordReading>& readings, const std::vector<Token>& sentence) {
    words.clear();
    groups.clear();
    readings.clear();
    tokens_ = &sentence;
    words_ = &words;
    groups_ = &groups;
    readings_ = &readings;
    BuildWords();
    AppendFinalLineBreak();
    // Emphasis has to be retyped before the pseudo-words are substituted, since the substitution
    // goes by token type. Tabs are removed next, so that the title test sees the line as it will
    // stay.
    MarkEmphasisAsQuotes();
    SubstitutePseudoWords();
    RemoveTrailingTabs();
    MarkTitleLineEnd();
    SplitTimeSuffixes();
    // Periods are joined only after the time suffixes are split off, so that one written after
    // "9a.m" goes to the suffix and not to the number. Capitals are judged later still, on the
    // final spelling of the words.
    MergeAttachedPeriods();
    MarkSentenceFinalPunctuation();
    CapitaliseFirstPersonI();
    MarkCapitalisedWordsInBrackets();
    MarkAllCapitalWords();
    CollectCapitalSequences();
    MarkHyphenCompounds();
    AddNoSpaceColonReadings();
    JoinSplitPhrasalVerbs();
    tokens_ = nullptr;
    words_ = nullptr;
    groups_ = nullptr;
    readings_ = nullptr;
}

// Without a store every token reads as empty text, and BuildWords then makes no record for an
// ordinary text token.
std::u16string_view TokenPreparer::TextOf(Token token) const {
    return store_ ? store_->TextOf(token) : std::u16string_view();
}

std::size_t TokenPreparer::NarrowLength(Token token) const {
    const std::u16string_view text = TextOf(token);
    if (text.empty()) return 0;
    return NarrowWordText(text).size();
}

bool TokenPreparer::IsBlank(Token token) const { return store_ && IsBlankToken(token, *store_); }

// Ends are looked up by the token's serial number, not by its place in the sentence. With no set
// given, no token counts as an end.
bool TokenPreparer::IsSentenceEnd(Token token) const {
    return sentenceEnds_ && sentenceEnds_->count(TokenSerialOf(token)) != 0;
}

bool TokenPreparer::IsGrammaticalFormWord(const std::string& text) const {
    return grammaticalFormWords_ && grammaticalFormWords_->Contains(text.c_str());
}

bool TokenPreparer::IsLowerCaseWord(const std::string& text) const {
    return lowerCaseWords_ && lowerCaseWords_->Contains(text.c_str());
}

// Returns an index into the tokens, not into the words. Blanks and tokens that carry no text are
// stepped over, so two periods with a space between them still count as neighbours.
std::optional<std::size_t> TokenPreparer::NextTextToken(std::size_t i) const {
    const std::vector<Token>& tokens = *tokens_;
    for (std::size_t k = i + 1; k < tokens.size(); ++k) {
        const std::uint32_t type = TokenTypeOf(tokens[k]);
        if (IsTextTokenType(type) && !IsBlankWordType(type)) return k;
    }
    return std::nullopt;
}

// One walk over the tokens, with m as the running byte offset in the narrow text. A token that
// yields no record still adds its length to m; otherwise the offsets of every later word would
// slip.
void TokenPreparer::BuildWords() {
    const std::vector<Token>& tokens = *tokens_;
    std::vector<WordRecord>& words = *words_;
    std::size_t m = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token token = tokens[i];
        const std::uint32_t type = TokenTypeOf(token);
        // Two or more periods become one zxjDOTDOT record for all but the last, which stays an
        // ordinary period. For "..." at tokens 0 to 2 the inner loop stops with secondToLast 1 and
        // last 2; the record covers two bytes, i is set to 1, and the next turn takes token 2 as a
        // plain period.
        if (type == Period) {
            std::optional<std::size_t> next = NextTextToken(i);
            if (next && TokenTypeOf(tokens[*next]) == Period) {
                std::size_t secondToLast = i;
                std::size_t last = *next;
                for (std::optional<std::size_t> after = NextTextToken(last);
                     after && TokenTypeOf(tokens[*after]) == Period; after = NextTextToken(last)) {
                    secondToLast = last;
                    last = *after;
                }
                std::size_t bytes = 0;
                // Counts each token of the run, blanks between the periods included, so that m
                // lands exactly on the last period.
                for (std::size_t k = i; k <= secondToLast; ++k) bytes += NarrowLength(tokens[k]);
                WordRecord word;
                word.token = RetypeToken(token, kDotDotWordType);
                word.text = "zxjDOTDOT";
                word.start = Offset(m);
                word.end = Offset(m + bytes);
                words.push_back(std::move(word));
                m += bytes;
                i = secondToLast;
                continue;
            }
        }
        if (IsTextTokenType(type) && !IsBlankWordType(type)) {
            const std::u16string_view text = TextOf(token);
            if (text.empty()) continue;
            WordRecord word;
            word.token = token;
            word.text = NarrowWordText(text);
            word.start = Offset(m);
            m += word.text.size();
            word.end = Offset(m);
            // Blanks get no record of their own here, so this flag is how later passes know that
            // two words were written apart.
            word.spaceFollows = i + 1 < tokens.size() && IsBlank(tokens[i + 1]);
            words.push_back(std::move(word));
            continue;
        }
        const std::size_t bytes = NarrowLength(token);
        if (type == Tab && !words.empty() && i > 0 && i + 1 < tokens.size() &&
            TokenTypeOf(tokens[i + 1]) != Newline) {
            const Token before = tokens[i - 1];
            const std::uint32_t beforeType = TokenTypeOf(before);
            // A tab becomes a word only where it separates text within a line. After a line break,
            // a period, a colon or a comma it is mere spacing, and so is one at the start or end
            // of the line.
            const bool tabMayFollow = beforeType != Newline && beforeType != Period && beforeType != Colon &&
                                      !(beforeType == Word && TextOf(before) == u",");
            if (tabMayFollow) {
                WordRecord word;
                word.token = token;
                word.text = "zxjTAB";
                word.start = Offset(m);
                word.end = Offset(m + bytes);
                words.push_back(std::move(word));
            }
        } else if (type == Newline && i + 2 == tokens.size() && !words.empty()) {
            // Reached only for a line break with exactly one token behind it. After a final mark
            // and a closing quote no zxjCR is added, because the quote has to remain the last word
            // for MarkSentenceFinalPunctuation to find it.
            const bool afterQuotedEnd = i >= 2 && TokenTypeOf(tokens[i - 1]) == CloseQuote &&
                                        IsFinalMark(TokenTypeOf(tokens[i - 2]));
            if (!afterQuotedEnd) {
                WordRecord word;
                word.token = token;
                word.text = "zxjCR";
                word.start = word.end = Offset(m);
                words.push_back(std::move(word));
            }
        }
        m += bytes;
    }
}

// Gives a sentence that just stops, such as a heading, a closing zxjCR record that
// MarkTitleLineEnd can turn into a title mark. The record has no width and sits at the end of the
// last word. A sentence that already closes with a line break or a final mark is left alone.
void TokenPreparer::AppendFinalLineBreak() {
    std::vector<WordRecord>& words = *words_;
    if (words.empty() || SentenceEndsWithTerminator(*tokens_)) return;
    WordRecord word;
    // Without a generator the line break is made by retyping kNoWordToken, so the record has the
    // Newline type either way.
    word.token = generator_ ? generator_->NewToken(Newline) : RetypeToken(kNoWordToken, Newline);
    word.text = "zxjCR";
    word.start = word.end = words.back().end;
    words.push_back(std::move(word));
}

namespace {

// Plain-text emphasis marks and the pseudo-words that stand for them, opening and closing:
// the lexicon writes each as its own mark again, so the translation keeps them as written.
struct EmphasisMark {
    const char* mark;
    const char* open;
    const char* close;
};
constexpr EmphasisMark kEmphasisMarks[] = {{"*", "zxjSTAROPEN", "zxjSTARCLOSE"},
                                           {"**", "zxjSTAR2OPEN", "zxjSTAR2CLOSE"},
                                           {"_", "zxjLINEOPEN", "zxjLINECLOSE"},
                                           {"__", "zxjLINE2OPEN", "zxjLINE2CLOSE"}};

const EmphasisMark* FindEmphasisMark(const std::string& text) {
    for (const EmphasisMark& mark : kEmphasisMarks) {
        if (text == mark.mark) return &mark;
    }
    return nullptr;
}

bool IsEmphasisMark(const std::string& text) { return FindEmphasisMark(text) != nullptr; }

// The pseudo-word of an opening or closing quotation: its own mark's for emphasis.
std::string QuotePseudoWord(const std::string& text, bool opening) {
    // MarkEmphasisAsQuotes retypes the token but leaves the mark in the word's text, and that is
    // how a star standing for a quote is told from a real quotation mark here.
    if (const EmphasisMark* mark = FindEmphasisMark(text)) return opening ? mark->open : mark->close;
    return opening ? "zxjOPENQ" : "zxjCLOSEQ";
}

}  // namespace

// Plain-text emphasis, *word* or _two words_: the marked words are one unit of the sentence,
// kept together and set off as a quotation is, so the marks never break the parse; they come
// out as written around the unit's translation.
void TokenPreparer::MarkEmphasisAsQuotes() {
    std::vector<WordRecord>& words = *words_;
    // **strong**: the scanner hands over each star alone; two glued stars are one mark.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        WordRecord& word = words[i];
        const WordRecord& next = words[i + 1];
        if ((word.text == "*" || word.text == "_") && next.text == word.text && !word.spaceFollows &&
            next.start == word.end) {
            // All that is needed from next is copied before the erase, which shifts the later
            // records down. Since i then moves on, a mark never grows past two characters: four
            // glued stars become two marks of two.
            word.text += next.text;
            word.end = next.end;
            word.spaceFollows = next.spaceFollows;
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i + 1));
        }
    }
    // Holds the index of the opening mark still waiting for its partner. Only one waits at a time,
    // so emphasis doesn't nest.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t open = kNone;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const WordRecord& word = words[i];
        const bool mark = IsEmphasisMark(word.text);
        if (!mark) continue;
        // An opening mark must touch the word after it and a closing mark the word before it. In
        // "a * b" the star touches neither and stays a plain star.
        const bool touchesNext = i + 1 < words.size() && !word.spaceFollows && words[i + 1].start == word.end &&
                                 !IsEmphasisMark(words[i + 1].text) && !IsBlankWordType(words[i + 1].TokenType());
        const bool touchesPrevious = i > 0 && !words[i - 1].spaceFollows && words[i - 1].end == word.start &&
                                     !IsBlankWordType(words[i - 1].TokenType());
        // Closing is tried before opening, and only with the same mark that opened. In *word* the
        // first star opens because nothing touches it in front, and the second closes; both are
        // retyped only now, so an opening mark that never finds its partner is left unchanged.
        if (open != kNone && touchesPrevious && words[open].text == word.text) {
            words[open].token = RetypeToken(words[open].token, OpenQuote);
            words[i].token = RetypeToken(words[i].token, CloseQuote);
            open = kNone;
        } else if (touchesNext && (!touchesPrevious || IsOpening(words[i - 1].TokenType()))) {
            // Replaces an opening mark that is still waiting: in "*a _b_" the star is given up and
            // the underscores pair. In 2*3*4 no star gets here, as each has a digit directly
            // before it.
            open = i;
        }
    }
}

void TokenPreparer::SubstitutePseudoWords() {
    for (WordRecord& word : *words_) {
        switch (word.TokenType()) {
            case Newline:
                // The line break is shrunk to no width, the same shape in which BuildWords and
                // AppendFinalLineBreak make theirs.
                word.end = word.start;
                word.text = "zxjCR";
                break;
            case Dash: word.text = "zxjDASH"; break;
            case NonClosingHyphen: word.text = "zxqHYPHEN"; break;
            case OpenQuote: word.text = QuotePseudoWord(word.text, true); break;
            case CloseQuote: word.text = QuotePseudoWord(word.text, false); break;
            case Bullet: word.text = "zxjBULLET"; break;
            case Tab: word.text = "zxjTAB"; break;
            case Minus: word.text = "zxjMINUS"; break;
            case Plus: word.text = "zxjPLUS"; break;
            default: break;
        }
    }
}

// Drops the tabs at the end of the line, looking just before a final zxjCR if there is one: word,
// tab, tab, zxjCR becomes word, zxjCR. It works backwards, so an erase never moves a record still
// to be tested, and each step down is guarded against index 0.
void TokenPreparer::RemoveTrailingTabs() {
    std::vector<WordRecord>& words = *words_;
    if (words.empty()) return;
    std::size_t i = words.size() - 1;
    if (words[i].text == "zxjCR") {
        if (i == 0) return;
        --i;
    }
    for (;;) {
        if (words[i].text != "zxjTAB") return;
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
        if (i == 0) return;
        --i;
    }
}

// Whether a line in sentence case opens as a request: its first word (not a preposition, a
// conjunction, a question word or an -ing/-ed form) is followed by a determiner, as in
// "Open the file" or "Check your settings". A noun phrase never puts a determiner second.
bool OpensAsRequest(const std::vector<std::string>& lowered) {
    static const std::set<std::string_view> kDeterminers = {
        "the", "a", "an", "this", "that", "these", "those", "your", "my", "our", "their",
        "its", "his", "her", "all", "each", "every", "some", "any", "both"};
    static const std::set<std::string_view> kNotVerbs = {
        "about", "above", "across", "after", "against", "at", "before", "behind", "below", "beyond",
        "by", "during", "for", "from", "in", "inside", "into", "of", "off", "on", "onto", "out",
        "over", "per", "since", "through", "to", "toward", "towards", "under", "until", "upon",
        "via", "with", "within", "without", "and", "or", "but", "nor", "if", "when", "where",
        "why", "how", "what", "which", "who", "whom", "whose", "not", "only", "just", "also",
        "all", "both", "each", "every", "such", "more", "most", "less", "one", "once", "like"};
    // The caller passes the words in lower case and without pseudo-words, so a tab or a dash can't
    // take the second place. "Open the file" passes here; a single word can't.
    if (lowered.size() < 2 || !kDeterminers.contains(lowered[1])) return false;
    const std::string& first = lowered[0];
    // Determiners are refused in first place too, so "these all" isn't taken for a verb with its
    // object.
    if (kNotVerbs.contains(first) || kDeterminers.contains(first)) return false;
    return !EndsWith(first, "ing") && !EndsWith(first, "ed") && !EndsWith(first, "ly");
}

// Whether a word after the second begins with a capital: "Report a Bug" is a title.
bool LaterWordsCapitalised(const std::vector<WordRecord>& words) {
    // The last record is the line end and is skipped. Words without a small letter, such as
    // numbers, commas and PDF, are not counted. In "Report a Bug" the third counted word is Bug,
    // which gives true; "Report a bug" gives false.
    std::size_t seen = 0;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const std::string& text = words[i].text;
        if (IsPseudoWordText(text) || std::none_of(text.begin(), text.end(), IsAsciiLower)) continue;
        if (++seen > 2 && BeginsWithUpper(text)) return true;
    }
    return false;
}

// Rewrites the closing zxjCR as zxjTITLE when the line reads as a heading. Any other last record
// means the sentence ended with a mark of its own, and nothing is done.
void TokenPreparer::MarkTitleLineEnd() {
    std::vector<WordRecord>& words = *words_;
    if (words.empty() || words.back().text != "zxjCR") return;
    std::size_t count = 0;
    bool titleCase = true;
    std::vector<std::string> lowered;
    // A line written all in capitals (WARRANTY, KNOWN BUGS) is a heading as its
    // title-case spelling would be: its capital words count as its words.
    const bool allCapitals = std::none_of(words.begin(), words.end() - 1, [](const WordRecord& w) {
        return !IsPseudoWordText(w.text) && std::any_of(w.text.begin(), w.text.end(), IsAsciiLower);
    });
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const std::string& text = words[i].text;
        if (IsPseudoWordText(text)) continue;
        // Numbers and punctuation fail both tests, so they neither lengthen the line nor spoil its
        // title case. A line of digits alone ends with a count of 0 and gets no title mark.
        if (!(allCapitals ? std::any_of(text.begin(), text.end(), IsAsciiUpper)
                          : std::any_of(text.begin(), text.end(), IsAsciiLower)))
            continue;
        ++count;
        // small words stay small in a title (Report a Bug, Quirks and Gotchas)
        if (text.size() >= 4 && !BeginsWithUpper(text)) titleCase = false;
        std::string word = text;
        for (char& c : word) c = IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
        lowered.push_back(std::move(word));
    }
    // A title-case line keeps its heading reading (Report a Bug); in sentence case a verb
    // before a determiner asks the reader to do something, with or without its stop.
    if (OpensAsRequest(lowered) && !LaterWordsCapitalised(words)) return;
    // A line without a final mark that is short or written in title case is a heading, a
    // link or a menu item: it names what follows and asks nothing of the reader.
    // How to install the package: a line that opens with how to names a way and asks nothing.
    const bool howTo = lowered.size() > 2 && lowered[0] == "how" && lowered[1] == "to";
    // "Known bugs" is a title by its two words. "Quirks and Gotchas in Older Releases" has six and
    // passes by its capitals, while "Quirks and gotchas in older releases" fails because gotchas
    // has four letters or more and no capital. "How to install the package" has five words in
    // sentence case and passes only through howTo.
    if (count > 0 && (howTo || count <= kShortTitleWords || (titleCase && count <= kLongTitleWords))) {
        words.back().text = "zxjTITLE";
    }
}

// Cuts a time mark off the number it is written onto: 9am becomes the words 9 and a.m. Marks that
// already stand alone are left to NormaliseSeparateTimeSuffixes at the end.
void TokenPreparer::SplitTimeSuffixes() {
    std::vector<WordRecord>& words = *words_;
    for (std::size_t i = 0; i < words.size(); ++i) {
        WordRecord& word = words[i];
        for (const TimeSuffix& suffix : kTimeSuffixes) {
            if (!EndsWith(word.text, suffix.text)) continue;
            const std::optional<std::size_t> at = FindSuffixStart(word.text, suffix.text);
            // A word that is nothing but the suffix has its start at 0 and is passed over, and the
            // digit test keeps words such as exam whole.
            if (!at || *at == 0 || !IsAsciiDigit(word.text[*at - 1])) continue;
            // The character before the suffix must be a whole single-byte
            // character, not the trail byte of a double-byte one.
            std::size_t p = 0;
            while (p < *at - 1) p += IsShiftJisLeadByte(static_cast<unsigned char>(word.text[p])) ? 2 : 1;
            if (p != *at - 1) continue;
            word.text.resize(*at);
            // Any number before the mark is a time, but only one up to 24 is also an hour: 9am
            // gets both flags, 1030am just the first.
            word.readingFlags |= WordRecord::kTimeNumber;
            if (std::strtol(word.text.c_str(), nullptr, 10) <= 24) word.readingFlags |= WordRecord::kHourNumber;
            WordRecord suffixWord;
            suffixWord.token = word.token;
            suffixWord.text = suffix.normalised;
            // The new word has no width and sits at the end of the original, so the number keeps
            // the span of the whole "9am" and offsets still rise. It must be filled in before the
            // insert, which may move the vector's storage and leave the reference word dangling.
            suffixWord.start = suffixWord.end = word.end;
            words.insert(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(suffixWord));
            // Steps past the word just inserted; the break then leaves the suffix loop, which
            // still holds the old reference.
            ++i;
            break;
        }
    }
    NormaliseSeparateTimeSuffixes();
}

void TokenPreparer::NormaliseSeparateTimeSuffixes() {
    // 2 am, 9 PM, 9am as the unit splitter leaves it: after an hour the mark is the time of
    // day, never the verb (I am) nor a unit.
    std::vector<WordRecord>& words = *words_;
    // In "10:30 pm" the word 10 is followed by ":" and is passed over; at 30 the next word is pm,
    // which becomes p.m. Marks already split off by SplitTimeSuffixes pass through again and keep
    // their text.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (!EndsClockTime(words, i)) continue;
        const std::optional<std::size_t> next = NextNonBlankWord(i);
        if (!next) continue;
        const TimeSuffix* suffix = FindTimeSuffix(words[*next].text);
        if (!suffix) continue;
        words[*next].text = suffix->normalised;
        // A lone hour (2 am) is read as one; after a colon the number stays the minutes.
        const bool minutes = i > 0 && words[i - 1].text == ":";
        if (!minutes) words[i].readingFlags |= WordRecord::kTimeNumber | WordRecord::kHourNumber;
    }
}

// Line breaks count as blank, so the last period before a closing zxjCR has no next word.
// MergeAttachedPeriods relies on that to keep a sentence's own period apart.
std::optional<std::size_t> TokenPreparer::NextNonBlankWord(std::size_t i) const {
    const std::vector<WordRecord>& words = *words_;
    for (std::size_t k = i + 1; k < words.size(); ++k) {
        const std::uint32_t type = words[k].TokenType();
        if (type == EndOfSentence) return std::nullopt;
        if (!IsBlankWordType(type)) return k;
    }
    return std::nullopt;
}

// Glues a period to the word it directly follows, as in "Dr. Smith", so that the abbreviation is
// one word. The last period of the sentence and those listed as sentence ends stay separate.
void TokenPreparer::MergeAttachedPeriods() {
    std::vector<WordRecord>& words = *words_;
    bool merged = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        WordRecord& period = words[i];
        WordRecord& previous = words[i - 1];
        if (period.TokenType() != Period || previous.spaceFollows) continue;
        const std::optional<std::size_t> next = NextNonBlankWord(i);
        if (!next || IsSentenceEnd(period.token)) continue;
        const std::uint32_t nextType = words[*next].TokenType();
        // A period before a quote or bracket is kept as punctuation. The range test relies on the
        // token types from OpenQuote to CloseBracket having consecutive values.
        if (nextType >= OpenQuote && nextType <= CloseBracket) continue;
        if (previous.end != period.start && previous.TokenType() != kDotDotWordType) continue;
        // Later code knows the dots by this exact text, and an added period would change it.
        if (previous.text == "zxjDOTDOT") continue;
        previous.text += '.';
        previous.end = period.end;
        previous.spaceFollows = period.spaceFollows;
        // Type 0 only marks the record for removal. Erasing happens after the loop, so the index i
        // and the neighbour at i - 1 keep their meaning while it runs.
        period.token = RetypeToken(period.token, 0);
        merged = true;
    }
    if (!merged) return;
    words.erase(std::remove_if(words.begin(), words.end(), [](const WordRecord& word) { return word.TokenType() == 0; }),
                words.end());
}

void TokenPreparer::MarkSentenceFinalPunctuation() {
    std::vector<WordRecord>& words = *words_;
    // A final mark inside the closing quote may end the quotation, the sentence or both. The inner
    // mark therefore gets an alternative pseudo-word and a second one, without width, goes behind
    // the quote: for "Really?" the last three texts are zxjQMARKor0, zxjCLOSEQ and zxjQMARKorPRD.
    // Both marks carry the same flag, which ties them together as alternatives.
    if (words.size() >= 2 && words.back().TokenType() == CloseQuote) {
        WordRecord& mark = words[words.size() - 2];
        const char* alternative = nullptr;
        const char* appended = nullptr;
        switch (mark.TokenType()) {
            case QuestionMark: alternative = "zxjQMARKor0", appended = "zxjQMARKorPRD"; break;
            case ExclamationMark: alternative = "zxjEXMRKor0", appended = "zxjEXMRKorPRD"; break;
            case Period: alternative = "zxjPRDor0", appended = "."; break;
            default: break;
        }
        if (alternative) {
            mark.text = alternative;
            mark.readingFlags = WordRecord::kSentenceFinalAlternative;
            mark.spaceFollows = false;
            WordRecord last;
            last.text = appended;
            last.start = last.end = words.back().end;
            last.readingFlags = WordRecord::kSentenceFinalAlternative;
            words.push_back(std::move(last));
        }
    }
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        WordRecord& comma = words[i];
        WordRecord& quote = words[i + 1];
        if (comma.TokenType() != Word || comma.text != "," || quote.TokenType() != CloseQuote) continue;
        // Puts a comma written inside a closing quote after it. Start, end and spaceFollows are
        // left out of the swap on purpose, as they belong to the place in the text and not to the
        // word; any other field of a record has to be swapped here. The comma is then at i + 1, so
        // a second closing quote behind the first is passed as well.
        std::swap(comma.token, quote.token);
        std::swap(comma.text, quote.text);
        std::swap(comma.wordFlags, quote.wordFlags);
        std::swap(comma.readingFlags, quote.readingFlags);
        std::swap(comma.entries, quote.entries);
        std::swap(comma.hyphenCompoundStarts, quote.hyphenCompoundStarts);
        std::swap(comma.hyphenCompoundEnds, quote.hyphenCompoundEnds);
    }
}

// Informal text writes the pronoun "I" in lower case ("i think i'm late"); a lone "i" is that
// pronoun, except a list mark in brackets, "(i)".
void TokenPreparer::CapitaliseFirstPersonI() {
    std::vector<WordRecord>& words = *words_;
    for (std::size_t i = 0; i < words.size(); ++i) {
        WordRecord& word = words[i];
        if (word.TokenType() != Word || word.text != "i") continue;
        // Both brackets are needed: in "(i think so)" the word is still the pronoun. Changing it
        // before the capitals are examined also keeps this i from counting as a lower-case word
        // there.
        const bool bracketed = i > 0 && i + 1 < words.size() && words[i - 1].TokenType() == OpenParen &&
                               words[i + 1].TokenType() == CloseParen;
        if (!bracketed) word.text = "I";
    }
}

// Flags a capitalised word that has ordinary lower-case words beside it at the same bracket level,
// where the capital says something. The first loop notes which levels hold such words, and the
// second sets the flags, so a small word later in the sentence counts too.
void TokenPreparer::MarkCapitalisedWordsInBrackets() {
    std::vector<WordRecord>& words = *words_;
    std::vector<std::uint16_t> levels(words.size());
    bool marked[kHighestLevel + 1] = {};
    std::uint16_t level = kSentenceLevel;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const WordRecord& word = words[i];
        const std::uint32_t type = word.TokenType();
        if (IsOpening(type)) level = std::min<std::uint16_t>(level + 1, kHighestLevel);
        // Stored after an opening mark raises the level and before a closing mark lowers it, so
        // both brackets belong to the inside.
        levels[i] = level;
        if (IsClosing(type) && level > 0) --level;
        // Grammatical words are small even in a title and pseudo-words always start small, so
        // neither shows that a level is in sentence case.
        if (!word.text.empty() && IsAsciiLower(word.text[0]) && !IsPseudoWordText(word.text) &&
            !IsGrammaticalFormWord(word.text)) {
            marked[levels[i]] = true;
        }
    }
    // The word at the start, and the one after an opening mark or a colon, may have its capital
    // from its position alone and is not flagged.
    bool firstWord = true;
    for (std::size_t i = 0; i < words.size(); ++i) {
        WordRecord& word = words[i];
        if (!firstWord && BeginsWithUpper(word.text) && marked[levels[i]])
            word.wordFlags |= WordRecord::kCapitalAmidLowerCase;
        const std::uint32_t type = word.TokenType();
        firstWord = IsOpening(type) || type == Colon;
    }
}

void TokenPreparer::MarkAllCapitalWords() {
    for (WordRecord& word : *words_) {
        if (word.text.size() >= 2 && std::all_of(word.text.begin(), word.text.end(), IsAsciiUpper))
            word.wordFlags |= WordRecord::kAllCapitals;
    }
}

// The comparison is exact, so "The" with a capital is no joiner and counts as a capitalised word
// instead.
bool TokenPreparer::IsSequenceJoiner(const WordRecord& word) const {
    if (word.TokenType() == NonClosingHyphen) return true;
    if (word.TokenType() != Word) return false;
    static const char* const kJoiners[] = {"for", "of", "on", "the", "to", "-"};
    return std::any_of(std::begin(kJoiners), std::end(kJoiners), [&](const char* j) { return word.text == j; });
}

// Closes a run of count words whose last one is at index last. Joiners at its end are cut off
// first: "Bank of" shrinks to Bank, and a single word makes no group. With last 5 and count 3 the
// group is 3 to 5. The count is the caller's variable and is reset to 0 here.
void TokenPreparer::FlushCapitalSequence(std::size_t& count, std::size_t last) {
    const std::vector<WordRecord>& words = *words_;
    while (count > 0 && IsSequenceJoiner(words[last])) {
        --count;
        if (last == 0) break;
        --last;
    }
    if (count > 1) {
        WordGroup group;
        group.kind = WordGroup::kCapitalSequence;
        group.first = Offset(last + 1 - count);
        group.last = Offset(last);
        groups_->push_back(std::move(group));
    }
    count = 0;
}

// Collects runs such as "Bank of Tokyo" as one unit, counting the words and writing a group when
// the run ends. It reads kCapitalAmidLowerCase, so the bracket pass has to come before it.
void TokenPreparer::CollectCapitalSequences() {
    const std::vector<WordRecord>& words = *words_;
    std::size_t count = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const WordRecord& word = words[i];
        // Ending the run before word i; nothing to end before the first word.
        const auto endBefore = [&] {
            if (i > 0) FlushCapitalSequence(count, i - 1);
            count = 0;
        };
        if (BeginsWithUpper(word.text)) {
            if (IsDayOrMonthName(word.text)) {
                // Names of days and months end a run and are not part of the next.
                endBefore();
            } else if (!(word.wordFlags & WordRecord::kCapitalAmidLowerCase) && IsLowerCaseWord(word.text)) {
                // A word from the lower-case list counts as part of a name only if its capital
                // stands out among small words; otherwise it ends the run.
                endBefore();
            } else {
                ++count;
            }
            continue;
        }
        if (count == 0) continue;
        if (!IsSequenceJoiner(word)) {
            if (word.text == "&") {
                ++count;
            } else if (word.TokenType() == Period && i > 0 && words[i - 1].text.size() == 1 &&
                       IsAsciiUpper(words[i - 1].text[0])) {
                // Keeps a period that is still a word of its own in the run when it follows a
                // single capital, as an initial does.
                ++count;
            } else {
                endBefore();
            }
        } else if (!IsSequenceJoiner(words[i - 1])) {
            ++count;
        } else {
            // Two joiners in a row end the run: in "Bank of the West" it stops before "the", and
            // the flush then drops "of" as well.
            endBefore();
        }
    }
    // A run that reaches the end of the sentence has met no word to close it. Company names come
    // after, as they replace groups made here.
    if (!words.empty()) FlushCapitalSequence(count, words.size() - 1);
    CollectCompanyNames();
}

bool IsCompanySuffix(std::string_view text) {
    // The period may or may not have been joined to the word, depending on whether the sentence
    // went on, so Inc and Inc. both match.
    if (text.ends_with('.')) text.remove_suffix(1);
    static constexpr std::string_view kSuffixes[] = {"Inc", "Ltd", "Corp", "Co", "LLC", "GmbH", "Pty", "PLC", "plc"};
    return std::find(std::begin(kSuffixes), std::end(kSuffixes), text) != std::end(kSuffixes);
}

// Free Software Foundation, Inc.: the capitalised words before ", Inc." (Ltd., Corp. ...) are
// the company's name whatever the dictionaries make of them, one name with the suffix.
void TokenPreparer::CollectCompanyNames() {
    const std::vector<WordRecord>& words = *words_;
    for (std::size_t i = 2; i < words.size(); ++i) {
        if (!IsCompanySuffix(words[i].text) || words[i - 1].text != ",") continue;
        // With Free Software Foundation , Inc. at 0 to 4, first starts on the comma at 3 and moves
        // down to 0. An "&" is crossed only if a capitalised word stands before it. If first
        // hasn't moved, there is no name before the comma.
        std::size_t first = i - 1;
        while (first > 0 && (BeginsWithUpper(words[first - 1].text) ||
                             (words[first - 1].text == "&" && first >= 2 && BeginsWithUpper(words[first - 2].text))))
            --first;
        if (first == i - 1) continue;
        // Runs that lie wholly inside the new name are dropped, so the same words aren't grouped
        // twice.
        std::erase_if(*groups_, [&](const WordGroup& group) {
            return group.kind == WordGroup::kCapitalSequence && group.first >= first && group.last <= i;
        });
        WordGroup group;
        group.kind = WordGroup::kCapitalSequence;
        group.first = Offset(first);
        group.last = Offset(i);
        groups_->push_back(std::move(group));
    }
}

// Counts on the first and the last word of a hyphenated chain where a compound starts and ends.
// For x-y-z followed by more text, x gets the start and z the end; y lies between and gets
// neither.
void TokenPreparer::MarkHyphenCompounds() {
    std::vector<WordRecord>& words = *words_;
    const std::vector<Token>& tokens = *tokens_;
    bool inCompound = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        WordRecord& word = words[i];
        if (!inCompound) {
            if (!IsWordOrNumber(word) || i + 1 >= words.size()) continue;
            const WordRecord& hyphen = words[i + 1];
            if (hyphen.TokenType() != Word || hyphen.text != "-" || IsSentenceEnd(hyphen.token)) continue;
            // Blanks are no words, so the original tokens have to show whether the hyphen was
            // written without spaces. A hyphen with a blank on either side is a dash between
            // words; a line break after it is allowed, as the compound may go on in the next line.
            const auto at = std::find(tokens.begin(), tokens.end(), hyphen.token);
            if (at == tokens.end() || at == tokens.begin() || IsBlank(*(at - 1))) continue;
            if (at + 1 == tokens.end()) continue;
            if (IsBlank(*(at + 1)) && TokenTypeOf(*(at + 1)) != Newline) continue;
            if (i + 2 < words.size() && IsWordOrNumber(words[i + 2])) {
                ++word.hyphenCompoundStarts;
                inCompound = true;
            }
            continue;
        }
        if (IsHyphenWord(word) || word.TokenType() == Newline) continue;
        // The chain continues if a hyphen comes next and a word follows it, either directly or one
        // record further on, which leaves room for a line break.
        const bool goesOn = i + 3 < words.size() && IsHyphenWord(words[i + 1]) &&
                            (words[i + 2].TokenType() == Word || words[i + 3].TokenType() == Word);
        if (!goesOn) {
            ++word.hyphenCompoundEnds;
            inCompound = false;
        }
    }
}

// A colon without space on either side, as in 10:30, gets a second reading beside its normal one.
// The indices stay right although JoinSplitPhrasalVerbs reorders words later, since the words it
// moves never include a colon.
void TokenPreparer::AddNoSpaceColonReadings() {
    const std::vector<WordRecord>& words = *words_;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i].text == ":" && !words[i].spaceFollows && !words[i - 1].spaceFollows)
            readings_->push_back(PseudoWordReading{"zxjCOLON_NOSPACE", Offset(i), Offset(i)});
    }
}

namespace {

// Changes the first letter only, enough for a word at the start of a sentence; THE becomes tHE and
// matches none of the lists below.
std::string LowerFirst(std::string text) {
    if (!text.empty() && IsAsciiUpper(text[0])) text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

bool IsObjectPronoun(const std::string& text) {
    // and the indefinite and demonstrative ones: try something out, figure this out (not that,
    // which as often begins a clause: said that on Monday ...)
    static const std::set<std::string> kPronouns{"it",        "me",         "you",      "him",
                                                 "her",       "us",         "them",     "something",
                                                 "everything", "anything", "this",     "these",
                                                 "those"};
    return kPronouns.count(text) != 0;
}

bool IsVerbParticle(const std::string& text) {
    static const std::set<std::string> kParticles{"up", "down", "back", "off", "on", "in", "out", "away", "over"};
    return kParticles.count(text) != 0;
}

// Words that may follow the particle where it ends the verb phrase; a word that begins a
// noun phrase ("put it on the table") makes the particle a preposition.
bool MayFollowParticle(const WordRecord& word) {
    static const std::set<std::string> kFollowers{
        "at", "in", "on", "to", "for", "from", "with", "by", "after", "before", "during", "later", "tomorrow",
        "today", "tonight", "now", "again", "soon", "first", "please", "immediately", "right", "and", "or",
        "but", "so", "because", "when", "while", "if", "until", "as", "then", "yet", "too", "here", "there", ",",
        "yesterday", "early", "quickly", "carefully", "properly", "completely", "manually",
        "automatically", "together", "instead", "anyway", "once", "since", "asap"};
    // Records of other types, a final mark for instance, can't begin a determiner phrase as "the"
    // does, so they let the particle stand.
    if (word.TokenType() != Word) return true;
    return IsPseudoWordText(word.text) || kFollowers.count(LowerFirst(word.text)) != 0;
}

// send it out next week, but put it on next week's agenda: next opens a time of its own
// unless a possessive makes it part of a noun phrase.
bool NextTimeFollows(const std::vector<WordRecord>& words, std::size_t at) {
    // For "next week" followed by a period the answer is true. Two words after next are tested, so
    // the possessive is also found in "next fiscal year's".
    if (at + 1 >= words.size() || LowerFirst(words[at].text) != "next" || words[at + 1].TokenType() != Word)
        return false;
    const auto possessive = [](const std::string& text) {
        return text.size() >= 2 && (text.compare(text.size() - 2, 2, "'s") == 0 ||
                                    (text.size() >= 4 && text.compare(text.size() - 4, 4, "\xE2\x80\x99s") == 0));
    };
    return !possessive(words[at + 1].text) && (at + 2 >= words.size() || !possessive(words[at + 2].text));
}

// Words that open a short noun phrase an object can be: pick the kids up, turn your phone off.
bool IsObjectDeterminer(const std::string& text) {
    static const std::set<std::string> kDeterminers{"the", "a", "an", "my", "your", "his", "her", "its",
                                                    "our", "their", "this", "that", "these", "those"};
    return kDeterminers.count(text) != 0;
}

// A word inside such a noun phrase: letters only, and no word that ends a phrase or starts
// a clause of its own (the man in the park, the one that works).
bool MayBeInObject(const WordRecord& word) {
    static const std::set<std::string> kClosed{
        "at", "in", "on", "to", "for", "from", "with", "by", "of", "about", "into", "onto", "and", "or", "but",
        "that", "which", "who", "whom", "whose", "is", "are", "was", "were", "be", "been", "not", "up", "down",
        "back", "off", "out", "away", "over", "it", "me", "you", "him", "them", "us", "if", "when", "while"};
    if (word.TokenType() != Word || word.text.empty()) return false;
    // Capitals, digits and apostrophes make the word unfit, while a hyphen is allowed, as in
    // well-known.
    for (const char c : word.text)
        if (!IsAsciiLower(c) && c != '-') return false;
    return kClosed.count(word.text) == 0;
}

}  // namespace

// The key is verb, space, particle, for instance "pick up". One transitive phrasal reading among
// all the entries is enough. It uses dictionary_ unchecked, so the caller has to make sure one is
// set.
bool TokenPreparer::IsPhrasalVerb(const std::string& key) const {
    static const int kTransitivePhrasalVerb = POSCodeOfName("VT07");
    for (ForwardIterator<Entry_EX> it = dictionary_->LookupCString(key.c_str()); !it.AtEnd(); it.Next()) {
        for (ForwardIterator<FinePOS_EX> f = it.Current().FinePOSes(); !f.AtEnd(); f.Next()) {
            if (f.Current().POSCode() == kTransitivePhrasalVerb) return true;
        }
    }
    return false;
}

// Rewrites "pick the kids up" as "pick up the kids", so that verb and particle stand together as
// the dictionary lists them. Nothing moves unless the object, the particle, the word after it and
// the dictionary all agree.
void TokenPreparer::JoinSplitPhrasalVerbs() {
    if (!dictionary_) return;
    std::vector<WordRecord>& words = *words_;
    for (std::size_t i = 0; i + 2 < words.size(); ++i) {
        if (words[i].TokenType() != Word) continue;
        // The object: a pronoun, or a determiner with one or two more words (the kids, your new car).
        std::size_t length = 0;
        if (words[i + 1].TokenType() == Word && IsObjectPronoun(words[i + 1].text) &&
            words[i + 2].TokenType() == Word && IsVerbParticle(words[i + 2].text))
            length = 1;
        else if (words[i + 1].TokenType() == Word && IsObjectDeterminer(LowerFirst(words[i + 1].text)))
            for (std::size_t n = 2; n <= 3 && i + n + 1 < words.size() && MayBeInObject(words[i + n]); ++n)
                if (words[i + n + 1].TokenType() == Word && IsVerbParticle(words[i + n + 1].text)) {
                    // Here length counts the determiner too. In "turn your new phone off", n = 2
                    // finds phone after new and goes on; n = 3 finds off after phone, so length is
                    // 3 and the particle is at i + 4.
                    length = n;
                    break;
                }
        if (length == 0) continue;
        const std::size_t at = i + length + 1;  // the particle
        if (words[at].TokenType() != Word || !IsVerbParticle(words[at].text)) continue;
        // In "put it on the table" the word after the particle opens a noun phrase, which makes on
        // a preposition, so the words are left alone.
        if (at + 1 < words.size() && !MayFollowParticle(words[at + 1]) && !NextTimeFollows(words, at + 1)) continue;
        if (!IsPhrasalVerb(LowerFirst(words[i].text) + " " + words[at].text)) continue;
        // The particle moves before the object; the offsets stay in text order.
        struct Place {
            std::uint16_t start, end;
            bool spaceFollows;
        };
        std::vector<Place> places;
        for (std::size_t k = i + 1; k <= at; ++k) places.push_back({words[k].start, words[k].end, words[k].spaceFollows});
        // Moves the particle to the front and the object one place back. If pick, the, kids, up
        // stand at 0-4, 5-8, 9-13 and 14-16, up then takes 5-8, the 9-13 and kids 14-16, so
        // offsets still rise from word to word.
        std::rotate(words.begin() + static_cast<std::ptrdiff_t>(i + 1), words.begin() + static_cast<std::ptrdiff_t>(at),
                    words.begin() + static_cast<std::ptrdiff_t>(at + 1));
        for (std::size_t k = i + 1; k <= at; ++k) {
            const Place& place = places[k - i - 1];
            words[k].start = place.start;
            words[k].end = place.end;
            words[k].spaceFollows = place.spaceFollows;
        }
        // Resumes behind the moved words, so that they are not examined again as a new verb and
        // object.
        i = at;
    }
}

}  // namespace mv
