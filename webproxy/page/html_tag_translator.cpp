/*
 * Each token first goes through the engine's tag step and then, if rewriting is on, through the
 * charset step. An existing META Content-Type is rebuilt with the output charset; otherwise a new
 * META goes in ahead of the first token that marks the end of the head. Both paths set
 * metaWritten_, which prevents an insertion after a declaration was seen, while later declarations
 * are still rewritten. The output charset name has to be set before the first token.
 */
#include "webproxy/page/html_tag_translator.h"

#include "engine/pipeline/markup/html_start_of_body_filter.h"
#include "engine/pipeline/markup/markup_tags.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "webproxy/page/tag_attributes.h"

namespace mv::page {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool ContainsNoCase(std::u16string_view text, std::u16string_view part) {
    return UpperTagText(text).find(UpperTagText(part)) != std::u16string::npos;
}

// The CONTENT value with its charset replaced by `charset`, or a plain
// HTML type with it when the value names none.
std::u16string RewrittenContent(const std::u16string& content, const std::u16string& charset) {
    // The search and the replacement both work on the upper-cased copy, which is also the result:
    // "text/html; charset=euc-jp" with shift_jis becomes "TEXT/HTML; CHARSET=shift_jis".
    std::u16string upper = UpperTagText(content);
    std::size_t at = upper.find(u"CHARSET");
    if (at == std::u16string::npos) return u"text/html; charset=" + charset;
    at += 7;
    while (at < upper.size() && IsBlank(upper[at])) ++at;
    if (at < upper.size() && upper[at] == u'=') ++at;
    while (at < upper.size() && IsBlank(upper[at])) ++at;
    // The old name runs up to a blank, a quote or the end of the value. In the example it covers
    // positions 19 to 24.
    std::size_t end = at;
    while (end < upper.size() && !IsBlank(upper[end]) && upper[end] != u'\'' && upper[end] != u'"') ++end;
    upper.replace(at, end - at, charset);
    return upper;
}

}  // namespace

Token HTMLTagTranslator::NewToken(std::uint32_t type, const std::u16string& text) {
    const Token token = tokenIdGenerator_->NewToken(type);
    tokenTextStore_->SetText(token, text);
    return token;
}

Token HTMLTagTranslator::NextToken() {
    // The token that triggered the insertion was already processed on the previous call, so it
    // goes out as it is.
    if (pending_) {
        const Token token = *pending_;
        pending_.reset();
        return token;
    }
    Token token = mv::HTMLTagTranslator::NextToken();
    if (!rewriteMeta_) return token;
    // Comes before the insertion test, so that a META rewritten by this very call already counts
    // as written.
    token = RewriteMetaCharset(token);
    if (!metaWritten_ && IsMetaInsertionPoint(token)) {
        // The new META takes this token's place and the token follows on the next call, so </HEAD>
        // comes out as META, </HEAD>.
        pending_ = token;
        metaWritten_ = true;
        return NewToken(tokentype::MarkupStartTag,
                        u"<META http-equiv=\"Content-Type\" content=\"text/html; charset=" + outputCharsetName_ + u"\">");
    }
    return token;
}

// Both words are searched for anywhere in the tag's text, without regard to case or to which
// attribute holds them.
bool HTMLTagTranslator::IsMetaContentType(Token token) const {
    std::u16string_view text;
    return TokenTypeOf(token) == tokentype::MarkupStartTag && tags_->TokenText(token, &text) &&
           tags_->HasTagName(text, u"META") && ContainsNoCase(text, u"HTTP-EQUIV") &&
           ContainsNoCase(text, u"Content-Type");
}

bool HTMLTagTranslator::IsMetaInsertionPoint(Token token) const {
    std::u16string_view text;
    std::u16string name;
    int kind = -1;
    // Text and the end of the page are no insertion points, so a page without any markup gets no
    // META.
    if (!tags_->IsMarkupToken(token) || !tags_->TokenText(token, &text) || !tags_->ParseMarkup(text, &name, &kind)) {
        return false;
    }
    const std::uint32_t type = TokenTypeOf(token);
    if (type == tokentype::MarkupEndTag && EqualNoCaseAscii(name, u"HEAD")) return true;
    // SCRIPT is answered here, before MayStandInHead is asked, so the charset is declared ahead of
    // a script even inside the head.
    if (type == tokentype::MarkupStartTag && (EqualNoCaseAscii(name, u"BODY") || EqualNoCaseAscii(name, u"SCRIPT"))) {
        return true;
    }
    return !MayStandInHead(*tags_, token);
}

Token HTMLTagTranslator::RewriteMetaCharset(Token token) {
    if (!IsMetaContentType(token)) return token;
    WideTagAttributes attributes(tokenTextStore_->TextOf(token));
    const auto content = attributes.Attributes().find(u"CONTENT");
    // A META without CONTENT stays as it is and does not set metaWritten_, so the page can still
    // get a declaration of its own.
    if (content == attributes.Attributes().end()) return token;
    content->second = RewrittenContent(content->second, outputCharsetName_);
    const Token made = NewToken(TokenTypeOf(token), attributes.ToText());
    metaWritten_ = true;
    // The old token is dropped only after its type and text have been used to build the new one.
    Drop(token);
    return made;
}

}  // namespace mv::page
