/*
 * Defines how SGML markup is read and written for the table lookups of the base class. After
 * leading blanks, the first characters give the kind, and the run of name characters behind them
 * gives the name. Declarations and processing instructions count as start tags whose names keep
 * the "!" or "?", by which the overrides below recognise them, treating them as empty and allowed
 * in any container.
 */
#include "engine/pipeline/markup/sgml_markup_tags.h"

namespace mv {
namespace {

// Any other character ends a name, "_" and ":" included: "a:b" is read as "a".
bool IsNameUnit(char16_t unit) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9') ||
           unit == u'.' || unit == u'-';
}

bool IsLeadingBlank(char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\n'; }

std::u16string_view TrimLeading(std::u16string_view text) {
    std::size_t start = 0;
    while (start < text.size() && IsLeadingBlank(text[start])) {
        ++start;
    }
    return text.substr(start);
}

}  // namespace

// The kind may be set even when the result is false, so callers must test the result first. No
// closing ">" is looked for.
bool SGMLMarkupTags::ParseMarkup(const char16_t* text, std::size_t length, std::u16string* name, int* kind) const {
    std::u16string_view view = TrimLeading(std::u16string_view(text, length));
    if (view.empty()) {
        return false;
    }
    std::size_t start = 0;  // where the name begins
    std::size_t end = 0;    // where the name characters are looked for
    auto setKind = [&](int value) {
        if (kind != nullptr) {
            *kind = value;
        }
    };
    if (view[0] == u'&') {
        setKind(kReference);
        if (view.size() == 1) {
            return false;
        }
        if (view[1] == u'#') {
            if (view.size() == 2) {
                return false;
            }
            // For "&" followed by "#233;" the name is "233": the "#" is left out and the ";" ends
            // it.
            start = 2;
            end = 3;  // the first character after "#" counts whatever it is
        } else {
            start = end = 1;
        }
    } else if (view[0] == u'<') {
        if (view.size() == 1) {
            return false;
        }
        if (view[1] == u'!' || view[1] == u'?') {
            setKind(kStartTag);
            // The "!" or "?" belongs to the name, which is therefore never empty here. A "-" is a
            // name character, so a comment's name begins with "!--".
            start = 1;
            end = 2;
        } else if (view[1] == u'/') {
            setKind(kEndTag);
            if (view.size() == 2) {
                return false;
            }
            start = end = 2;
        } else {
            setKind(kStartTag);
            start = end = 1;
        }
    } else {
        return false;
    }
    while (end < view.size() && IsNameUnit(view[end])) {
        ++end;
    }
    if (end == start) {
        return false;
    }
    if (name != nullptr) {
        name->assign(view.substr(start, end - start));
    }
    return true;
}

std::u16string SGMLMarkupTags::MakeEndTag(std::u16string_view startTag) const {
    std::u16string_view view = TrimLeading(startTag);
    if (view.empty()) {
        return {};
    }
    // Starts behind the opening character and stops at the end of the name, which drops the
    // attributes. For "td", end is 3 and the result has 5 characters. The kind is not checked
    // here; EndTagFor does that.
    std::size_t end = 1;
    while (end < view.size() && IsNameUnit(view[end])) {
        ++end;
    }
    std::u16string tag;
    tag.reserve(end + 2);
    tag += view[0];
    tag += u'/';
    tag.append(view.substr(1, end - 1));
    tag += u'>';
    return tag;
}

std::u16string SGMLMarkupTags::MakeStartTag(std::u16string_view endTag) const {
    std::u16string tag(TrimLeading(endTag));
    if (tag.size() >= 2) {
        // Removes the second character, which is the "/" only if the text is an end tag, as
        // StartTagFor makes sure.
        tag.erase(1, 1);
    }
    return tag;
}

bool SGMLMarkupTags::IsMarkupToken(Token token) const {
    std::uint32_t type = TokenTypeOf(token);
    return type == tokentype::MarkupStartTag || type == tokentype::MarkupEndTag || type == tokentype::MarkupReference;
}

std::unique_ptr<MarkupTags> SGMLMarkupTags::Clone() const { return std::make_unique<SGMLMarkupTags>(*this); }

bool SGMLMarkupTags::IsDeclarationOrPI(std::u16string_view text) const {
    std::u16string name;
    int kind = -1;
    // name[0] may be read because a successful parse never gives an empty name.
    return ParseMarkup(text, &name, &kind) && kind == kStartTag && (name[0] == u'!' || name[0] == u'?');
}

bool SGMLMarkupTags::IsEmptyElement(std::u16string_view text) const {
    // The table alone would call an unlisted declaration not empty, and EndTagFor would then make
    // an end tag for it.
    return IsDeclarationOrPI(text) || MarkupTags::IsEmptyElement(text);
}

bool SGMLMarkupTags::CanContain(std::u16string_view container, std::u16string_view contained) const {
    return IsDeclarationOrPI(contained) || MarkupTags::CanContain(container, contained);
}

bool SGMLMarkupTags::CanContain(std::u16string_view container, Token contained) const {
    if (!IsMarkupToken(contained)) {
        return true;
    }
    std::u16string_view text;
    // Tokens that are no markup fit anywhere, but a markup token whose text is not in the store is
    // refused. The other token forms keep the same rule.
    return TokenText(contained, &text) && CanContain(container, text);
}

bool SGMLMarkupTags::CanContain(Token container, std::u16string_view contained) const {
    if (!IsMarkupToken(container)) {
        return true;
    }
    std::u16string_view text;
    return TokenText(container, &text) && CanContain(text, contained);
}

bool SGMLMarkupTags::CanContain(Token container, Token contained) const {
    if (!IsMarkupToken(container) || !IsMarkupToken(contained)) {
        return true;
    }
    std::u16string_view a;
    std::u16string_view b;
    return TokenText(container, &a) && TokenText(contained, &b) && CanContain(a, b);
}

}  // namespace mv
