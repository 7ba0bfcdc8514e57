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
            continue;
        }
        FlushPassThrough(outputPosition_);
        if (text != nullptr) {
            tokenTextStore_->SetText(token, text, length);
            outputPosition_ += length;
        }
        AttachCompoundParts(token, text, length, outputPosition_);
        output_.push_back(token);
    }
    Token token = output_.front();
    output_.pop_front();
    return token;
}

Token LexTokenizer::ScanToken(const char16_t** text, std::size_t* length) {
    if (consumed_ - unitsBase_ > kTrimThreshold) {
        units_.erase(0, consumed_ - unitsBase_);
        unitsBase_ = consumed_;
    }
    int type = ended_ ? 0 : yylex();
    if (type == 0) {
        ended_ = true;
        *text = nullptr;
        *length = 0;
        return tokenIdGenerator_->NewToken(tokentype::EndOfFile);
    }
    *text = units_.data() + (lexemeStart_ - unitsBase_);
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
    return type;
}

void LexTokenizer::AppendUnit(char* buffer, int at, char16_t unit) {
    buffer[at] = static_cast<char>(english_scanner::ClassOf(unit));
    units_.push_back(unit);
}

int LexTokenizer::LexerInput(char* buffer, int maximum) {
    if (maximum <= 0) {
        return 0;
    }
    if (!pending_.empty()) {
        std::size_t count = std::min(static_cast<std::size_t>(maximum), pending_.size());
        for (std::size_t k = 0; k < count; ++k) {
            AppendUnit(buffer, static_cast<int>(k), pending_[k]);
        }
        pending_.erase(0, count);
        inputPosition_ += count;
        return static_cast<int>(count);
    }
    int written = 0;
    while (written == 0) {
        Token token;
        if (peeked_) {
            token = peekedToken_;
            peeked_ = false;
        } else {
            token = PullInput();
        }
        std::uint32_t type = TokenTypeOf(token);
        if (type == tokentype::EndOfFile) {
            return written;
        }
        if (type == tokentype::TokenBreak) {
            // A lexeme boundary the scanner must respect; not text.
            AppendUnit(buffer, written++, u'\x01');
            continue;
        }
        if (PassesThrough(type)) {
            QueuePassThrough(token, inputPosition_);
            continue;
        }
        const char16_t* text = nullptr;
        std::size_t length = 0;
        if (!tokenTextStore_->GetTextAndLength(token, &text, &length)) {
            continue;
        }
        if (compounds_ != nullptr && compounds_->HasComponents(token)) {
            QueueCompound(token, inputPosition_);
        }
        std::size_t count = std::min(static_cast<std::size_t>(maximum), length);
        for (std::size_t k = 0; k < count; ++k) {
            // U+0001 is the scanner's own break mark; in text it is a blank.
            AppendUnit(buffer, written++, text[k] == u'\x01' ? u' ' : text[k]);
        }
        if (count < length) {
            pending_.assign(text + count, text + length);
            std::replace(pending_.begin(), pending_.end(), u'\x01', u' ');
        }
        inputPosition_ += count;
    }
    return written;
}

void LexTokenizer::LexerOutput(const char*, int) {
    // Only a NUL unit reaches the echo rule; there is nothing to show.
}

void LexTokenizer::LexerError(const char* message) {
    std::cerr << message << '\n';
    throw ScannerError(message);
}

bool LexTokenizer::InputEnded() {
    if (!peeked_) {
        peekedToken_ = PullInput();
        peeked_ = true;
    }
    return TokenTypeOf(peekedToken_) == tokentype::EndOfFile;
}

bool LexTokenizer::FlushPassThrough(std::size_t position) {
    bool moved = false;
    while (!passThrough_.empty() && passThrough_.front().second <= position) {
        output_.push_back(passThrough_.front().first);
        passThrough_.pop_front();
        moved = true;
    }
    return moved;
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
