/*
 * Turns upstream Word tokens into markup tokens by running a flex scanner over a one-byte class
 * for each UTF-16 unit. LexerInput supplies the class bytes and keeps the real units in units_;
 * AcceptLexeme marks the matched stretch, and NextLexeme reads its text back from there.
 * ScanMarkupToken gathers comments and raw elements into one token, ReassembleTag joins tags that
 * came in pieces, and Emit queues the results in output_. Upstream tokens that bypass the scanner
 * wait in deferred_ with their unit position until outputPosition_ has caught up, so both
 * positions must count the same units.
 */
#include "engine/pipeline/markup/sgml_tokenizer.h"

#include <algorithm>
#include <iostream>

#include "engine/pipeline/english/scanner_error.h"
#include "engine/pipeline/markup/markup_tags.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"

namespace mv {
namespace {

// Units already matched are dropped from the front once this many pile up.
constexpr std::size_t kTrimThreshold = 1u << 16;
// Raw content is gathered into one text; most elements fit in this.
constexpr std::size_t kRawContentReserve = 8000;

// Lies above the ASCII range, so it can't collide with the characters that stand for themselves in
// ClassOf.
constexpr char kOrdinaryClass = static_cast<char>(0x80);
constexpr char kNameClass = 'a';

// Gives exactly one byte per unit, so a match length in flex is also a length in units_. For "<é>"
// the scanner sees '<', 0x80, '>' and matches three bytes, which are three units.
char ClassOf(char16_t unit) {
    if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9') ||
        unit == u'.') {
        return kNameClass;
    }
    switch (unit) {
    case u'\n':
    case u' ':
    case u'!':
    case u'"':
    case u'#':
    case u'&':
    case u'\'':
    case u'-':
    case u'/':
    case u';':
    case u'<':
    case u'>':
    case u'[':
    case u']':
        return static_cast<char>(unit);
    default:
        return kOrdinaryClass;
    }
}

}  // namespace

SGMLTokenizer::SGMLTokenizer(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator,
                             TokenTextStore* store)
    : tags_(tags) {
    SetLink(upstream);
    SetTokenIdGenerator(generator);
    // Reads tags_, so it must run after the member is initialized. The call is qualified because
    // virtual dispatch in a constructor does not reach a derived class anyway.
    SGMLTokenizer::SetTokenTextStore(store);
}

SGMLTokenizer::~SGMLTokenizer() = default;

void SGMLTokenizer::SetTokenTextStore(TokenTextStore* store) {
    Producer::SetTokenTextStore(store);
    if (tags_ != nullptr) {
        tags_->SetTextStore(store);
    }
}

Token SGMLTokenizer::PullInput() { return link_->NextToken(); }

// With joining on, the first Word of a run is reused for the whole run. Words "a" and "b" before a
// tag give the first token the text "ab", and the tag waits in joinLookahead_ for the next call.
Token SGMLTokenizer::NextToken() {
    if (!joinText_) return NextSingleToken();
    Token token = 0;
    if (joinLookahead_) {
        token = *joinLookahead_;
        joinLookahead_.reset();
    } else {
        token = NextSingleToken();
    }
    if (!IsJoinable(token)) return token;
    std::u16string run;
    while (run.size() < kJoinedTextMaximum) {
        const Token next = NextSingleToken();
        if (!IsJoinable(next)) {
            joinLookahead_ = next;
            break;
        }
        // The first text is copied only when a second Word follows, so a lone Word costs no write
        // to the store.
        if (run.empty()) run = tokenTextStore_->TextOf(token);
        run += tokenTextStore_->TextOf(next);
        DropConsumed(next);
    }
    if (!run.empty()) tokenTextStore_->SetText(token, run);
    return token;
}

// A Word without text is an upstream token passing through, so it ends a run instead of vanishing
// in it.
bool SGMLTokenizer::IsJoinable(Token token) const {
    return TokenTypeOf(token) == tokentype::Word && !tokenTextStore_->TextOf(token).empty();
}

Token SGMLTokenizer::NextSingleToken() {
    while (output_.empty()) {
        // Upstream tokens due at this position go out before more text is scanned.
        if (ReleaseDeferred(outputPosition_)) {
            break;
        }
        Scanned first;
        Scanned second;
        ScanMarkupToken(first, second);
        // A Word that starts with "<" means the scanner found no whole tag here, so the pieces
        // that follow are tried as one.
        if (TokenTypeOf(first.token) == tokentype::Word && first.hasText && !first.text.empty() &&
            first.text[0] == u'<') {
            ReassembleTag(first, second);
        }
        // Scanning may have pulled in new upstream tokens that stand before this lexeme. A
        // textless token ahead of "a" is deferred at position 0 during the scan and must be queued
        // before "a".
        ReleaseDeferred(outputPosition_);
        Emit(first, true);
        if (second.token != 0) {
            Emit(second, true);
        }
    }
    Token token = output_.front();
    output_.pop_front();
    return token;
}

void SGMLTokenizer::Emit(const Scanned& scanned, bool breakAfterTag) {
    if (TokenTypeOf(scanned.token) == tokentype::EndOfFile) {
        // Whatever the scanner did not get to (after a scanner failure)
        // still comes out before the end.
        ReleaseDeferred(static_cast<std::size_t>(-1));
    }
    // The count advances by the text actually emitted, which keeps it comparable with the
    // positions recorded in LexerInput.
    if (scanned.hasText && !scanned.text.empty()) {
        tokenTextStore_->SetText(scanned.token, scanned.text);
        outputPosition_ += scanned.text.size();
    }
    output_.push_back(scanned.token);
    if (breakAfterTag && scanned.hasText && tags_ != nullptr && tags_->IsMarkupToken(scanned.token) &&
        tags_->IsBreakingTag(scanned.text)) {
        output_.push_back(tokenIdGenerator_->NewToken(tokentype::TokenBreak));
    }
}

SGMLTokenizer::Scanned SGMLTokenizer::NextLexeme() {
    Scanned scanned;
    int type = 0;
    if (!scannerEnded_) {
        // Trimming comes before the scan, when the last lexeme's text has already been copied out.
        // With consumed_ at 70000 and a base of 0, 70000 units go and the next lexeme starts at
        // index 0; units flex has read ahead stay.
        if (consumed_ - unitsBase_ > kTrimThreshold) {
            units_.erase(0, consumed_ - unitsBase_);
            unitsBase_ = consumed_;
        }
        try {
            type = yylex();
        } catch (const ScannerError&) {
            // A scanner failure ends the input; a failing read of the
            // client's text is the caller's to see.
            type = 0;
        }
    }
    // Once ended, the scanner is not called again; each further call makes a fresh EOF token.
    // ScanMarkupToken relies on this when an unclosed comment swallows the first one.
    if (type == 0) {
        scannerEnded_ = true;
        scanned.token = tokenIdGenerator_->NewToken(tokentype::EndOfFile);
        return scanned;
    }
    scanned.token = tokenIdGenerator_->NewToken(static_cast<std::uint32_t>(type));
    scanned.text.assign(units_, lexemeStart_ - unitsBase_, lexemeLength_);
    scanned.hasText = true;
    return scanned;
}

// Reads one complete item into first. The second result is filled only after a raw element, whose
// end tag or EOF has already been read when its content is complete.
void SGMLTokenizer::ScanMarkupToken(Scanned& first, Scanned& second) {
    second = Scanned();
    first = NextLexeme();
    std::uint32_t type = TokenTypeOf(first.token);
    if (type == static_cast<std::uint32_t>(kCommentOpen)) {
        for (;;) {
            Scanned next = NextLexeme();
            std::uint32_t nextType = TokenTypeOf(next.token);
            // An unclosed comment keeps everything up to the end as its text; the next call
            // reports EOF again.
            if (nextType == tokentype::EndOfFile) {
                break;
            }
            first.text += next.text;
            DropConsumed(next.token);
            if (nextType == static_cast<std::uint32_t>(kCommentClose)) {
                break;
            }
        }
        first.token = RetypeToken(first.token, tokentype::MarkupStartTag);
        return;
    }
    // The conditions down to TreatAsEmpty match those in EntersRawContent and must stay in step
    // with them, or scanner and gathering would disagree about where raw content begins.
    if (type != tokentype::MarkupStartTag || tags_ == nullptr || tags_->IsEmptyElement(first.text)) {
        return;
    }
    const MarkupSchemeTagSets* entry = tags_->FindTagEntry(first.text);
    if (entry == nullptr || !entry->TreatAsEmpty) {
        return;
    }
    first.text.reserve(kRawContentReserve);
    for (;;) {
        Scanned next = NextLexeme();
        std::uint32_t nextType = TokenTypeOf(next.token);
        if (nextType == tokentype::EndOfFile ||
            (nextType == tokentype::MarkupEndTag && tags_->IsEndTagOf(first.text, next.text))) {
            second = std::move(next);
            return;
        }
        first.text += next.text;
        DropConsumed(next.token);
    }
}

// Collects pieces until a Word ">" arrives. Words "<", "/", "x", ">" become one end tag "</x>"
// carried by the first token. If anything but a Word or reference intervenes, the pieces go out
// separately and the interrupting item takes the place of first.
void SGMLTokenizer::ReassembleTag(Scanned& first, Scanned& second) {
    std::vector<Scanned> collected{first};
    std::u16string tagText = first.text;
    std::uint32_t tagType = tokentype::MarkupStartTag;

    Scanned next;
    Scanned after;
    ScanMarkupToken(next, after);
    if (TokenTypeOf(next.token) != tokentype::Word) {
        // The "<" is queued here, so first must be overwritten or the caller would emit it twice.
        EmitCollected(collected);
        first = std::move(next);
        second = std::move(after);
        return;
    }
    tagText += next.text;
    if (next.text == u"/") {
        tagType = tokentype::MarkupEndTag;
    }
    collected.push_back(std::move(next));
    for (;;) {
        ScanMarkupToken(next, after);
        std::uint32_t type = TokenTypeOf(next.token);
        if (type != tokentype::Word && type != tokentype::MarkupReference) {
            EmitCollected(collected);
            first = std::move(next);
            // The interrupting item may be a raw element, whose end tag would be lost if only its
            // first part were handed on.
            second = std::move(after);
            return;
        }
        tagText += next.text;
        bool closes = next.text == u">";
        collected.push_back(std::move(next));
        if (closes) {
            // The pieces live on in the first one's text.
            for (std::size_t k = 1; k < collected.size(); ++k) DropConsumed(collected[k].token);
            first.token = RetypeToken(first.token, tagType);
            first.text = std::move(tagText);
            first.hasText = true;
            second = Scanned();
            return;
        }
    }
}

void SGMLTokenizer::EmitCollected(const std::vector<Scanned>& collected) {
    for (const Scanned& scanned : collected) {
        ReleaseDeferred(outputPosition_);
        // Pieces of a failed tag are ordinary output and get no TokenBreak.
        Emit(scanned, false);
    }
}

void SGMLTokenizer::DeferToken(Token token, std::size_t position) { deferred_.emplace_back(position, token); }

// Positions are recorded in rising order, so testing the front is enough. A token deferred at 2
// inside "<b>" comes out after the tag, when the output position is 3; one deferred at 1 between
// "a" and "b" comes out between them.
bool SGMLTokenizer::ReleaseDeferred(std::size_t position) {
    bool moved = false;
    while (!deferred_.empty() && deferred_.front().first <= position) {
        output_.push_back(deferred_.front().second);
        deferred_.pop_front();
        moved = true;
    }
    return moved;
}

// Returns the number of class bytes written; 0 tells flex that the input has ended. A text longer
// than the buffer is served over several calls: with room for 8192, 10000 units go as 8192 and
// then 1808 from leftover_.
int SGMLTokenizer::LexerInput(char* buffer, int maximum) {
    if (maximum <= 0) {
        return 0;
    }
    auto give = [&](const char16_t* text, std::size_t length) {
        std::size_t count = std::min(static_cast<std::size_t>(maximum), length);
        for (std::size_t k = 0; k < count; ++k) {
            buffer[k] = ClassOf(text[k]);
        }
        units_.append(text, count);
        inputPosition_ += count;
        return count;
    };
    if (!leftover_.empty()) {
        std::size_t count = give(leftover_.data(), leftover_.size());
        leftover_.erase(0, count);
        return static_cast<int>(count);
    }
    while (!inputEnded_) {
        Token token = PullInput();
        std::uint32_t type = TokenTypeOf(token);
        if (type == tokentype::EndOfFile) {
            // Keeps later calls from pulling past the upstream EOF. That token is dropped because
            // NextLexeme makes its own.
            inputEnded_ = true;
            DropConsumed(token);
            break;
        }
        const char16_t* text = nullptr;
        std::size_t length = 0;
        // An empty text gives the scanner nothing: it would read as the end.
        if (type != tokentype::Word || !tokenTextStore_->GetTextAndLength(token, &text, &length) || length == 0) {
            DeferToken(token, inputPosition_);
            continue;
        }
        std::size_t count = give(text, length);
        // The pointer leads into the store, so the tail must be copied before the token is
        // dropped.
        leftover_.assign(text + count, text + length);
        // Its text now lives in the scanner's buffer.
        DropConsumed(token);
        return static_cast<int>(count);
    }
    return 0;
}

void SGMLTokenizer::LexerOutput(const char*, int) {
    // Every unit has a rule; nothing is echoed.
}

void SGMLTokenizer::LexerError(const char* message) {
    std::cerr << message << '\n';
    // Throwing replaces flex's usual exit from the process; NextLexeme catches the exception and
    // ends the input.
    throw ScannerError(message);
}

// Valid only before AcceptLexeme, which moves consumed_ past the match.
std::u16string_view SGMLTokenizer::MatchedText(std::size_t length) const {
    return std::u16string_view(units_).substr(consumed_ - unitsBase_, length);
}

// Every match must be counted here, or consumed_ falls behind flex and later lexemes get the wrong
// text.
int SGMLTokenizer::AcceptLexeme(int type, std::size_t length) {
    lexemeStart_ = consumed_;
    lexemeLength_ = length;
    consumed_ += length;
    return type;
}

bool SGMLTokenizer::EntersRawContent(std::u16string_view startTag) {
    if (tags_ == nullptr) {
        return false;
    }
    // The same element opened again inside itself only raises the depth, so two end tags are then
    // needed to leave.
    if (rawDepth_ != 0 && tags_->IsSameMarkup(startTag, rawStartTag_)) {
        ++rawDepth_;
        return true;
    }
    const MarkupSchemeTagSets* entry = tags_->FindTagEntry(startTag);
    if (entry != nullptr && entry->TreatAsEmpty && !tags_->IsEmptyElement(startTag)) {
        // Keeps a copy, since a view into units_ would not survive appending or trimming.
        rawStartTag_.assign(startTag);
        rawDepth_ = 1;
        return true;
    }
    return false;
}

// Returns true only at depth 0. With a depth of 2, the first matching end tag leaves 1 and gives
// false; the second leaves 0, clears the stored tag and gives true.
bool SGMLTokenizer::LeavesRawContent(std::u16string_view endTag) {
    if (tags_ != nullptr && rawDepth_ != 0 && tags_->IsEndTagOf(rawStartTag_, endTag)) {
        --rawDepth_;
    }
    if (rawDepth_ != 0) {
        return false;
    }
    rawStartTag_.clear();
    return true;
}

}  // namespace mv
