/*
 * Keeps a flat list of recorded tokens in which each entry points by index to the element open
 * around it, so the open elements are a chain of parents rather than a separate stack. Record
 * feeds the list one token at a time, in text order, and moves current_ as elements open and
 * close. Markup that closes with no text after it is linked to the next non-blank token, or waits
 * in pending_ until one arrives. The const queries then answer by token serial. ForgetBefore
 * renumbers the entries, so no index may be held across it.
 */
#include "engine/pipeline/markup/html_state_record.h"

#include <algorithm>
#include <cwctype>

#include "engine/pipeline/markup/markup_tags.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_helpers.h"

namespace mv {

HTMLStateRecord::HTMLStateRecord(MarkupTags* tags, TokenTextStore* store, TokenIdGenerator* generator)
    : tags_(tags), store_(store), generator_(generator) {}

std::u16string_view HTMLStateRecord::TextOf(Token token) const {
    return store_ != nullptr ? store_->TextOf(token) : std::u16string_view();
}

// False also for a token of a markup type whose text is missing, so callers may parse the text
// after a true result. The out text is written only on success.
bool HTMLStateRecord::IsMarkup(Token token, std::u16string_view* text) const {
    const char16_t* stored = nullptr;
    std::size_t length = 0;
    if (!tags_->IsMarkupToken(token) || store_ == nullptr || !store_->GetTextAndLength(token, &stored, &length)) {
        return false;
    }
    if (text != nullptr) *text = std::u16string_view(stored, length);
    return true;
}

// An empty element parses as kStartTag too, but is refused here because no end tag will follow it.
bool HTMLStateRecord::IsStartTag(Token token) const {
    std::u16string_view text;
    int kind = -1;
    return IsMarkup(token, &text) && tags_->ParseMarkup(text, nullptr, &kind) && kind == MarkupTags::kStartTag &&
           !tags_->IsEmptyElement(text);
}

bool HTMLStateRecord::IsEndTag(Token token) const {
    std::u16string_view text;
    int kind = -1;
    return IsMarkup(token, &text) && tags_->ParseMarkup(text, nullptr, &kind) && kind == MarkupTags::kEndTag;
}

bool HTMLStateRecord::IsEmptyElement(Token token) const {
    std::u16string_view text;
    return IsMarkup(token, &text) && tags_->IsEmptyElement(text);
}

bool HTMLStateRecord::IsBlank(Token token) const { return store_ != nullptr && IsBlankToken(token, *store_); }

bool HTMLStateRecord::IsRealText(Token token) const {
    const std::uint32_t type = TokenTypeOf(token);
    // Text kept from translation is text of its elements too (<b><code>x</code></b>).
    return (IsTextTokenType(type) && type != tokentype::Newline && type != tokentype::Space && type != tokentype::Tab) ||
           type == tokentype::NoTranslate;
}

// Broader than IsStartTag: Bad tokens, references and empty elements pass too, so each of these
// becomes the parent of what follows until something closes it.
bool HTMLStateRecord::Opens(Token token) const {
    if (TokenTypeOf(token) == tokentype::Bad) return true;
    std::u16string_view text;
    int kind = -1;
    if (!IsMarkup(token, &text) || !tags_->ParseMarkup(text, nullptr, &kind)) return false;
    return kind == MarkupTags::kReference || kind == MarkupTags::kStartTag;
}

std::int64_t HTMLStateRecord::Append(Token token, std::int64_t parent, bool asText) {
    // Top-level tokens have depth 0, and so has an outermost element itself. A token directly
    // inside that element gets depth 1.
    const std::uint32_t depth = parent == kNone ? 0 : entries_[parent].depth + 1;
    entries_.push_back({token, parent, nextId_++, depth, asText});
    const auto at = static_cast<std::int64_t>(entries_.size() - 1);
    // A serial recorded again now points to its newest entry. The older entry stays in the list
    // and may still be a parent.
    index_[TokenSerialOf(token)] = at;
    return at;
}

std::int64_t HTMLStateRecord::Find(Token token) const {
    auto found = index_.find(TokenSerialOf(token));
    return found != index_.end() ? found->second : kNone;
}

// emplace keeps the first markup linked to a key. CloseElement may pass the same inner element
// again when an outer one closes, and the links made earlier then stay as they were.
void HTMLStateRecord::Attach(Token key, Token markup) { attached_.emplace(TokenSerialOf(key), markup); }

void HTMLStateRecord::Record(Token token) {
    // Waiting markup goes to the first non-blank token, whatever its kind, so that blanks do not
    // separate it from what follows. If that token is markup, the links form a chain that
    // AttachedMarkup follows.
    if (TokenTypeOf(pending_) != 0 && !IsBlank(token)) {
        Attach(token, pending_);
        pending_ = kNoPending;
    }
    if (Opens(token)) {
        // This must run before the new tag is appended, since it moves current_, which becomes the
        // new tag's parent.
        if (rules_ == MarkupLineRules::kAddIn && IsStartTag(token)) CloseUncontainable(token);
        // With current_ at depth 198 a new element still opens, at depth 199, and is the 200th.
        // The next one finds 199 + 1 >= 200 and is kept as text, with current_ unchanged.
        if (current_ != kNone && entries_[current_].depth + 1 >= kMaxOpenElements) {
            Append(token, current_, true);
            std::u16string name;
            // Only real start tags are counted. A reference or empty element has no end tag, so
            // its name would wrongly claim a later one.
            if (IsStartTag(token) && tags_->ParseMarkup(TextOf(token), &name, nullptr)) {
                if (!tooDeep_.empty() && EqualNoCaseAscii(tooDeep_.back().name, name)) {
                    ++tooDeep_.back().count;
                } else {
                    tooDeep_.push_back({std::move(name), 1});
                }
            }
        } else {
            current_ = Append(token, current_);
        }
    } else if (IsEndTag(token)) {
        std::u16string name;
        int kind = -1;
        // Three div tags kept as text make one run with count 3. The next three div end tags count
        // it down and are text as well, and a fourth goes to AddEndTag and may close a real
        // element. Without this, the first of them would close an element opened above the limit.
        if (!tooDeep_.empty() && tags_->ParseMarkup(TextOf(token), &name, &kind) && kind == MarkupTags::kEndTag &&
            EqualNoCaseAscii(tooDeep_.back().name, name)) {
            if (--tooDeep_.back().count == 0) tooDeep_.pop_back();
            Append(token, current_, true);
            return;
        }
        AddEndTag(token);
    } else {
        Append(token, current_);
    }
}

// Looks outward from the innermost open element for the start tag that this end tag closes. The
// search does not pass an element that is a required container of the end tag, so an end tag
// cannot close something outside that container.
void HTMLStateRecord::AddEndTag(Token endTag) {
    const std::u16string_view endText = TextOf(endTag);
    for (std::int64_t element = current_; element != kNone; element = entries_[element].parent) {
        const Token start = entries_[element].token;
        const std::u16string_view startText = TextOf(start);
        if (IsMarkup(start) && tags_->IsEndTagOf(startText, endText)) {
            // The order matters. The end tag is appended while the element is still open, so its
            // own chain includes that element, and it is linked in endTags_ before CloseElement,
            // which looks it up through EndTagOf and Find.
            const std::int64_t at = Append(endTag, current_);
            endTags_.emplace(TokenSerialOf(start), endTag);
            CloseElement(element);
            // The end tag is made current only for a moment: Prune starts from it and settles
            // which element is current afterwards.
            current_ = at;
            Prune();
            return;
        }
        if (IsMarkup(start) && tags_->IsRequiredContainerOf(startText, endText)) break;
    }
    if (rules_ == MarkupLineRules::kAddIn) return;  // an end tag that closes nothing is not recorded
    // The unmatched end tag keeps its place in the text, but current_ does not move.
    Append(endTag, current_);
}

// Works only between markup tokens: a Bad token that is not markup ends the loop and stays open.
// Each pass moves current_ one parent outward, so the loop ends at the latest when no element is
// open.
void HTMLStateRecord::CloseUncontainable(Token startTag) {
    while (current_ != kNone) {
        const Token open = entries_[current_].token;
        if (!tags_->IsMarkupToken(open) || !tags_->IsMarkupToken(startTag)) return;
        std::u16string_view openText;
        std::u16string_view newText;
        // Markup without text cannot show that it may hold the new tag.
        if (IsMarkup(open, &openText) && IsMarkup(startTag, &newText) && tags_->CanContain(openText, newText)) return;
        CloseElement(current_);
        current_ = entries_[current_].parent;
    }
}

void HTMLStateRecord::AttachOrHold(std::int64_t at) {
    const Token markup = entries_[at].token;
    for (auto next = static_cast<std::size_t>(at) + 1; next < entries_.size(); ++next) {
        if (!IsBlank(entries_[next].token)) {
            Attach(entries_[next].token, markup);
            return;
        }
    }
    pending_ = markup;
}

// Finds the elements from start onward that have no text after them and links their tags to later
// tokens, since no text carries them in its open chain. For an empty b element followed by x, the
// start tag is attached to the end tag, the end tag becomes pending, and recording x attaches it
// to x. For b around x, the walk meets x first and links nothing.
void HTMLStateRecord::CloseElement(std::int64_t start) {
    for (auto at = static_cast<std::int64_t>(entries_.size()) - 1; at >= start; --at) {
        const Token token = entries_[at].token;
        // Elements open around this text are found through its OpenChain, so linking them as well
        // would bring them out twice. The start entry itself is exempt from the test.
        if (at != start &&
            (IsRealText(token) || TokenTypeOf(token) == tokentype::EndOfSentence || entries_[at].asText))
            return;
        std::u16string_view text;
        int kind = -1;
        const bool reference =
            IsMarkup(token, &text) && tags_->ParseMarkup(text, nullptr, &kind) && kind == MarkupTags::kReference;
        if (!Opens(token) || reference) continue;
        AttachOrHold(at);
        Token endTag = 0;
        if (IsStartTag(token) && EndTagOf(token, &endTag)) {
            const std::int64_t endAt = Find(endTag);
            // The end tag is linked after its start tag, and lies later in the list, so the links
            // keep the pair in text order.
            if (endAt != kNone) AttachOrHold(endAt);
        }
    }
}

// Chooses the new current element after an end tag was recorded. The chain runs from innermost to
// outermost, and open marks the members not yet closed.
void HTMLStateRecord::Prune() {
    std::vector<std::int64_t> chain;
    for (std::int64_t element = current_; element != kNone; element = entries_[element].parent) {
        chain.push_back(element);
    }
    std::vector<bool> open(chain.size(), true);
    for (;;) {
        std::size_t inner = 0;
        while (inner < chain.size() && !open[inner]) ++inner;
        if (inner == chain.size()) {
            current_ = kNone;
            return;
        }
        const Token endTag = entries_[chain[inner]].token;
        if (!IsEndTag(endTag)) {
            current_ = chain[inner];
            return;
        }
        const std::u16string_view endText = TextOf(endTag);
        // Elements passed on the way out that may not contain the end tag. They close only if its
        // start tag is found further out; otherwise just the end tag itself is taken off. With an
        // end tag for b inside i inside b, where i may not contain it, both elements close and the
        // parent of b becomes current.
        std::vector<std::size_t> unfit;
        open[inner] = false;
        for (std::size_t outer = inner + 1; outer < chain.size(); ++outer) {
            if (!open[outer]) continue;
            const Token element = entries_[chain[outer]].token;
            std::u16string_view text;
            if (!IsMarkup(element, &text)) {
                unfit.push_back(outer);
                continue;
            }
            if (tags_->IsEndTagOf(text, endText)) {
                open[outer] = false;
                for (std::size_t passed : unfit) open[passed] = false;
                break;
            }
            if (!tags_->CanContain(text, endText)) unfit.push_back(outer);
        }
    }
}

bool HTMLStateRecord::OpenChain(Token token, std::vector<Token>& chain) const {
    const std::int64_t at = Find(token);
    if (at == kNone) return false;
    chain.clear();
    // Parents are met innermost first, hence the reversal below. An unrecorded token leaves the
    // caller's chain untouched.
    for (std::int64_t element = entries_[at].parent; element != kNone; element = entries_[element].parent) {
        chain.push_back(entries_[element].token);
    }
    std::reverse(chain.begin(), chain.end());
    return true;
}

bool HTMLStateRecord::ChainOf(Token token, ChainKey* key) const {
    const std::int64_t at = Find(token);
    if (at == kNone) return false;
    const std::int64_t parent = entries_[at].parent;
    // The parent's id is used rather than its index, because ForgetBefore moves entries.
    // LoadSnapshot does not reset nextId_, so keys from before and after a load do not collide.
    // Tokens outside any element share the key of -1 and 0.
    key->entry = parent == kNone ? kNone : entries_[parent].id;
    key->serial = parent == kNone ? 0 : TokenSerialOf(entries_[parent].token);
    return true;
}

bool HTMLStateRecord::EndTagOf(Token startTag, Token* endTag) const {
    auto found = endTags_.find(TokenSerialOf(startTag));
    if (found == endTags_.end()) return false;
    if (endTag != nullptr) *endTag = found->second;
    return true;
}

// Follows the links from token to token and appends to the caller's vector without clearing it.
// For x after an empty b element, the walk finds the end tag and then the start tag, and the
// reversed copy puts them back in text order.
bool HTMLStateRecord::AttachedMarkup(Token token, std::vector<Token>& markup) const {
    std::vector<Token> found;
    // Markup is always attached to a later token, so the walk ends; the
    // bound only guards against a corrupted record.
    for (std::size_t steps = 0; steps <= entries_.size(); ++steps) {
        auto next = attached_.find(TokenSerialOf(token));
        if (next == attached_.end()) break;
        token = next->second;
        found.push_back(token);
    }
    if (found.empty()) return false;
    markup.insert(markup.end(), found.rbegin(), found.rend());
    return true;
}

void HTMLStateRecord::RemoveMatchedPairs(std::vector<Token>& tokens) const {
    std::vector<bool> removed(tokens.size(), false);
    // End tag serial to the start tags before it that it closes, first first.
    // (Nearly always one start tag per end tag: a vector with its front erased.)
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> closedBy;
    for (std::size_t at = 0; at < tokens.size(); ++at) {
        // Only a token some start tag names can close one: looked up before it is parsed.
        auto starts = closedBy.find(TokenSerialOf(tokens[at]));
        // A token is tested as an end tag before it is registered as a start tag, so only an end
        // tag that comes after its start tag pairs with it. If a start tag stands twice before one
        // end tag, the first copy goes and the second stays.
        if (starts != closedBy.end() && !starts->second.empty() && IsEndTag(tokens[at])) {
            removed[starts->second.front()] = removed[at] = true;
            starts->second.erase(starts->second.begin());
        }
        Token closing = 0;
        if (EndTagOf(tokens[at], &closing)) closedBy[TokenSerialOf(closing)].push_back(at);
    }
    // Compacts in place: kept never passes i, so no token is overwritten before it is read.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!removed[i]) tokens[kept++] = tokens[i];
    }
    tokens.resize(kept);
}

std::vector<Token> HTMLStateRecord::SentenceTokens(Token closing) const {
    std::vector<Token> tokens;
    const std::int64_t at = Find(closing);
    if (at == kNone) return tokens;
    for (std::int64_t before = at - 1; before >= 0; --before) {
        const Token token = entries_[before].token;
        if (TokenTypeOf(token) == tokentype::EndOfSentence) break;
        tokens.push_back(token);
    }
    std::reverse(tokens.begin(), tokens.end());
    return tokens;
}

void HTMLStateRecord::ForgetBefore(Token closing, const std::vector<Token>& held, std::vector<Token>& dropped) {
    // The walks back from newer entries stop at a sentence's end, so one
    // kept as the boundary hides what went before it.
    const std::int64_t boundary = Find(closing);
    if (boundary == kNone || TokenTypeOf(entries_[boundary].token) != tokentype::EndOfSentence) return;
    constexpr std::size_t kSlack = 1024;
    // With 500 entries kept last time, nothing happens below 2024. Each pass therefore follows at
    // least kept + 1024 new entries, which keeps the cost per token low.
    if (entries_.size() < 2 * keptLastTime_ + kSlack) return;

    std::vector<bool> keep(entries_.size(), false);
    std::vector<std::int64_t> work;
    // Marks an entry once and queues it, so the loop below reaches everything that kept entries
    // refer to and still ends.
    const auto mark = [&](std::int64_t at) {
        if (at == kNone || keep[static_cast<std::size_t>(at)]) return;
        keep[static_cast<std::size_t>(at)] = true;
        work.push_back(at);
    };
    for (auto at = boundary; at < static_cast<std::int64_t>(entries_.size()); ++at) mark(at);
    mark(current_);
    if (TokenTypeOf(pending_) != 0) mark(Find(pending_));
    for (Token token : held) mark(Find(token));
    while (!work.empty()) {
        const Entry& entry = entries_[static_cast<std::size_t>(work.back())];
        work.pop_back();
        mark(entry.parent);
        const std::uint32_t serial = TokenSerialOf(entry.token);
        // The newest entry of the same serial is kept too. Otherwise the rebuilt index would send
        // Find to an older entry with a different parent.
        mark(Find(entry.token));
        if (auto end = endTags_.find(serial); end != endTags_.end()) mark(Find(end->second));
        if (auto next = attached_.find(serial); next != attached_.end()) mark(Find(next->second));
    }

    std::vector<std::int64_t> moved(entries_.size(), kNone);
    std::vector<Entry> kept;
    for (std::size_t at = 0; at < entries_.size(); ++at) {
        if (!keep[at]) continue;
        moved[at] = static_cast<std::int64_t>(kept.size());
        kept.push_back(entries_[at]);
    }
    for (Entry& entry : kept) {
        // Parents of kept entries were marked above, so moved holds a real index for each of them.
        // The relative order of entries is preserved, which the backward walks rely on.
        if (entry.parent != kNone) entry.parent = moved[static_cast<std::size_t>(entry.parent)];
    }
    if (current_ != kNone) current_ = moved[static_cast<std::size_t>(current_)];
    index_.clear();
    for (std::size_t at = 0; at < kept.size(); ++at) index_[TokenSerialOf(kept[at].token)] = static_cast<std::int64_t>(at);
    // This needs the index just rebuilt and the old entries_ still in place: a token is reported
    // only if no kept entry has its serial.
    for (std::size_t at = 0; at < entries_.size(); ++at) {
        if (!keep[at] && !Holds(entries_[at].token)) dropped.push_back(entries_[at].token);
    }
    std::erase_if(endTags_, [this](const auto& item) { return index_.count(item.first) == 0; });
    std::erase_if(attached_, [this](const auto& item) { return index_.count(item.first) == 0; });
    entries_ = std::move(kept);
    keptLastTime_ = entries_.size();
}

// Not a pure query: with a generator set and nothing pending, each call makes a new token and may
// write to the text store.
std::vector<Token> HTMLStateRecord::Snapshot() {
    std::vector<Token> tokens;
    if (current_ == kNone) return tokens;
    OpenChain(entries_[current_].token, tokens);
    tokens.push_back(entries_[current_].token);
    if (TokenTypeOf(pending_) == 0 && generator_ != nullptr) {
        const Token empty = generator_->NewToken(tokentype::Word);
        if (store_ != nullptr) store_->SetText(empty, u"");
        tokens.push_back(empty);
    }
    return tokens;
}

std::vector<std::u16string> HTMLStateRecord::SnapshotTexts() {
    std::vector<std::u16string> texts;
    for (Token token : Snapshot()) {
        std::u16string_view text = TextOf(token);
        while (!text.empty() && std::iswspace(static_cast<wint_t>(text.front()))) text.remove_prefix(1);
        texts.emplace_back(text);
    }
    return texts;
}

void HTMLStateRecord::LoadSnapshot(const std::vector<std::u16string>& texts) {
    entries_.clear();
    index_.clear();
    endTags_.clear();
    attached_.clear();
    tooDeep_.clear();
    pending_ = kNoPending;
    current_ = kNone;
    keptLastTime_ = 0;
    // Without a generator or a store the record is left empty, not as it was before.
    if (generator_ == nullptr || store_ == nullptr) return;
    std::vector<Token> loaded;
    for (const std::u16string& text : texts) {
        if (text.empty()) continue;
        int kind = -1;
        std::uint32_t type = tokentype::Word;
        if (tags_->ParseMarkup(text, nullptr, &kind)) {
            type = kind == MarkupTags::kEndTag     ? tokentype::MarkupEndTag
                   : kind == MarkupTags::kStartTag ? tokentype::MarkupStartTag
                                                   : tokentype::MarkupReference;
        }
        const Token token = generator_->NewToken(type);
        // The text must be stored before Record, which parses it to tell whether the token opens
        // or closes an element.
        store_->SetText(token, text);
        Record(token);
        loaded.push_back(token);
    }
    // Record links an end tag only to an element it finds open. This pass also links the remaining
    // pairs among the saved texts. A link already made is kept, and otherwise the first later end
    // tag wins.
    for (std::size_t later = 0; later < loaded.size(); ++later) {
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            if (tags_->IsEndTagOf(TextOf(loaded[earlier]), TextOf(loaded[later]))) {
                endTags_.emplace(TokenSerialOf(loaded[earlier]), loaded[later]);
            }
        }
    }
    // The closing EndOfSentence is a barrier: CloseElement stops there, so closing a restored
    // element does not link its start tag for output again, and SentenceTokens does not reach back
    // into the saved markup.
    Record(generator_->NewToken(tokentype::EndOfSentence));
}

HTMLStateRecorder::HTMLStateRecorder(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator,
                                     TokenTextStore* store, HTMLStateRecord* record)
    : tags_(tags), record_(record) {
    SetLink(upstream);
    SetTokenIdGenerator(generator);
    SetTokenTextStore(store);
}

namespace {

// Whether the text holds the word, both upper-cased (ASCII letters).
bool ContainsIgnoringCase(std::u16string_view text, std::u16string_view word) {
    auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
    // Both sides are folded, so a word given in mixed case matches as well. Other characters
    // compare as they are.
    std::u16string folded(text);
    std::u16string wanted(word);
    std::transform(folded.begin(), folded.end(), folded.begin(), upper);
    std::transform(wanted.begin(), wanted.end(), wanted.begin(), upper);
    return folded.find(wanted) != std::u16string::npos;
}

}  // namespace

// Tokens that are not markup, and markup without text, are recorded because no tag rule can be
// applied to them.
bool HTMLStateRecorder::IsRecordedTag(Token token) const {
    if (!tags_->IsMarkupToken(token)) return true;
    std::u16string_view text;
    if (!tags_->TokenText(token, &text)) return true;
    const MarkupSchemeTagSets* entry = tags_->FindTagEntry(text);
    if (entry != nullptr && entry->DontCopy) return false;
    if (record_->LineRules() == MarkupLineRules::kAddIn && TokenTypeOf(token) == tokentype::MarkupStartTag &&
        tags_->HasTagName(text, u"META") &&
        (ContainsIgnoringCase(text, u"CHARSET") || ContainsIgnoringCase(text, u"ms.locale"))) {
        return false;
    }
    return true;
}

Token HTMLStateRecorder::NextToken() {
    const Token token = Link()->NextToken();
    // An unrecorded token still goes downstream unchanged. Recording happens before the return, so
    // the consumer can already query the record for the token it receives.
    if (IsRecordedTag(token)) record_->Record(token);
    return token;
}

}  // namespace mv
