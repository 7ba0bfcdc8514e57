/*
 * Holds back the head until it is known whether the page has a BASE tag of its own, because an
 * inserted one has to come before the held tokens. NextToken adjusts each upstream token and
 * passes it to Emit, which lets the opening tags through, then collects in held_ until a BASE tag,
 * the start of the body or the end of the file releases everything to output_. baseURL_ serves
 * both the inserted tag and frame sources, and a BASE tag in the page can replace it; baseWritten_
 * turns the rewriting of anchors on.
 */
#include "engine/pipeline/markup/html_start_of_body_filter.h"

#include <cwctype>

#include "engine/pipeline/markup/markup_tags.h"
#include "engine/pipeline/markup/url_parts.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"

namespace mv {
namespace {

constexpr std::u16string_view kHttp = u"http://";

bool IsSpace(char16_t unit) { return std::iswspace(static_cast<wint_t>(unit)) != 0; }

bool StartsWithHttp(std::u16string_view text) {
    return text.size() >= kHttp.size() && EqualNoCaseAscii(text.substr(0, kHttp.size()), kHttp);
}

// The attribute value at [start, start + length) of the text, rewritten as
// a double-quoted value holding `prefix` (escaped) and then what the value
// held; the value's own quotes are replaced.
std::u16string WithQuotedPrefix(std::u16string_view text, std::size_t start, std::size_t length,
                                std::u16string_view prefix) {
    // Quoted means the same quote mark on both sides; from and to then take the marks in. For a
    // quoted value at 9 with length 2, the units from 8 up to 12 are replaced.
    const bool quoted = start > 0 && (text[start - 1] == u'"' || text[start - 1] == u'\'') &&
                        start + length < text.size() && text[start + length] == text[start - 1];
    const std::size_t from = quoted ? start - 1 : start;
    const std::size_t to = quoted ? start + length + 1 : start + length;
    std::u16string value(text.substr(start, length));
    // A single-quoted or bare value may hold a double quote, which would end the new value early,
    // so it is escaped anew; unescaping first keeps its references from being escaped twice.
    if (!quoted || text[start - 1] == u'\'') value = EscapeHTMLAttribute(UnescapeHTMLAttribute(value));
    std::u16string out(text.substr(0, from));
    out += u'"';
    out += EscapeHTMLAttribute(prefix);
    out += value;
    out += u'"';
    out += text.substr(to);
    return out;
}

}  // namespace

// Gives the place of the value in the text, not a copy, so callers can cut the tag around it. The
// first attribute of that name wins, and the outputs are untouched on false.
bool FindAttributeValue(std::u16string_view text, std::u16string_view name, std::size_t* valueStart,
                        std::size_t* valueLength) {
    std::size_t at = 0;
    while (at < text.size() && !IsSpace(text[at])) ++at;
    if (at == text.size()) return false;
    // Each turn gets past at least one unit, a name or a stray "=", so the loop ends.
    for (;;) {
        while (at < text.size() && IsSpace(text[at])) ++at;
        if (at >= text.size() || text[at] == u'>') return false;
        const std::size_t nameStart = at;
        while (at < text.size() && text[at] != u'=' && text[at] != u'>' && !IsSpace(text[at])) ++at;
        const std::u16string_view found = text.substr(nameStart, at - nameStart);
        while (at < text.size() && IsSpace(text[at])) ++at;
        std::size_t start = at;
        std::size_t length = 0;
        if (at < text.size() && text[at] == u'=') {
            ++at;
            while (at < text.size() && IsSpace(text[at])) ++at;
            if (at < text.size() && (text[at] == u'"' || text[at] == u'\'')) {
                const char16_t quote = text[at++];
                start = at;
                while (at < text.size() && text[at] != quote) ++at;
                length = at - start;
                if (at < text.size()) ++at;
            } else {
                start = at;
                while (at < text.size() && text[at] != u'>' && !IsSpace(text[at])) ++at;
                length = at - start;
            }
        } else {
            // A name without "=" counts as found, with length 0 and the position right after the
            // name.
            start = nameStart + found.size();
        }
        if (EqualNoCaseAscii(found, name)) {
            *valueStart = start;
            *valueLength = length;
            return true;
        }
    }
}

HTMLStartOfBodyFilter::HTMLStartOfBodyFilter(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator,
                                             TokenTextStore* store)
    : tags_(tags) {
    SetLink(upstream);
    SetTokenIdGenerator(generator);
    SetTokenTextStore(store);
}

// The URL is kept unescaped, and the code that writes it into a tag escapes it. An empty one turns
// off the inserted BASE tag.
void HTMLStartOfBodyFilter::SetBaseURL(std::u16string_view url) {
    if (url.empty()) {
        baseURL_.clear();
    } else if (StartsWithHttp(url)) {
        baseURL_ = url;
    } else {
        baseURL_ = std::u16string(kHttp) + std::u16string(url);
    }
}

Token HTMLStartOfBodyFilter::NewToken(std::uint32_t type, std::u16string_view text) {
    const Token token = tokenIdGenerator_->NewToken(type);
    tokenTextStore_->SetText(token, text);
    return token;
}

bool HTMLStartOfBodyFilter::Parse(Token token, std::u16string_view* text, std::u16string* name, int* kind) const {
    return tags_->IsMarkupToken(token) && tags_->TokenText(token, text) && tags_->ParseMarkup(*text, name, kind);
}

Token HTMLStartOfBodyFilter::NextToken() {
    // Emit may hold a token back and queue nothing; the end of the file releases what is held, so
    // the loop gets its token.
    while (output_.empty()) {
        Token token = Link()->NextToken();
        std::u16string_view text;
        std::u16string name;
        int kind = -1;
        const bool startTag = TokenTypeOf(token) == tokentype::MarkupStartTag && Parse(token, &text, &name, &kind);
        if (startTag && (EqualNoCaseAscii(name, u"FRAME") || EqualNoCaseAscii(name, u"IFRAME"))) {
            token = RewriteFrameSource(token);
        } else if (startTag && EqualNoCaseAscii(name, u"BASE")) {
            // What was held stood before this tag and goes out first. Setting headPassed_ then
            // keeps Emit from inserting a second BASE.
            ReleaseHeld();
            token = HandleBaseTag(token);
            headPassed_ = true;
        }
        if (MarksStartOfBody(token) && !bodyStartText_.empty()) {
            QueueMarkupText(bodyStartText_);
            bodyStartText_.clear();
        }
        // Under the written BASE a bare "#x" would point into the base document, not into this
        // page. name is a copy, so it still holds after the rewriting above.
        if (baseWritten_ && startTag && EqualNoCaseAscii(name, u"A")) token = RewriteAnchor(token);
        Emit(token);
        if (!afterHeadText_.empty() && !IsAllowedInHead(token)) {
            QueueMarkupText(afterHeadText_);
            afterHeadText_.clear();
        }
    }
    const Token token = output_.front();
    output_.pop_front();
    return token;
}

void HTMLStartOfBodyFilter::Emit(Token token) {
    if (inPrologue_) {
        std::u16string_view text;
        std::u16string name;
        int kind = -1;
        // Text, declarations and the HTML and HEAD start tags go straight out, so a BASE tag
        // inserted later lands after them.
        const bool prologue =
            !Parse(token, &text, &name, &kind) || tags_->IsDeclarationToken(token) ||
            (kind == MarkupTags::kStartTag && TokenTypeOf(token) == tokentype::MarkupStartTag &&
             (EqualNoCaseAscii(name, u"HTML") || EqualNoCaseAscii(name, u"HEAD")) && !tags_->IsEmptyElement(text));
        if (prologue) {
            output_.push_back(token);
            return;
        }
        inPrologue_ = false;
    }
    if (headPassed_) {
        output_.push_back(token);
        return;
    }
    if (MarksStartOfBody(token)) {
        // Writes to output_ directly, so the BASE tag precedes the held tokens, which are appended
        // below.
        InsertBaseTag();
        headPassed_ = true;
    }
    if (TokenTypeOf(token) == tokentype::EndOfFile) headPassed_ = true;
    if (!headPassed_) {
        held_.push_back(token);
        return;
    }
    ReleaseHeld();
    output_.push_back(token);
}

bool HTMLStartOfBodyFilter::MarksStartOfBody(Token token) const {
    std::u16string_view text;
    std::u16string name;
    int kind = -1;
    if (!Parse(token, &text, &name, &kind)) return false;
    const std::uint32_t type = TokenTypeOf(token);
    // The HEAD end tag needs its own test, because MayStandInHead accepts it.
    return (type == tokentype::MarkupEndTag && EqualNoCaseAscii(name, u"HEAD")) ||
           (type == tokentype::MarkupStartTag && EqualNoCaseAscii(name, u"BODY")) || !IsAllowedInHead(token);
}

bool HTMLStartOfBodyFilter::IsAllowedInHead(Token token) const { return MayStandInHead(*tags_, token); }

// Text and markup that does not parse count as allowed. HTML and HEAD are named here because the
// scheme is asked only what may stand inside HEAD.
bool MayStandInHead(const MarkupTags& tags, Token token) {
    std::u16string_view text;
    std::u16string name;
    int kind = -1;
    if (!tags.IsMarkupToken(token) || !tags.TokenText(token, &text) || !tags.ParseMarkup(text, &name, &kind)) {
        return true;
    }
    const std::uint32_t type = TokenTypeOf(token);
    if (type == tokentype::MarkupStartTag && EqualNoCaseAscii(name, u"HTML")) return true;
    if ((type == tokentype::MarkupStartTag || type == tokentype::MarkupEndTag) && EqualNoCaseAscii(name, u"HEAD")) {
        return true;
    }
    return tags.CanContain(u"<HEAD>", text);
}

void HTMLStartOfBodyFilter::QueueMarkupText(std::u16string_view text) {
    // Goes through Emit and not to output_, so that the three tokens keep their place behind
    // tokens still held.
    Emit(NewToken(tokentype::Newline, u"\n"));
    Emit(NewToken(tokentype::MarkupStartTag, text));
    Emit(NewToken(tokentype::Newline, u"\n"));
}

void HTMLStartOfBodyFilter::InsertBaseTag() {
    if (baseURL_.empty()) return;
    output_.push_back(NewToken(tokentype::Newline, u"\n"));
    output_.push_back(NewToken(tokentype::MarkupStartTag, u"<BASE href=\"" + EscapeHTMLAttribute(baseURL_) + u"\">"));
    output_.push_back(NewToken(tokentype::Newline, u"\n"));
    baseWritten_ = true;
}

Token HTMLStartOfBodyFilter::HandleBaseTag(Token token) {
    std::u16string_view text;
    if (baseURL_.empty() || !tags_->TokenText(token, &text)) return token;
    std::size_t start = 0;
    std::size_t length = 0;
    // The page's own HREF wins and becomes the base for frame sources; baseWritten_ stays as it
    // is, so anchors are not rewritten on its account.
    if (FindAttributeValue(text, u"HREF", &start, &length)) {
        baseURL_ = UnescapeHTMLAttribute(text.substr(start, length));
        return token;
    }
    // After "<BASE" as written, whatever follows it.
    constexpr std::size_t kTagName = 5;
    std::u16string rewritten(text.substr(0, kTagName));
    rewritten += u" HREF=\"" + EscapeHTMLAttribute(baseURL_) + u"\"";
    rewritten += text.substr(kTagName);
    tokenTextStore_->SetText(token, rewritten);
    baseWritten_ = true;
    return token;
}

Token HTMLStartOfBodyFilter::RewriteAnchor(Token token) {
    std::u16string_view text;
    if (pageURL_.empty() || !tags_->TokenText(token, &text)) return token;
    std::size_t start = 0;
    std::size_t length = 0;
    // The length is tested before text[start] is read: for an empty value that position may be
    // past the end of the text.
    if (!FindAttributeValue(text, u"HREF", &start, &length) || length == 0 || text[start] != u'#') return token;
    tokenTextStore_->SetText(token, WithQuotedPrefix(text, start, length, pageURL_));
    return token;
}

Token HTMLStartOfBodyFilter::RewriteFrameSource(Token token) {
    const std::u16string prefix = framePrefixFirst_ + framePrefixSecond_;
    std::u16string_view text;
    if (prefix.empty() || !tags_->TokenText(token, &text)) return token;
    std::size_t start = 0;
    std::size_t length = 0;
    if (!FindAttributeValue(text, u"SRC", &start, &length) || length == 0) return token;
    const std::u16string_view value = text.substr(start, length);
    const bool absolute = value.size() > kHttp.size() && StartsWithHttp(value);

    std::u16string rewritten(text.substr(0, start));
    rewritten += kHttp;
    rewritten += EscapeHTMLAttribute(prefix);
    // Cut from the value to the end of the tag, so the closing quote and later attributes come
    // along and nothing is added after rest.
    const std::u16string rest = CleanURL(text.substr(absolute ? start + kHttp.size() : start));
    if (!absolute) {
        // A path from the root is joined to the host of pageURL_, any other to the directory of
        // baseURL_.
        if (!rest.empty() && rest.front() == u'/') {
            rewritten += EscapeHTMLAttribute(HostAfterLastBar(SplitURL(pageURL_).host));
        } else {
            std::u16string_view base = baseURL_;
            // The scheme goes first, as rfind would find its slashes in a base that is only a
            // host. Base h/d/p.htm is then cut to h/d, and the source a.htm gives h/d/a.htm.
            if (StartsWithHttp(base)) base.remove_prefix(kHttp.size());
            const std::size_t slash = base.rfind(u'/');
            if (slash != std::u16string_view::npos) base = base.substr(0, slash);
            rewritten += EscapeHTMLAttribute(base);
        }
        // A slash is added only if neither side brings one.
        if ((rewritten.empty() || rewritten.back() != u'/') && (rest.empty() || rest.front() != u'/')) {
            rewritten += u'/';
        }
    }
    rewritten += rest;
    tokenTextStore_->SetText(token, rewritten);
    return token;
}

void HTMLStartOfBodyFilter::ReleaseHeld() {
    output_.insert(output_.end(), held_.begin(), held_.end());
    held_.clear();
}

}  // namespace mv
