#pragma once
// Turns every character or entity reference into the one character it
// stands for, so that the analysis sees characters, and records in the
// chain's reference database which reference each character came from, so
// that the source can be written back as it was. A reference the scheme
// marks PRESERVE also stays in the stream as markup, in front of its
// character.

#include <cstdint>
#include <deque>
#include <string_view>

#include "engine/pipeline/filter.h"
#include "engine/pipeline/token.h"

namespace mv {

class CompoundTokenDatabase;
class MarkupTags;

// "&#65;", "&#x41;", "#65", "65;": the code, held in 16 bits. An empty
// number is 0; anything but digits fails.
bool ParseNumericReference(std::u16string_view text, char16_t* code);

class HTMLRefSubstituter : public Filter {
public:
    // The reference database may be null: references are still replaced.
    HTMLRefSubstituter(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator, TokenTextStore* store,
                       CompoundTokenDatabase* references, bool decodeNamedReferences = true);

    Token NextToken() override;

    // The character of a numeric reference token and the token type it
    // makes; the punctuation of code page 1252 becomes its Unicode form.
    bool DecodeNumericReference(Token token, char16_t* code, std::uint32_t* type) const;

private:
    void Substitute(Token token);
    Token NewToken(std::uint32_t type, std::u16string_view text);

    MarkupTags* tags_;
    CompoundTokenDatabase* references_;
    bool decodeNamedReferences_;
    std::deque<Token> output_;
};

}  // namespace mv
