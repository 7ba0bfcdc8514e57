/*
 * Pulls translated tokens until output_ has something to hand out, holding text in
 * pendingTranslation_ until a breaking tag or the end arrives. Synchronise then has Align read the
 * page's own tokens in search of a partner for that tag; passages without one wait in
 * sourceBacklog_ and translationBacklog_. EmitSource writes page passages with their markup, while
 * WriteTranslation strips the tags and, once the body has begun, colours passages with visible
 * text. Both go through Emit, which tracks the head, SELECT and line-break state that OpenFont
 * consults. The generator and the text store must be set before the first token is requested.
 */
#include "webproxy/page/proxy_show_both_formatter.h"

#include <cwctype>

#include "engine/pipeline/markup/html_start_of_body_filter.h"
#include "engine/pipeline/markup/markup_scheme_loader.h"
#include "engine/pipeline/markup/markup_scheme_reader.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_helpers.h"
#include "engine/pipeline/token_type_ids.h"
#include "webproxy/page/kept_code.h"

namespace mv::page {

namespace {

constexpr char16_t kFontStart[] = u"<FONT COLOR=\"#803030\">";

}  // namespace

ProxyShowBothFormatter::ProxyShowBothFormatter() = default;
ProxyShowBothFormatter::~ProxyShowBothFormatter() = default;

// One generator and one store serve both streams, so tokens of either can be compared, queued and
// dropped alike. The tokenizer exists only after LoadScheme, hence the test.
void ProxyShowBothFormatter::SetTokenIdGenerator(TokenIdGenerator* generator) {
    Producer::SetTokenIdGenerator(generator);
    sourceProducer_.SetTokenIdGenerator(generator);
    if (sourceTokenizer_) sourceTokenizer_->SetTokenIdGenerator(generator);
}

void ProxyShowBothFormatter::SetTokenTextStore(TokenTextStore* store) {
    Producer::SetTokenTextStore(store);
    sourceProducer_.SetTokenTextStore(store);
    if (sourceTokenizer_) sourceTokenizer_->SetTokenTextStore(store);
}

void ProxyShowBothFormatter::LoadScheme() {
    if (schemeLoaded_) return;
    MarkupSchemeReader reader;
    LoadMarkupScheme(reader, tags_, language_ == u"Japanese" ? "builtin://HTMLMarkupJ" : "builtin://HTMLMarkup",
                     tokenTextStore_, nullptr);
    sourceTokenizer_ =
        std::make_unique<SGMLTokenizer>(&sourceProducer_, &tags_, tokenIdGenerator_, tokenTextStore_);
    // Nothing but that tokenizer reads the page's characters.
    sourceTokenizer_->SetDropConsumedTokens(true);
    attributeRemover_ = std::make_unique<HTMLTagTranslator>(nullptr, &tags_, tokenIdGenerator_, tokenTextStore_);
    schemeLoaded_ = true;
}

std::u16string_view ProxyShowBothFormatter::TextOf(Token token) const { return tokenTextStore_->TextOf(token); }

// Null for a token that is not markup, so callers test the pointer before reading its flags.
const MarkupSchemeTagSets* ProxyShowBothFormatter::EntryOf(Token token) const {
    if (!tags_.IsMarkupToken(token)) return nullptr;
    return tags_.FindTagEntry(TextOf(token));
}

bool ProxyShowBothFormatter::Parse(Token token, std::u16string* name, int* kind) const {
    return tags_.IsMarkupToken(token) && tags_.ParseMarkup(TextOf(token), name, kind);
}

bool ProxyShowBothFormatter::IsReference(Token token) const {
    std::u16string name;
    int kind = -1;
    return Parse(token, &name, &kind) && kind == MarkupTagQueries::kReference;
}

// The argument order matters for the end-tag rule: Align passes the page's tag first and the
// translation's second in each call. The scheme is loaded here too because this method is public
// and may run before any token is read.
bool ProxyShowBothFormatter::TagsMatch(Token a, Token b) {
    LoadScheme();
    if (TokenTypeOf(a) != TokenTypeOf(b)) return false;
    std::u16string nameA, nameB;
    int kindA = -1, kindB = -1;
    if (!Parse(a, &nameA, &kindA) || !Parse(b, &nameB, &kindB)) return false;
    if (kindA == kindB && EqualNoCaseAscii(nameA, nameB)) return true;
#if MV_WEBPROXY_MULTILINGUAL
    // This line pairs two end tags by their own names only.
    return false;
#else
    if (kindA != MarkupTagQueries::kEndTag || kindB != MarkupTagQueries::kEndTag) return false;
    const std::u16string closed = tags_.StartTagFor(a);
    return !closed.empty() && !tags_.CanContain(closed, TextOf(b));
#endif
}

Token ProxyShowBothFormatter::NextToken() {
    LoadScheme();
    while (output_.empty()) {
        const Token token = Link()->NextToken();
        const std::uint32_t type = TokenTypeOf(token);
        if (type == tokentype::EndOfFile) {
            Finish(token);
            break;
        }
        // Must come before the breaking test: a breaking tag inside kept code is held with the
        // rest and starts no synchronisation.
        if (InKeptCode(token)) {
            keptTokens_.insert(token);
            pendingTranslation_.push_back(token);
            continue;
        }
        if (tags_.IsMarkupToken(token)) {
            const MarkupSchemeTagSets* entry = EntryOf(token);
            std::u16string name;
            int kind = -1;
            // Only a breaking tag ends a passage. Other tags are dropped, because the markup shown
            // is the page's own copy; references count as text and are held.
            if (entry && entry->Breaking) {
                Synchronise(token);
            } else if (!Parse(token, &name, &kind) || kind == MarkupTagQueries::kReference) {
                pendingTranslation_.push_back(token);
            } else {
                Drop(token);
            }
        } else if (type == tokentype::NoTranslate) {
            Synchronise(token);
        } else if (type == tokentype::IgnoredEndOfSentence) {
            Drop(token);
        } else {
            pendingTranslation_.push_back(token);
        }
    }
    const Token token = output_.front();
    output_.pop_front();
    return token;
}

// When Align returns false the tag is already held in translationBacklog_ or dropped, so it must
// not be used here. After a match in sourceBacklog_ the translation has been flushed already, and
// this second flush finds only empty groups and writes nothing.
void ProxyShowBothFormatter::Synchronise(Token tag) {
    if (!Align(tag)) return;
    FlushTranslation();
    Emit(tag);
}

// True means a partner was found and the caller still has to emit the tag. Example with two
// breaking tags: the translation stops at H1 while the page stops at P, so both passages are held.
// If the translation's next breaking tag is P, the first loop finds the page's P, writes the page
// passage, then both translation passages as one run, and the translation's H1 is dropped.
bool ProxyShowBothFormatter::Align(Token tag) {
    for (std::size_t i = 0; i < sourceBacklog_.size(); ++i) {
        if (!TagsMatch(sourceBacklog_[i].tag, tag)) continue;
        for (std::size_t k = 0; k <= i; ++k) {
            EmitSource(sourceBacklog_[k].tokens);
            if (k < i) {
                Emit(sourceBacklog_[k].tag);
            } else {
                Drop(sourceBacklog_[k].tag);  // the translation's own tag stands for it
            }
        }
        sourceBacklog_.erase(sourceBacklog_.begin(), sourceBacklog_.begin() + static_cast<std::ptrdiff_t>(i + 1));
        FlushTranslation();
        return true;
    }
    for (;;) {
        const Token token = sourceTokenizer_->NextToken();
        if (TokenTypeOf(token) == tokentype::EndOfFile) {
            // The page's text ended first: the translation comes out at the end.
            Drop(token);
            Drop(tag);
            return false;
        }
        const MarkupSchemeTagSets* entry = EntryOf(token);
        // A DontCopy tag ends no passage on the page's side; it is held like text, and EmitSource
        // drops it later.
        if (!entry || !entry->Breaking || entry->DontCopy) {
            pendingSource_.push_back(token);
            continue;
        }
        if (TagsMatch(token, tag)) {
            EmitSource(pendingSource_);
            Drop(token);
            return true;
        }
        // The page's tag may pair with one that an earlier call held. Then the held page passages
        // go out first, followed by translation groups 0 to j, and the page's tag replaces the j +
        // 1 translation tags (two of them for j = 1). The current tag is still without a partner,
        // so reading goes on.
        std::size_t j = 0;
        while (j < translationBacklog_.size() && !TagsMatch(token, translationBacklog_[j].tag)) ++j;
        if (j < translationBacklog_.size()) {
            FlushSourceBacklog();
            std::vector<std::vector<Token>*> groups;
            for (std::size_t k = 0; k <= j; ++k) {
                groups.push_back(&translationBacklog_[k].tokens);
                Drop(translationBacklog_[k].tag);
            }
            WriteTranslation(groups);
            translationBacklog_.erase(translationBacklog_.begin(),
                                      translationBacklog_.begin() + static_cast<std::ptrdiff_t>(j + 1));
            Emit(token);
            continue;
        }
        // Neither tag has a partner yet, so one passage of each stream is held and the method
        // returns. Reading on instead would pull in the whole page whenever the translation has a
        // tag the page lacks. The clear() calls give the moved-from vectors a known empty state.
        translationBacklog_.push_back({tag, std::move(pendingTranslation_)});
        sourceBacklog_.push_back({token, std::move(pendingSource_)});
        pendingTranslation_.clear();
        pendingSource_.clear();
        return false;
    }
}

// The rest of the page goes into pendingSource_, breaking tags included, since no translated tag
// is left to pair them with. The page's EOF is dropped and the translation's is passed on, so the
// reader sees one end and output_ is not left empty.
void ProxyShowBothFormatter::Finish(Token eof) {
    for (;;) {
        const Token token = sourceTokenizer_->NextToken();
        if (TokenTypeOf(token) == tokentype::EndOfFile) {
            Drop(token);
            break;
        }
        pendingSource_.push_back(token);
    }
    FlushSourceBacklog();
    FlushTranslation();
    Emit(eof);
}

void ProxyShowBothFormatter::FlushSourceBacklog() {
    for (Passage& passage : sourceBacklog_) {
        EmitSource(passage.tokens);
        Emit(passage.tag);
    }
    sourceBacklog_.clear();
    EmitSource(pendingSource_);
}

// Joins the held passages and the pending one into a single run; the tags between them are
// dropped.
void ProxyShowBothFormatter::FlushTranslation() {
    std::vector<std::vector<Token>*> groups;
    for (Passage& passage : translationBacklog_) {
        groups.push_back(&passage.tokens);
        Drop(passage.tag);
    }
    groups.push_back(&pendingTranslation_);
    WriteTranslation(groups);
    translationBacklog_.clear();
}

// Depth 0 is the marked CODE itself. A nested CODE raises it to 1, its end tag brings it back to 0
// with the token still kept, and the next end tag gives -1 and returns false, so the outer pair is
// handled like ordinary tags. An unmarked CODE met outside changes nothing.
bool ProxyShowBothFormatter::InKeptCode(Token token) {
    std::u16string name;
    int kind = -1;
    if (!Parse(token, &name, &kind) || !EqualNoCaseAscii(name, u"CODE")) return keptDepth_ >= 0;
    if (kind == MarkupTagQueries::kStartTag) {
        if (keptDepth_ >= 0) {
            ++keptDepth_;
        } else if (IsKeptCodeStart(TextOf(token))) {
            keptDepth_ = 0;
            return false;  // the marked tag itself goes its usual way
        }
    } else if (kind == MarkupTagQueries::kEndTag && keptDepth_ >= 0) {
        if (keptDepth_-- == 0) return false;
    }
    return keptDepth_ >= 0;
}

// Takes several groups at once so that one FONT element can span them. It empties the vectors, but
// the backlog entries holding them are the caller's to erase.
void ProxyShowBothFormatter::WriteTranslation(const std::vector<std::vector<Token>*>& groups) {
    // A passage of kept code alone has no translation to show.
    bool onlyKept = !keptTokens_.empty();
    // White space beside kept code does not count as translation and is dropped with it. One
    // visible translated token is enough for the whole run to be written, kept text included.
    for (const std::vector<Token>* group : groups) {
        if (!onlyKept) break;
        std::vector<Token> rest;
        for (const Token token : *group) {
            if (!keptTokens_.count(token)) rest.push_back(token);
        }
        onlyKept = !HasVisibleText(rest);
    }
    if (onlyKept) {
        for (std::vector<Token>* group : groups) {
            for (const Token token : *group) {
                keptTokens_.erase(token);
                Drop(token);
            }
            group->clear();
        }
        return;
    }
    bool considered = false;
    bool opened = false;
    for (std::vector<Token>* group : groups) {
        // The colour opens at the first group with visible text, so blank groups make no empty
        // element. The flag limits OpenFont to one call even when it declines.
        if (!considered && HasVisibleText(*group)) {
            considered = true;
            opened = OpenFont();
        }
        WriteAsTranslation(*group);
    }
    if (opened) EmitNew(tokentype::MarkupEndTag, u"</FONT>");
}

void ProxyShowBothFormatter::EmitSource(std::vector<Token>& tokens) {
    for (const Token token : tokens) {
        const MarkupSchemeTagSets* entry = EntryOf(token);
        if (entry && entry->DontCopy) {
            Drop(token);
        } else if (entry && !entry->DontCopyAttributes.empty()) {
            const Token kept = attributeRemover_->RemoveDontCopyAttributes(token);
            // The remover may hand back the same token; dropping it then would release what is
            // about to be emitted.
            if (kept != token) Drop(token);
            Emit(kept);
        } else {
            Emit(token);
        }
    }
    tokens.clear();
}

// Writes text and references only, as the page's passage already carried the markup. Tokens leave
// keptTokens_ here because WriteTranslation takes a non-empty set to mean that kept code is still
// waiting.
void ProxyShowBothFormatter::WriteAsTranslation(std::vector<Token>& tokens) {
    for (const Token token : tokens) {
        keptTokens_.erase(token);
        if (IsReference(token) || (!tags_.IsMarkupToken(token) && IsTextTokenType(TokenTypeOf(token)))) {
            Emit(token);
        } else {
            Drop(token);
        }
    }
    tokens.clear();
}

bool ProxyShowBothFormatter::HasVisibleText(const std::vector<Token>& tokens) const {
    for (const Token token : tokens) {
        if (IsReference(token)) return true;
        const std::uint32_t type = TokenTypeOf(token);
        if (tags_.IsMarkupToken(token) || !IsTextTokenType(type)) continue;
        if (type != tokentype::Newline && type != tokentype::Space && type != tokentype::Tab &&
            type != tokentype::Word) {
            return true;
        }
        if (type != tokentype::Word) continue;
        const char16_t* text = nullptr;
        // A word whose text cannot be fetched counts as visible, so in doubt the passage is
        // written.
        if (!tokenTextStore_->GetText(token, &text)) return true;
        for (const char16_t* c = text; *c; ++c) {
            if (!std::iswspace(static_cast<wint_t>(*c))) return true;
        }
    }
    return false;
}

// Before the body starts the translation is written without colour or break. Later, after plain
// text outside a SELECT, the output gains BR and then FONT; directly after a P or BR tag it gains
// FONT alone.
bool ProxyShowBothFormatter::OpenFont() {
    if (!bodyStarted_) return false;
    if (outsideSelect_ && lineBreakAllowed_) EmitNew(tokentype::MarkupStartTag, u"<BR>");
    EmitNew(tokentype::MarkupStartTag, kFontStart);
    return true;
}

void ProxyShowBothFormatter::EmitNew(std::uint32_t type, std::u16string_view text) {
    const Token token = tokenIdGenerator_->NewToken(type);
    // The text must be stored before Emit, which parses it to update its state.
    tokenTextStore_->SetText(token, text);
    Emit(token, true);
}

void ProxyShowBothFormatter::Emit(Token token, bool own) {
    // Never reset: once a token that cannot stand in the head is written, the body counts as
    // started for good.
    if (!bodyStarted_ && !MayStandInHead(tags_, token)) bodyStarted_ = true;
    std::u16string name;
    int kind = -1;
    const bool parsed = Parse(token, &name, &kind);
    // The colour element stands inside the passage: it leaves a SELECT open.
    const bool isSelect = parsed && EqualNoCaseAscii(name, u"SELECT");
    // From outside, only a SELECT start tag changes the state. From inside, the end tag does, and
    // so does markup that the scheme does not allow within SELECT, which covers a page that leaves
    // the element unclosed.
    if (!own && outsideSelect_) {
        outsideSelect_ = !(isSelect && kind == MarkupTagQueries::kStartTag);
    } else if (!own) {
        outsideSelect_ = (isSelect && kind == MarkupTagQueries::kEndTag) ||
                         (tags_.IsMarkupToken(token) && !tags_.CanContain(u"<SELECT>", TextOf(token)));
    }
    // Tokens that write nothing (the tokenizer's breaks) do not count as the last one written.
    if (!TextOf(token).empty()) {
        lineBreakAllowed_ = !(parsed && kind != MarkupTagQueries::kReference &&
                              (EqualNoCaseAscii(name, u"P") || EqualNoCaseAscii(name, u"BR")));
    }
    output_.push_back(token);
}

}  // namespace mv::page
