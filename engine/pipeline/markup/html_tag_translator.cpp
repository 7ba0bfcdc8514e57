/*
 * Sits between an upstream token producer and its consumer, passing on one token per request and
 * editing the text of markup tokens on the way. Unwanted attributes are dropped first, then the
 * remaining listed values are translated, both steps driven by the tag table. The free functions
 * work on plain strings; the filter methods wrap them, reading from the token text store and
 * making a new token only when some edit succeeded.
 */
#include "engine/pipeline/markup/html_tag_translator.h"

#include <set>

#include "engine/pipeline/markup/markup_tags.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"

namespace mv {
namespace {

bool IsBlank(char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\n'; }
bool IsDelimiter(char16_t unit) { return IsBlank(unit) || unit == u'=' || unit == u'>'; }

std::size_t SkipBlanks(std::u16string_view text, std::size_t at) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at;
}

// Only the quote kind that could close the value is replaced: inside double quotes, a"b'c becomes
// a&quot;b'c. Ampersands pass unchanged.
std::u16string Escaped(const std::u16string& value, char16_t quote) {
    std::u16string out;
    for (char16_t unit : value) {
        if (unit == u'"' && quote != u'\'') {
            out += u"&quot;";
        } else if (unit == u'\'' && quote != u'"') {
            out += u"&#39;";
        } else {
            out += unit;
        }
    }
    return out;
}

}  // namespace

bool FindTagAttributeValue(std::u16string_view text, std::u16string_view name, std::size_t* start,
                           std::size_t* end) {
    if (name.empty()) return false;
    // Positions found in the upper-case copy index the original text, so this relies on UpperAscii
    // keeping the length.
    const std::u16string upper = UpperAscii(text);
    const std::u16string wanted = UpperAscii(name);
    std::size_t at = upper.find(wanted);
    for (; at != std::u16string::npos; at = upper.find(wanted, at + 1)) {
        const std::size_t after = at + wanted.size();
        // Both neighbours are checked so that part of a longer name is skipped: looking for alt in
        // "img data-alt=x alt=y" passes over the hit after the hyphen and stops at the second one.
        if ((at == 0 || IsBlank(text[at - 1])) && after < text.size() && IsDelimiter(text[after])) break;
    }
    if (at == std::u16string::npos) return false;
    *start = at;
    const std::size_t nameEnd = at + wanted.size();
    std::size_t p = SkipBlanks(text, nameEnd);
    // An attribute without a value ends at its name. The blanks skipped while looking for "=" stay
    // outside the range, so erasing the attribute does not join its neighbours.
    if (p >= text.size() || text[p] != u'=') {
        *end = nameEnd;
        return true;
    }
    const std::size_t afterEquals = p + 1;
    p = SkipBlanks(text, afterEquals);
    if (p >= text.size()) {
        *end = afterEquals;
        return true;
    }
    if (text[p] == u'"' || text[p] == u'\'') {
        const std::size_t close = text.find(text[p], p + 1);
        *end = close == std::u16string_view::npos ? text.size() : close + 1;
        return true;
    }
    while (p < text.size() && !IsDelimiter(text[p])) ++p;
    *end = p;
    return true;
}

bool RemoveTagAttribute(std::u16string& text, std::u16string_view name) {
    std::size_t start = 0;
    std::size_t end = 0;
    if (!FindTagAttributeValue(text, name, &start, &end)) return false;
    text.erase(start, end - start);
    return true;
}

bool TranslateTagAttribute(std::u16string& text, std::u16string_view name,
                           const std::function<std::u16string(const std::u16string&)>& translate) {
    std::size_t start = 0;
    std::size_t end = 0;
    if (!FindTagAttributeValue(text, name, &start, &end)) return false;
    const std::size_t equals = start + name.size();
    // The search above also accepts blanks before "=" and names without a value; both are turned
    // away here, with the text untouched.
    if (equals >= text.size() || text[equals] != u'=') return false;
    std::size_t valueStart = equals + 1;
    std::size_t valueEnd = 0;
    char16_t quote = 0;
    if (valueStart < text.size() && (text[valueStart] == u'"' || text[valueStart] == u'\'')) {
        quote = text[valueStart];
        ++valueStart;
        valueEnd = text.find(quote, valueStart);
    } else {
        valueEnd = valueStart;
        while (valueEnd < text.size() && !IsBlank(text[valueEnd])) ++valueEnd;
        // Running out of text before a blank is treated like a missing closing quote: no value
        // end, no change.
        if (valueEnd == text.size()) valueEnd = std::u16string::npos;
    }
    if (valueEnd == std::u16string::npos) return false;
    const std::u16string translated = translate(text.substr(valueStart, valueEnd - valueStart));
    std::u16string written;
    if (quote != 0) {
        written = Escaped(translated, quote);
    } else {
        // An empty result has to be quoted, or the next attribute would be read as the value. In
        // "img alt=Hi src=x" the value covers positions 8 and 9; translated to Good day it
        // contains a blank, so the text becomes img alt="Good day" src=x.
        bool bare = !translated.empty();
        for (char16_t unit : translated) {
            if (IsBlank(unit) || unit == u'"' || unit == u'\'' || unit == u'>' || unit == u'=') bare = false;
        }
        written = bare ? translated : u"\"" + Escaped(translated, u'"') + u"\"";
    }
    text.replace(valueStart, valueEnd - valueStart, written);
    return true;
}

// The tag table is kept as a plain pointer and used without a null check, so it must outlive the
// filter.
HTMLTagTranslator::HTMLTagTranslator(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator,
                                     TokenTextStore* store)
    : tags_(tags) {
    SetLink(upstream);
    SetTokenIdGenerator(generator);
    SetTokenTextStore(store);
}

Token HTMLTagTranslator::Replaced(Token token, const std::u16string& text) {
    const Token made = tokenIdGenerator_->NewToken(TokenTypeOf(token));
    tokenTextStore_->SetText(made, text);
    return made;
}

Token HTMLTagTranslator::RemoveDontCopyAttributes(Token token) {
    const MarkupSchemeTagSets* entry = tags_->FindTagEntry(tokenTextStore_->TextOf(token));
    if (entry == nullptr) return token;
    std::u16string text(tokenTextStore_->TextOf(token));
    bool changed = false;
    // The call stands left of || so that it runs for each name; the other way round, the first
    // success would stop the remaining removals.
    for (const std::u16string& name : entry->DontCopyAttributes) changed = RemoveTagAttribute(text, name) || changed;
    return changed ? Replaced(token, text) : token;
}

Token HTMLTagTranslator::TranslateTagAttributes(Token token) {
    // A copy, because the tag's own names are merged into it. A name listed both globally and for
    // the tag is translated once.
    std::set<std::u16string> names = tags_->GlobalTranslateAttributes();
    if (const MarkupSchemeTagSets* entry = tags_->FindTagEntry(tokenTextStore_->TextOf(token))) {
        names.insert(entry->TranslateAttributes.begin(), entry->TranslateAttributes.end());
    }
    std::u16string text(tokenTextStore_->TextOf(token));
    bool changed = false;
    // Goes through the virtual method, so a subclass's override decides the translated value.
    const auto translate = [this](const std::u16string& value) { return TranslateAttributeValue(value); };
    for (const std::u16string& name : names) changed = TranslateTagAttribute(text, name, translate) || changed;
    return changed ? Replaced(token, text) : token;
}

Token HTMLTagTranslator::NextToken() {
    Token token = Link()->NextToken();
    std::u16string_view text;
    if (!tags_->IsMarkupToken(token) || !tags_->TokenText(token, &text)) return token;
    const MarkupSchemeTagSets* entry = tags_->FindTagEntry(text);
    if (entry != nullptr && !entry->DontCopyAttributes.empty()) token = RemoveDontCopyAttributes(token);
    // The token may have been replaced just above, so the entry is looked up again from the
    // current token's text.
    entry = tags_->FindTagEntry(tokenTextStore_->TextOf(token));
    // Global names apply even to a tag that has no entry in the table.
    if (!tags_->GlobalTranslateAttributes().empty() || (entry != nullptr && !entry->TranslateAttributes.empty())) {
        token = TranslateTagAttributes(token);
    }
    return token;
}

}  // namespace mv
