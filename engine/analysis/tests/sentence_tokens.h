#pragma once
// Sentences written as typed tokens for the preparation and look-up tests.

#include <string>
#include <utility>
#include <vector>

#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_ids.h"
#include "platform/win32/codepage.h"

namespace mv::testing {

struct TypedText {
    std::uint32_t type;
    std::string text;  // UTF-8; empty for tokens without text
};

class SentenceTokens {
public:
    // Appends the tokens and an EndOfSentence token.
    std::vector<Token> Make(const std::vector<TypedText>& parts, bool endOfSentence = true) {
        std::vector<Token> tokens;
        for (const TypedText& part : parts) {
            const Token token = generator.NewToken(part.type);
            if (!part.text.empty()) store.SetText(token, ToWide(part.text, CP_UTF8));
            tokens.push_back(token);
        }
        if (endOfSentence) tokens.push_back(generator.NewToken(tokentype::EndOfSentence));
        return tokens;
    }

    TokenIdGenerator generator;
    TokenTextStore store;
};

// Shorthands.
inline TypedText W(std::string text) { return {tokentype::Word, std::move(text)}; }
inline TypedText N(std::string text) { return {tokentype::Number, std::move(text)}; }
inline TypedText Sp() { return {tokentype::Space, " "}; }
inline TypedText Pd() { return {tokentype::Period, "."}; }
inline TypedText T(std::uint32_t type, std::string text) { return {type, std::move(text)}; }

}  // namespace mv::testing
