/*
 * Reads one token at a time, queues what it turns into, which may be one token or several, and
 * hands the queue out before reading on. Substitute tries a reference as a named entity first,
 * then as a number; what neither reading decodes goes on unchanged if it ends in ";" and is split
 * into characters otherwise. Tokens other than references pass through.
 */
#include "engine/pipeline/markup/html_ref_substituter.h"

#include <cwctype>
#include <vector>

#include "engine/pipeline/compound_token_database.h"
#include "engine/pipeline/markup/markup_tags.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"

namespace mv {
namespace {

constexpr char16_t kNoBreakSpace = 0x00A0;

// One row: the number in the reference, the Unicode character it gives and the type of the token
// made for it; 147 gives 0x201C as an OpenQuote.
struct PunctuationMapping {
    std::uint32_t code;
    char16_t character;
    std::uint32_t type;
};

// Numeric references to the punctuation of code page 1252, as pages
// written on Windows use them.
constexpr PunctuationMapping kPunctuation[] = {
    {145, 0x2018, tokentype::SingleOpenQuote}, {146, 0x2019, tokentype::SingleCloseQuote},
    {147, 0x201C, tokentype::OpenQuote},       {148, 0x201D, tokentype::CloseQuote},
    {149, 0x2022, tokentype::Dash},            {183, 0x2022, tokentype::Dash},
    {150, 0x2013, tokentype::Dash},            {151, 0x2014, tokentype::Dash},
};

// White space as Unicode has it (the C library's "C" locale knows only
// ASCII): the references ensp, emsp and thinsp stand for spaces too.
bool IsWhiteSpace(char16_t unit) {
    if (unit < 0x80) {
        return std::iswspace(static_cast<wint_t>(unit)) != 0;
    }
    return unit == 0x0085 || unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 ||
           unit == 0x2029 || unit == 0x205F || unit == 0x3000;
}

}  // namespace

// Strips the leading "&" and "#" and the closing ";", each only if present, then reads hex after
// an "x" and decimal otherwise. *code is written only on success.
bool ParseNumericReference(std::u16string_view text, char16_t* code) {
    if (!text.empty() && text.front() == u'&') {
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == u'#') {
        text.remove_prefix(1);
    }
    if (!text.empty() && text.back() == u';') {
        text.remove_suffix(1);
    }
    std::uint16_t value = 0;
    if (!text.empty() && (text.front() == u'x' || text.front() == u'X')) {
        for (char16_t unit : text.substr(1)) {
            std::uint16_t digit;
            if (unit >= u'0' && unit <= u'9') {
                digit = static_cast<std::uint16_t>(unit - u'0');
            } else if (unit >= u'A' && unit <= u'F') {
                digit = static_cast<std::uint16_t>(unit - u'A' + 10);
            } else if (unit >= u'a' && unit <= u'f') {
                digit = static_cast<std::uint16_t>(unit - u'a' + 10);
            } else {
                return false;
            }
            // "x41" gives 4, then 4 * 16 + 1 = 65. The cast keeps the low 16 bits at each step, so
            // 0x10041 also gives 65.
            value = static_cast<std::uint16_t>(value * 16 + digit);
        }
    } else {
        for (char16_t unit : text) {
            if (unit < u'0' || unit > u'9') {
                return false;
            }
            value = static_cast<std::uint16_t>(value * 10 + (unit - u'0'));
        }
    }
    *code = static_cast<char16_t>(value);
    return true;
}

HTMLRefSubstituter::HTMLRefSubstituter(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator,
                                       TokenTextStore* store, CompoundTokenDatabase* references,
                                       bool decodeNamedReferences)
    : tags_(tags), references_(references), decodeNamedReferences_(decodeNamedReferences) {
    SetLink(upstream);
    SetTokenIdGenerator(generator);
    SetTokenTextStore(store);
}

Token HTMLRefSubstituter::NextToken() {
    if (output_.empty()) {
        Substitute(link_->NextToken());
    }
    Token token = output_.front();
    output_.pop_front();
    return token;
}

Token HTMLRefSubstituter::NewToken(std::uint32_t type, std::u16string_view text) {
    Token token = tokenIdGenerator_->NewToken(type);
    tokenTextStore_->SetText(token, text);
    return token;
}

// Leaves *code and *type alone when it returns false. A named reference such as "&lt;" fails here,
// since its letters are not digits.
bool HTMLRefSubstituter::DecodeNumericReference(Token token, char16_t* code, std::uint32_t* type) const {
    std::u16string_view text;
    int kind = -1;
    char16_t value = 0;
    if (!tags_->IsMarkupToken(token) || !tags_->TokenText(token, &text) || !tags_->ParseMarkup(text, nullptr, &kind) ||
        kind != MarkupTags::kReference || !ParseNumericReference(text, &value)) {
        return false;
    }
    *code = value;
    *type = tokentype::Word;
    // A code outside the table, such as 65, keeps its own value and the type Word.
    for (const PunctuationMapping& mapping : kPunctuation) {
        if (mapping.code == value) {
            *code = mapping.character;
            *type = mapping.type;
            break;
        }
    }
    return true;
}

void HTMLRefSubstituter::Substitute(Token token) {
    std::u16string_view text;
    int kind = -1;
    if (!tags_->IsMarkupToken(token) || !tags_->TokenText(token, &text) || !tags_->ParseMarkup(text, nullptr, &kind) ||
        kind != MarkupTags::kReference) {
        output_.push_back(token);
        return;
    }
    Token character = 0;
    char16_t code = 0;
    std::uint32_t type = tokentype::Word;
    if (decodeNamedReferences_ && tags_->FindNamedEntity(text, &code)) {
        // Must come before the white-space test, which does not know 0x00A0: the character would
        // otherwise become a Word.
        if (code == kNoBreakSpace) {
            code = u' ';
        }
        character = NewToken(IsWhiteSpace(code) ? tokentype::Space : tokentype::Word, std::u16string_view(&code, 1));
        if (tags_->IsPreservedEntity(text)) {
            // The reference itself goes on as markup, in front of its
            // character; its empty part tells the writer it stands alone.
            token = RetypeToken(token, tokentype::MarkupStartTag);
            if (references_ != nullptr) {
                references_->SetComponents(token, {NewToken(tokentype::Word, u"")});
            }
            // token now has its new type, so the entry filed for the character below names the
            // very token that went into the stream.
            output_.push_back(token);
        }
    } else if (DecodeNumericReference(token, &code, &type)) {
        character = NewToken(type, std::u16string_view(&code, 1));
    } else {
        // With decodeNamedReferences_ off, closed named references such as "&lt;" end up here and
        // stay markup.
        if (text.size() >= 2 && text.front() == u'&' && text.back() == u';') {
            output_.push_back(token);
            return;
        }
        // A reference without its ";" is plain text after all.
        std::u16string units(text);
        // "&foo" becomes four Word tokens, one for each UTF-16 unit.
        for (char16_t unit : units) {
            output_.push_back(NewToken(tokentype::Word, std::u16string_view(&unit, 1)));
        }
        // The characters replace the reference, which goes neither into the stream nor into the
        // database, so it is let go of here.
        Drop(token);
        return;
    }
    if (references_ != nullptr) {
        references_->SetComponents(character, {token});
    }
    output_.push_back(character);
}

}  // namespace mv
