#include "webproxy/page/kept_code.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "engine/pipeline/markup/markup_tags.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_ids.h"

namespace mv::page {
namespace {

// A tag cut by the end of a piece waits this long for its ">".
constexpr std::size_t kMaxTag = 16 * 1024;

// Changes only A to Z, one unit for one, so positions in the result are also positions in the
// input.
std::u16string LowerAscii(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    return out;
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Only the text is folded, so the sought string must already be lower case; a capital in it would
// never match. An empty one is reported as not found.
std::size_t FindNoCase(std::u16string_view text, std::u16string_view what, std::size_t from = 0) {
    if (what.empty() || text.size() < what.size()) return std::u16string_view::npos;
    for (std::size_t at = from; at + what.size() <= text.size(); ++at) {
        std::size_t k = 0;
        while (k < what.size() && Lower(text[at + k]) == what[k]) ++k;
        if (k == what.size()) return at;
    }
    return std::u16string_view::npos;
}

// The lower-case name of the tag at text[0] == '<', with its "/" for an end tag.
std::u16string TagName(std::u16string_view tag) {
    std::u16string name;
    std::size_t at = 1;
    if (at < tag.size() && tag[at] == u'/') name += tag[at++];
    while (at < tag.size() && (IsLetter(tag[at]) || (tag[at] >= u'0' && tag[at] <= u'9'))) name += Lower(tag[at++]);
    return name;
}

// The end of an element's text: "</name" followed by no further letter.
std::size_t FindEndTag(std::u16string_view text, std::u16string_view name, std::size_t from = 0) {
    const std::u16string end = u"</" + std::u16string(name);
    for (std::size_t at = FindNoCase(text, end, from); at != std::u16string_view::npos;
         at = FindNoCase(text, end, at + 1)) {
        // The letter test passes over longer names: in a search for "pre", "</prefix>" is skipped
        // and the search goes on one unit later.
        if (at + end.size() >= text.size() || !IsLetter(text[at + end.size()])) return at;
    }
    return std::u16string_view::npos;
}

// The text of marked-up content: tags out, the common references read.
std::u16string PlainText(std::u16string_view markup) {
    std::u16string text;
    bool inTag = false;
    for (std::size_t at = 0; at < markup.size(); ++at) {
        const char16_t c = markup[at];
        if (inTag) {
            inTag = c != u'>';
        } else if (c == u'<') {
            inTag = true;
        } else if (c == u'&') {
            static constexpr std::pair<std::u16string_view, char16_t> kReferences[] = {
                {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&amp;", u'&'}, {u"&quot;", u'"'}};
            const auto found = std::find_if(std::begin(kReferences), std::end(kReferences), [&](const auto& r) {
                return markup.substr(at, r.first.size()) == r.first;
            });
            if (found != std::end(kReferences)) {
                text += found->second;
                // The loop adds the last step itself: for "&lt;" this moves on 3 and the loop 1.
                // The reference is skipped whole, so "&amp;lt;" gives "&lt;" and is not read a
                // second time.
                at += found->first.size() - 1;
            } else {
                text += c;
            }
        } else {
            text += c;
        }
    }
    return text;
}

// Code text with each "&" outside its tags as kKeptAmpersand.
std::u16string ProtectReferences(std::u16string_view code) {
    // Each replacement is one unit for one. An "&" inside a tag has to stay, because the restorer
    // puts ampersands back only in tokens that are not markup.
    std::u16string out(code);
    bool inTag = false;
    for (char16_t& c : out) {
        if (inTag) {
            inTag = c != u'>';
        } else if (c == u'<') {
            inTag = true;
        } else if (c == u'&') {
            c = kKeptAmpersand;
        }
    }
    return out;
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool EndsWith(std::u16string_view text, std::u16string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Expects a line already trimmed at both ends, or the tests on its ending would miss. Endings such
// as "," and ":" occur in prose too, so one hit proves little; LooksLikeCode weighs the share of
// such lines.
bool IsCodeLine(std::u16string_view line) {
    for (std::u16string_view start : {u"#", u"$ ", u"% ", u"//", u"/*", u"*/", u"> ", u"<"}) {
        if (StartsWith(line, start)) return true;
    }
    for (std::u16string_view end : {u";", u"{", u"}", u")", u"(", u"\\", u",", u"*/", u":"}) {
        if (EndsWith(line, end)) return true;
    }
    for (std::u16string_view inside : {u"==", u"!=", u"->", u"::", u"&&", u"||", u"()", u"+=", u":=", u"=\"", u"[]"}) {
        if (line.find(inside) != std::u16string_view::npos) return true;
    }
    return false;
}

}  // namespace

bool LooksLikeCode(std::u16string_view text) {
    std::size_t lines = 0, codeLines = 0, words = 0, marks = 0, visible = 0;
    std::size_t at = 0;
    // Equality is allowed so that the text after the last line break, even if empty, gets its
    // turn; the step past the end then stops the loop.
    while (at <= text.size()) {
        std::size_t end = text.find(u'\n', at);
        if (end == std::u16string_view::npos) end = text.size();
        std::u16string_view line = text.substr(at, end - at);
        while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
        while (!line.empty() && IsSpace(line.back())) line.remove_suffix(1);
        if (!line.empty()) {
            ++lines;
            codeLines += IsCodeLine(line) ? 1 : 0;
            std::size_t letters = 0;
            for (char16_t c : line) {
                if (IsLetter(c) || c >= 0x80) {
                    ++letters;
                    continue;
                }
                // A word is a run of at least two letters, counted when another character ends it,
                // so single-letter variable names do not make a line look like prose.
                words += letters >= 2 ? 1 : 0;
                letters = 0;
                if (IsSpace(c)) continue;
                ++visible;
                if (std::u16string_view(u"{}[]()<>;=|&*/\\_$#@%^~`+").find(c) != std::u16string_view::npos) ++marks;
            }
            // A run that reaches the end of the line has no character after it to end it, so it is
            // counted here. The next line adds the letters to visible, since the loop skipped
            // them.
            words += letters >= 2 ? 1 : 0;
            visible += std::count_if(line.begin(), line.end(), [](char16_t c) { return IsLetter(c) || c >= 0x80; });
        }
        at = end + 1;
    }
    // Blank content counts as code, so EndPre leaves its line breaks as they are.
    if (lines == 0) return true;
    // Prose: few lines that read as code, few program marks, whole phrases.
    const bool prose = codeLines * 5 <= lines && marks * 25 < visible && words >= 3 * lines;
    // "The quick brown fox jumps" has 1 line, no code line, no marks and 5 words against the 3
    // required, so it is prose. "return x;" ends in ";", and 1 * 5 <= 1 fails, so it is code.
    return !prose;
}

std::u16string PageCodeMarker::Take(std::u16string_view piece) {
    held_ += piece;
    std::u16string out;
    while (Step(out)) {
    }
    return out;
}

std::u16string PageCodeMarker::Finish() {
    std::u16string out;
    while (Step(out)) {
    }
    // A PRE that is never closed ends with the page: everything held is its content, judged like
    // any other.
    if (state_ == State::kPre) {
        EndPre(out, held_.size());
    } else if (state_ == State::kPassPre || state_ == State::kRaw) {
        state_ = State::kText;
    }
    out += held_;
    held_.clear();
    return out;
}

// Writes the start tag and the first contentEnd units of held_. The end tag stays in held_, and
// the next Step passes it on as an ordinary tag.
void PageCodeMarker::EndPre(std::u16string& out, std::size_t contentEnd) {
    // This is a view into held_, so nothing may be erased from held_ until the content has been
    // written out.
    const std::u16string_view content = std::u16string_view(held_).substr(0, contentEnd);
    out += preStart_;
    if (LooksLikeCode(PlainText(content))) {
        out += kKeptCodeStart;
        out += ProtectReferences(content);
        out += kKeptCodeEnd;
    } else {
        bool inTag = false;
        for (std::size_t at = 0; at < content.size(); ++at) {
            const char16_t c = content[at];
            // Line breaks inside a tag are copied unchanged, since a BR put there would split the
            // tag.
            if (inTag) {
                inTag = c != u'>';
                out += c;
            } else if (c == u'\r' || c == u'\n') {
                // CR LF is one line break, so its second half is skipped and only one BR is
                // written.
                if (c == u'\r' && at + 1 < content.size() && content[at + 1] == u'\n') ++at;
                out += kKeptLineBreak;
            } else {
                inTag = c == u'<';
                out += c;
            }
        }
    }
    held_.erase(0, contentEnd);
    preStart_.clear();
    state_ = State::kText;
}

// A true result means that text was consumed or the state changed, so the callers' loops come to
// an end.
bool PageCodeMarker::Step(std::u16string& out) {
    if (held_.empty()) return false;
    switch (state_) {
        case State::kPre: {
            const std::size_t end = FindEndTag(held_, u"pre");
            if (end != std::u16string::npos) {
                EndPre(out, end);
                return true;
            }
            if (held_.size() <= kMaxHeld) return false;
            // Too long to hold: it goes on as written.
            out += preStart_;
            preStart_.clear();
            state_ = State::kPassPre;
            return true;
        }
        case State::kPassPre:
        case State::kRaw: {
            const std::u16string_view name =
                state_ == State::kPassPre ? std::u16string_view(u"pre") : std::u16string_view(rawName_);
            const std::size_t end = FindEndTag(held_, name);
            if (end != std::u16string::npos) {
                out.append(held_, 0, end);
                held_.erase(0, end);
                state_ = State::kText;
                return true;
            }
            // Keep what could be the start of the end tag.
            const std::size_t keep = std::min(held_.size(), name.size() + 2);
            // For "pre" five units stay back, the length of "</pre", so an end tag cut inside its
            // name is found once the next piece arrives.
            out.append(held_, 0, held_.size() - keep);
            held_.erase(0, held_.size() - keep);
            return false;
        }
        case State::kText:
            break;
    }
    const std::size_t open = held_.find(u'<');
    const std::u16string_view text = std::u16string_view(held_).substr(0, open);
    // Ampersands are replaced only inside an open inline element, where the restorer will have a
    // marked CODE on its stack; elsewhere they would not be turned back.
    out += openInline_ > 0 ? ProtectReferences(text) : std::u16string(text);
    if (open == std::u16string::npos) {
        held_.clear();
        return false;
    }
    held_.erase(0, open);
    const bool comment = StartsWith(held_, u"<!--");
    // A comment may contain ">", so only "-->" ends it. A piece that stops at "<!-" has no ">"
    // yet, so it waits and is tested again with more text.
    const std::size_t close = comment ? held_.find(u"-->") : held_.find(u'>');
    if (close == std::u16string::npos) {
        if (held_.size() <= kMaxTag) return false;
        // Not a tag after all: "<" as text.
        out += held_[0];
        held_.erase(0, 1);
        return true;
    }
    const std::size_t tagEnd = close + (comment ? 3 : 1);
    const std::u16string tag = held_.substr(0, tagEnd);
    held_.erase(0, tagEnd);
    const std::u16string name = comment ? std::u16string() : TagName(tag);
    if (name == u"pre") {
        preStart_ = tag;
        state_ = State::kPre;
        return true;
    }
    if (name == u"script" || name == u"style") {
        rawName_ = name;
        state_ = State::kRaw;
        out += tag;
        return true;
    }
    // A self-closed CODE gets no entry in openCode_, as no end tag will come to remove it.
    if (name == u"code" && !EndsWith(tag, u"/>")) {
        // A CODE is kept as it is: marked itself, so that its end tag ends
        // the kept passage (a marked CODE inside it would end the passage
        // first and leave the page's own end tag outside, unpaired).
        out.append(tag, 0, tag.size() - 1);
        // The mark goes in just before the ">", so `<CODE class="a">` becomes `<CODE class="a"
        // MVKEEPOWN>`. It contains MVKEEP, so IsKeptCodeStart accepts it as well.
        out += kOwnCodeMark;
        out += u'>';
        openCode_.push_back(true);
        // openInline_ and the length of openCode_ must change together, because the end-tag branch
        // relies on the count before it reads the last entry.
        ++openInline_;
        return true;
    }
    if (name == u"kbd" || name == u"samp" || name == u"tt") {
        // The marked CODE goes around the element, so that a passage ends
        // before it and the interlinear copy's line does not land inside it.
        out += kKeptCodeStart;
        out += tag;
        openCode_.push_back(false);
        ++openInline_;
        return true;
    }
    // With nothing open, a stray end tag falls through and is written unchanged; the count also
    // keeps back() from being called on an empty vector.
    if ((name == u"/code" || name == u"/kbd" || name == u"/samp" || name == u"/tt") && openInline_ > 0) {
        const bool marked = !openCode_.back();
        openCode_.pop_back();
        --openInline_;
        out += tag;
        // The wrapper closes after the element's own end tag: `<KBD>x</KBD>` becomes `<CODE
        // MVKEEP><KBD>x</KBD></CODE>`.
        if (marked) out += kKeptCodeEnd;
        return true;
    }
    out += tag;
    return true;
}

bool IsKeptCodeStart(std::u16string_view tagText) { return FindNoCase(tagText, u"mvkeep") != std::u16string_view::npos; }

KeptCodeRestorer::KeptCodeRestorer(Producer* source, MarkupTags* tags, TokenIdGenerator* generator,
                                   TokenTextStore* store)
    : tags_(tags) {
    // The constructor only stores and links what it is given, and tags_ is a bare pointer, so the
    // tag scheme must outlive this filter.
    SetLink(source);
    SetTokenIdGenerator(generator);
    SetTokenTextStore(store);
}

void KeptCodeRestorer::RestoreAmpersands(Token token) {
    const std::u16string_view text = tokenTextStore_->TextOf(token);
    if (text.find(kKeptAmpersand) == std::u16string_view::npos) return;
    std::u16string restored(text);
    std::replace(restored.begin(), restored.end(), kKeptAmpersand, u'&');
    tokenTextStore_->SetText(token, restored);
}

// Loops because a dropped tag yields nothing to return; the next token is then read in its place.
Token KeptCodeRestorer::NextToken() {
    for (;;) {
        const Token token = Link()->NextToken();
        std::u16string_view text;
        std::u16string name;
        int kind = -1;
        if (!tags_->IsMarkupToken(token)) {
            if (!nested_.empty()) RestoreAmpersands(token);
            return token;
        }
        if (!tags_->TokenText(token, &text) || !tags_->ParseMarkup(text, &name, &kind)) return token;
        const bool start = kind == MarkupTags::kStartTag;
        if (EqualNoCaseAscii(name, u"CODE")) {
            if (start && IsKeptCodeStart(text)) {
                // The mark is written in capitals, while FindNoCase needs a lower-case string to
                // look for.
                const std::size_t own = FindNoCase(text, LowerAscii(kOwnCodeMark));
                if (own == std::u16string_view::npos) {
                    nested_.push_back({0, false});
                    Drop(token);
                    continue;
                }
                // The page's own CODE: its mark goes, the element stays.
                std::u16string unmarked(text);
                unmarked.erase(own, kOwnCodeMark.size());
                tokenTextStore_->SetText(token, unmarked);
                nested_.push_back({0, true});
                return token;
            }
            if (!nested_.empty() && start) {
                // CODE tags within a kept PRE carry no mark and are counted here. In `<CODE
                // MVKEEP><CODE></CODE></CODE>` depth goes 0, 1, 0, so the inner pair is passed on
                // and the last end tag closes the marked element.
                ++nested_.back().depth;
            } else if (!nested_.empty() && nested_.back().depth > 0) {
                --nested_.back().depth;
            } else if (!nested_.empty()) {
                const bool own = nested_.back().own;
                nested_.pop_back();
                // An own element's start tag was passed on, so its end tag must be too; the
                // marker's pair disappears as a whole.
                if (own) return token;
                Drop(token);
                continue;
            }
            return token;
        }
        // A BR of the page itself lacks the mark and passes through. A marked one always comes
        // back as a single "\n", even where the page had CR LF.
        if (start && EqualNoCaseAscii(name, u"BR") && FindNoCase(text, u"mvline") != std::u16string_view::npos) {
            Drop(token);
            const Token lineBreak = tokenIdGenerator_->NewToken(tokentype::Newline);
            tokenTextStore_->SetText(lineBreak, u"\n");
            return lineBreak;
        }
        return token;
    }
}

}  // namespace mv::page
