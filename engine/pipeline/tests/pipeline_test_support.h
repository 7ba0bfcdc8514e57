#pragma once
// Helpers shared by the pipeline tests: a source that hands out a
// prepared list of tokens, and a drain that pulls a stage dry.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/pipeline/producer.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_registry.h"

namespace mv::testing {

// Hands out its tokens, then EOF for ever (a fresh token each time, as a
// client source that is asked again would).
class ScriptedSource : public Producer {
public:
    ScriptedSource(TokenIdGenerator& generator, TokenTextStore& store) {
        SetTokenIdGenerator(&generator);
        SetTokenTextStore(&store);
    }
    ScriptedSource& Text(const std::u16string& text, std::uint32_t type = tokentype::Word) {
        Token token = tokenIdGenerator_->NewToken(type);
        tokenTextStore_->SetText(token, text);
        tokens_.push_back(token);
        return *this;
    }
    ScriptedSource& Bare(std::uint32_t type) {
        tokens_.push_back(tokenIdGenerator_->NewToken(type));
        return *this;
    }
    Token NextToken() override {
        ++pulls_;
        if (next_ < tokens_.size()) {
            return tokens_[next_++];
        }
        return tokenIdGenerator_->NewToken(tokentype::EndOfFile);
    }
    const std::vector<Token>& Tokens() const { return tokens_; }
    int Pulls() const { return pulls_; }

private:
    std::vector<Token> tokens_;
    std::size_t next_ = 0;
    int pulls_ = 0;
};

struct Lexeme {
    std::string type;
    std::u16string text;
    bool operator==(const Lexeme&) const = default;
};

inline std::string TypeName(Token token) {
    const char* name = GetTokenTypeRegistry()->NameOf(static_cast<std::int32_t>(TokenTypeOf(token)));
    return name != nullptr ? name : "#" + std::to_string(TokenTypeOf(token));
}

// UTF-8, so that expectations can be written as ordinary literals.
inline std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t unit : text) {
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

inline void PrintTo(const Lexeme& lexeme, std::ostream* out) {
    *out << lexeme.type << " \"" << Narrow(lexeme.text) << '"';
}

// Pulls until the first EOF, which is left out.
inline std::vector<Token> DrainTokens(Producer& stage, std::size_t limit = 1000000) {
    std::vector<Token> tokens;
    for (std::size_t k = 0; k < limit; ++k) {
        Token token = stage.NextToken();
        if (TokenTypeOf(token) == tokentype::EndOfFile) {
            break;
        }
        tokens.push_back(token);
    }
    return tokens;
}

inline std::vector<Lexeme> Describe(const std::vector<Token>& tokens, const TokenTextStore& store) {
    std::vector<Lexeme> out;
    for (Token token : tokens) {
        out.push_back({TypeName(token), std::u16string(store.TextOf(token))});
    }
    return out;
}

}  // namespace mv::testing
