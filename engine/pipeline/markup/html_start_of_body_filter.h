#pragma once
// A translated page is shown from another place than the one it came from,
// so its relative links would break. This filter puts a BASE tag with the
// page's base URL into the head (or completes the page's own BASE tag),
// makes in-page anchors absolute once a base was written, can route frame
// sources through a prefix, and can insert markup where the body starts
// and after the head. URLs written into tags are always quoted and
// HTML-escaped, so that no URL can end its attribute or tag.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pipeline/filter.h"
#include "engine/pipeline/token.h"

namespace mv {

class MarkupTags;

// The value of the attribute in a tag text, without its quotes; names
// compare without case. The search starts at the first blank of the text.
bool FindAttributeValue(std::u16string_view text, std::u16string_view name, std::size_t* valueStart,
                        std::size_t* valueLength);

// Whether a token may stand in a document's head: anything but markup that
// parses, the HTML start tag, HEAD's tags, and tags the scheme lets stand
// inside HEAD.
bool MayStandInHead(const MarkupTags& tags, Token token);

class HTMLStartOfBodyFilter : public Filter {
public:
    HTMLStartOfBodyFilter(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator, TokenTextStore* store);

    Token NextToken() override;

    // "http://" goes in front unless the URL begins with it; empty leaves
    // the base empty.
    void SetBaseURL(std::u16string_view url);
    void SetPageURL(std::u16string_view url) { pageURL_ = url; }
    void SetBodyStartText(std::u16string_view text) { bodyStartText_ = text; }
    void SetAfterHeadText(std::u16string_view text) { afterHeadText_ = text; }
    void SetFramePrefix(std::u16string_view first, std::u16string_view second) {
        framePrefixFirst_ = first;
        framePrefixSecond_ = second;
    }
    const std::u16string& BaseURL() const { return baseURL_; }

    bool MarksStartOfBody(Token token) const;
    bool IsAllowedInHead(Token token) const;

private:
    void Emit(Token token);
    void QueueMarkupText(std::u16string_view text);
    void InsertBaseTag();
    Token HandleBaseTag(Token token);
    Token RewriteAnchor(Token token);
    Token RewriteFrameSource(Token token);
    void ReleaseHeld();
    Token NewToken(std::uint32_t type, std::u16string_view text);
    // Whether the token is markup whose text parses; its text, name, kind.
    bool Parse(Token token, std::u16string_view* text, std::u16string* name, int* kind) const;

    MarkupTags* tags_;
    std::u16string bodyStartText_;
    std::u16string afterHeadText_;
    std::u16string baseURL_;
    std::u16string pageURL_;
    std::u16string framePrefixFirst_;
    std::u16string framePrefixSecond_;
    bool inPrologue_ = true;
    bool headPassed_ = false;
    bool baseWritten_ = false;
    std::vector<Token> held_;
    std::deque<Token> output_;
};

}  // namespace mv
