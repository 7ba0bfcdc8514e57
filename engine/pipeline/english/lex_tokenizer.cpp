#include "engine/pipeline/english/lex_tokenizer.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "engine/pipeline/compound_token_database.h"
#include "engine/pipeline/english/english_scanner_classes.h"
#include "engine/pipeline/english/scanner_error.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"

namespace mv {
namespace {

// Units already matched are dropped from the front once this many pile up.
constexpr std::size_t kTrimThreshold = 1u << 16;

bool PassesThrough(std::uint32_t type) {
    switch (type) {
    case tokentype::EndOfSentence:
    case tokentype::ContinueSentence:
    case tokentype::NumberSequence:
    case tokentype::PhoneNumber:
    case tokentype::InternetName:
    case tokentype::IgnoredEndOfSentence:
    case tokentype::UserCancel:
    case tokentype::StopTranslating:
    case tokentype::StartTranslating:
    case tokentype::NoTranslate:
    case tokentype::SkippedSent:
        return true;
    default:
        return type == tokentype::Bad || type > tokentype::TokenBreak;
    }
}

// The units of words, numbers and Internet names: what the rules count as
// non-blank, and the Latin-1 letters a word or a name may start with.
bool IsRunUnit(char16_t unit) {
    const std::uint8_t c = english_scanner::ClassOf(unit);
    return (c >= 0x02 && c <= 0x08) || (c >= 0x0E && c <= 0x1F) || (c >= 0x21 && c <= 0x80) ||
           (c >= 0x86 && c <= 0xB2);
}

// The units of blank runs and separator lines, which are lexemes too.
bool IsBlankOrSeparatorUnit(char16_t unit) {
    switch (english_scanner::ClassOf(unit)) {
    case '\t':
    case ' ':
    case '#':
    case '*':
    case '+':
    case '.':
    case '=':
    case '_':
    case '-':
    case english_scanner::kLatin1Dash:
    case english_scanner::kUnicodeDash:
    case english_scanner::kIdeographicSpace:
        return true;
    default:
        return false;
    }
}

}  // namespace

LexTokenizer::LexTokenizer(Producer* source, TokenIdGenerator* generator, TokenTextStore* store,
                           CompoundTokenDatabase* compounds)
    : compounds_(compounds) {
    SetLink(source);
    SetTokenIdGenerator(generator);
    SetTokenTextStore(store);
}

LexTokenizer::~LexTokenizer() = default;

Token LexTokenizer::NextToken() {
    while (output_.empty()) {
        if (FlushPassThrough(outputPosition_)) {
            break;
        }
        const char16_t* text = nullptr;
        std::size_t length = 0;
        Token token = ScanToken(&text, &length);
        if (TokenTypeOf(token) == tokentype::TokenBreak) {
            Drop(token);
            continue;
        }
        FlushPassThrough(outputPosition_);
        if (text != nullptr) {
            tokenTextStore_->SetText(token, text, length);
            outputPosition_ += length;
        }
        AttachCompoundParts(token, text, length, outputPosition_);
        FileInnerPassThrough(token, text, length, outputPosition_);
        output_.push_back(token);
    }
    Token token = output_.front();
    output_.pop_front();
    return token;
}

Token LexTokenizer::ScanToken(const char16_t** text, std::size_t* length) {
    if (consumed_ - streamBase_ > kTrimThreshold) {
        stream_.erase(0, consumed_ - streamBase_);
        streamBase_ = consumed_;
    }
    int type = ended_ ? 0 : yylex();
    if (type == 0) {
        ended_ = true;
        *text = nullptr;
        *length = 0;
        return tokenIdGenerator_->NewToken(tokentype::EndOfFile);
    }
    *text = stream_.data() + (lexemeStart_ - streamBase_);
    *length = lexemeLength_;
    return tokenIdGenerator_->NewToken(static_cast<std::uint32_t>(type));
}

Token LexTokenizer::PullInput() { return link_->NextToken(); }

std::size_t LexTokenizer::QueuePassThrough(Token token, std::size_t position) {
    passThrough_.emplace_back(token, position);
    return passThrough_.size();
}

std::size_t LexTokenizer::QueueCompound(Token token, std::size_t position) {
    compoundList_.emplace_back(token, position);
    return compoundList_.size();
}

int LexTokenizer::AcceptLexeme(int type, std::size_t length) {
    lexemeStart_ = consumed_;
    lexemeLength_ = length;
    consumed_ += length;
    if (length != 0) lastUnit_ = stream_[consumed_ - 1 - streamBase_];
    return type;
}

void LexTokenizer::SkipUnmatched(std::size_t length) {
    consumed_ += length;
    if (length != 0) lastUnit_ = stream_[consumed_ - 1 - streamBase_];
}

bool LexTokenizer::StandsApart() const {
    switch (english_scanner::ClassOf(lastUnit_)) {
    case '\x01':
    case '\t':
    case '\n':
    case '\r':
    case '\f':
    case ' ':
    case '(':
    case '[':
    case '{':
    case '<':
    case '"':
    case '\'':
    case '`':
    case '=':
    case english_scanner::kIdeographicSpace:
    case english_scanner::kLeftSingleQuote:
    case english_scanner::kLeftDoubleQuote:
        return true;
    default:
        return false;
    }
}

void LexTokenizer::Stage() {
    const Token token = PullInput();
    const std::uint32_t type = TokenTypeOf(token);
    if (type == tokentype::EndOfFile) {
        Drop(token);
        if (inLongRun_) FinishLongRun();
        EndRun();
        upstreamEnded_ = true;
        return;
    }
    if (type == tokentype::TokenBreak) {
        // A lexeme boundary the scanner must respect; not text.
        Drop(token);
        StageUnit(u'\x01');
        return;
    }
    if (PassesThrough(type)) {
        if (inLongRun_) {
            longPassThrough_.push_back(token);
        } else {
            QueuePassThrough(token, pulledPosition_);
            passThroughLast_ = true;
        }
        return;
    }
    const char16_t* text = nullptr;
    std::size_t length = 0;
    if (!tokenTextStore_->GetTextAndLength(token, &text, &length)) {
        Drop(token);
        return;
    }
    const bool compound = compounds_ != nullptr && !inLongRun_ && compounds_->HasComponents(token);
    if (compound) {
        QueueCompound(token, pulledPosition_);
    }
    const std::u16string units(text, length);
    if (!compound) {
        DropWithParts(token);
    }
    for (char16_t unit : units) {
        // U+0001 is the scanner's own break mark; in text it is a blank.
        StageUnit(unit == u'\x01' ? u' ' : unit);
    }
}



void LexTokenizer::StageUnit(char16_t unit) {
    if (inLongRun_) {
        if (IsRunUnit(unit)) {
            longText_.push_back(unit);
            return;
        }
        FinishLongRun();
    }
    const std::size_t index = StreamEnd();
    stream_.push_back(unit);
    passThroughLast_ = false;
    if (unit != u'\x01') {
        ++pulledPosition_;
    }
    if (!IsRunUnit(unit)) {
        EndRun();
    } else if (TrackRun(unit, index)) {
        return;
    }
    // Blank and separator runs get a break mark now and then, so that no such
    // lexeme outgrows the scanner's buffer; nothing of them is lost.
    blankRun_ = IsBlankOrSeparatorUnit(unit) ? blankRun_ + 1 : 0;
    if (blankRun_ >= kLongestRun) {
        EndRun();
        StageUnit(u'\x01');
    }
}

bool LexTokenizer::TrackRun(char16_t unit, std::size_t index) {
    if (!inRun_) {
        inRun_ = true;
        run_ = Run{};
        run_.start = index;
        run_.position = pulledPosition_ - 1;
    }
    switch (unit) {
    case u'@':
        run_.lastAt = index + 1;
        break;
    case u'.':
        run_.lastDot = index + 1;
        break;
    case u'/':
    case u'\\':
        run_.lastSlash = index + 1;
        if (unit == u'/' && index > run_.start && stream_[index - 1 - streamBase_] == u':') {
            run_.lastColonSlash = index;
        }
        break;
    default:
        break;
    }
    if (index + 1 - run_.start > kLongestRun) {
        StartLongRun();
        return true;
    }
    return false;
}

void LexTokenizer::EndRun() {
    if (!inRun_) {
        return;
    }
    inRun_ = false;
    // The unit that ended the run, if any, is the last one of the stream.
    const bool endedByUnit = !stream_.empty() && !IsRunUnit(stream_.back());
    run_.end = StreamEnd() - (endedByUnit ? 1 : 0);
    runs_.push_back(run_);
}

void LexTokenizer::StartLongRun() {
    // The scanner is handed whole runs only, so it has seen none of this one.
    const std::size_t from = run_.start - streamBase_;
    longText_.assign(stream_, from, std::u16string::npos);
    stream_.erase(from);
    pulledPosition_ = run_.position;
    longRunPosition_ = run_.position;
    inRun_ = false;
    inLongRun_ = true;
    blankRun_ = 0;
    // Tokens that came inside the run follow it; compound tokens inside it
    // are part of its text.
    longPassThrough_.clear();
    while (!passThrough_.empty() && passThrough_.back().second > longRunPosition_) {
        longPassThrough_.insert(longPassThrough_.begin(), passThrough_.back().first);
        passThrough_.pop_back();
    }
    while (!compoundList_.empty() && compoundList_.back().second >= longRunPosition_) {
        compoundList_.pop_back();
    }
}

void LexTokenizer::FinishLongRun() {
    inLongRun_ = false;
    const Token before = tokenIdGenerator_->NewToken(tokentype::EndOfSentence);
    const Token word = tokenIdGenerator_->NewToken(tokentype::Word);
    tokenTextStore_->SetText(word, longText_.data(), longText_.size());
    const Token after = tokenIdGenerator_->NewToken(tokentype::EndOfSentence);
    for (Token token : {before, word, after}) {
        QueuePassThrough(token, longRunPosition_);
    }
    for (Token token : longPassThrough_) {
        QueuePassThrough(token, longRunPosition_);
    }
    longPassThrough_.clear();
    std::u16string().swap(longText_);
    // A break mark keeps the scanner from joining the texts on either side.
    stream_.push_back(u'\x01');
    passThroughLast_ = false;
    blankRun_ = 0;
}

int LexTokenizer::LexerInput(char* buffer, int maximum) {
    if (maximum <= 0) {
        return 0;
    }
    // Large reads: flex reads the current lexeme again after every refill.
    const auto wanted = static_cast<std::size_t>(maximum);
    while (ReadyEnd() - handed_ < wanted && !upstreamEnded_) {
        // A source that would read the client's next chunk is not read
        // ahead into: what is left there stays for the client's next call.
        if (ReadyEnd() > handed_ && link_ && !link_->InputAtHand()) break;
        Stage();
    }
    const std::size_t count = std::min(wanted, ReadyEnd() - handed_);
    const char16_t* units = stream_.data() + (handed_ - streamBase_);
    for (std::size_t k = 0; k < count; ++k) {
        buffer[k] = static_cast<char>(english_scanner::ClassOf(units[k]));
    }
    handed_ += count;
    return static_cast<int>(count);
}

void LexTokenizer::LexerOutput(const char*, int) {
    // Only a NUL unit reaches the echo rule; there is nothing to show.
}

void LexTokenizer::LexerError(const char* message) {
    std::cerr << message << '\n';
    throw ScannerError(message);
}

bool LexTokenizer::InputEnded() {
    for (;;) {
        if (StreamEnd() > handed_ || inLongRun_ || passThroughLast_) {
            return false;
        }
        if (upstreamEnded_) {
            return true;
        }
        Stage();
    }
}

bool LexTokenizer::InternetNameMayStartHere() {
    const std::size_t at = consumed_;
    // The run that holds the position must be seen to its end.
    while (at >= ReadyEnd() && !upstreamEnded_) {
        Stage();
    }
    while (!runs_.empty() && runs_.front().end <= at) {
        runs_.pop_front();
    }
    if (runs_.empty() || runs_.front().start > at) {
        return false;
    }
    const Run& run = runs_.front();
    if (stream_[at - streamBase_] == u'<') {
        return true;
    }
    // A name needs an at sign or ":/", or a full stop and a slash, after its start.
    return run.lastAt > at || run.lastColonSlash > at || (run.lastDot > at && run.lastSlash > at);
}

bool LexTokenizer::FlushPassThrough(std::size_t position) {
    bool moved = false;
    while (!passThrough_.empty() && passThrough_.front().second <= position) {
        if (inner_ != nullptr) {
            if (flushedAt_ != passThrough_.front().second) flushed_.clear();
            flushedAt_ = passThrough_.front().second;
            flushed_.push_back(passThrough_.front().first);
        }
        output_.push_back(passThrough_.front().first);
        passThrough_.pop_front();
        moved = true;
    }
    return moved;
}

void LexTokenizer::FileInnerPassThrough(Token token, const char16_t* text, std::size_t length, std::size_t end) {
    if (inner_ == nullptr || text == nullptr || length < 2 || passThrough_.empty()) return;
    const std::size_t start = end - length;
    if (passThrough_.front().second <= start || passThrough_.front().second >= end) return;
    // Markup just before the word may open an element that closes inside it.
    std::vector<Token> parts;
    if (flushedAt_ == start) parts = flushed_;
    std::size_t at = start;
    for (const auto& [passing, position] : passThrough_) {
        // What falls at the word's end may close an element opened inside.
        if (position > end) break;
        if (position > at) {
            const Token word = tokenIdGenerator_->NewToken(tokentype::Word);
            tokenTextStore_->SetText(word, text + (at - start), position - at);
            parts.push_back(word);
            at = position;
        }
        parts.push_back(passing);
    }
    if (end > at) {
        const Token word = tokenIdGenerator_->NewToken(tokentype::Word);
        tokenTextStore_->SetText(word, text + (at - start), end - at);
        parts.push_back(word);
    }
    inner_->SetComponents(token, parts);
}

void LexTokenizer::DropWithParts(Token token) {
    if (compounds_ != nullptr && tokenIdGenerator_ != nullptr && tokenIdGenerator_->Recycling()) {
        std::vector<Token> parts;
        if (compounds_->GetComponents(token, parts)) {
            // A serial given out again must not find this token's parts.
            compounds_->RemoveComponents(token);
            for (Token part : parts) DropWithParts(part);
        }
    }
    Drop(token);
}

bool LexTokenizer::AttachCompoundParts(Token token, const char16_t* text, std::size_t length, std::size_t end) {
    if (compounds_ == nullptr || compoundList_.empty() || text == nullptr) {
        return false;
    }
    std::size_t start = end - length;
    std::size_t e = start;
    std::vector<Token> parts;
    bool used = false;
    auto addWord = [&](std::size_t from, std::size_t to) {
        Token word = tokenIdGenerator_->NewToken(tokentype::Word);
        tokenTextStore_->SetText(word, text + (from - start), to - from);
        parts.push_back(word);
    };
    while (!compoundList_.empty() && compoundList_.front().second < end) {
        auto [compound, g] = compoundList_.front();
        compoundList_.pop_front();
        if (e < g) {
            // Text before the compound is a word of its own; the compound
            // then starts at g, not where the last one ended.
            addWord(e, g);
            e = g;
        }
        std::vector<Token> components;
        compounds_->GetComponents(compound, components);
        parts.insert(parts.end(), components.begin(), components.end());
        std::size_t compoundLength = 0;
        const char16_t* compoundText = nullptr;
        tokenTextStore_->GetTextAndLength(compound, &compoundText, &compoundLength);
        e += compoundLength;
        used = true;
        // Its parts now belong to the word; nothing refers to it any more.
        if (tokenIdGenerator_->Recycling()) {
            compounds_->RemoveComponents(compound);
            Drop(compound);
        }
    }
    if (!used) {
        return false;
    }
    if (e < end) {
        addWord(e, end);
    }
    compounds_->SetComponents(token, parts);
    return true;
}

}  // namespace mv
