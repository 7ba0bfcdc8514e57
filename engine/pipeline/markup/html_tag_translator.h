#pragma once
// Rewrites markup tokens for the translated page: drops the attributes the
// scheme lists under DONTCOPYATTRIBUTES for the tag, and translates the
// values of the attributes listed under TRANSLATEATTRIBUTES (for the tag
// and for every tag). How one value is translated is up to the subclass;
// here values stay as they are.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "engine/pipeline/filter.h"
#include "engine/pipeline/token.h"

namespace mv {

class MarkupTags;

// The attribute's range in a tag text, from its name to the end of its
// value (closing quote included); names compare without case. The name
// counts at the start of the text or after a blank, followed by a blank,
// "=" or ">".
bool FindTagAttributeValue(std::u16string_view text, std::u16string_view name, std::size_t* start,
                           std::size_t* end);
// Erases the first occurrence of the attribute (the blank before it stays).
bool RemoveTagAttribute(std::u16string& text, std::u16string_view name);
// Replaces the value of the attribute written as name=value (no blank
// before "="; an unquoted value must be followed by a blank) by what
// `translate` makes of it. A quote of the value's own kind in the result is
// written as a character reference, and an unquoted result that would not
// stand unquoted is quoted, so that no result can end the attribute early.
bool TranslateTagAttribute(std::u16string& text, std::u16string_view name,
                           const std::function<std::u16string(const std::u16string&)>& translate);

class HTMLTagTranslator : public Filter {
public:
    HTMLTagTranslator(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator, TokenTextStore* store);

    Token NextToken() override;

    // The same token, or a new one of its type with the reduced text.
    Token RemoveDontCopyAttributes(Token token);
    // The same token, or a new one of its type with the translated text.
    Token TranslateTagAttributes(Token token);

protected:
    virtual std::u16string TranslateAttributeValue(const std::u16string& value) { return value; }

    MarkupTags* tags_;

private:
    Token Replaced(Token token, const std::u16string& text);
};

}  // namespace mv
