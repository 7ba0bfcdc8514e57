/*
 * Puts a page's markup back around the words of its translation, one sentence at a time. FillQueue
 * gathers tokens up to a closing one, ProcessSentence writes the words into sentence_ and
 * AddUnplacedMarkup adds recorded markup that found no place; NextToken then hands out the result
 * from output_. Before a word is written, MoveTo closes and opens elements until those open in the
 * output match those around the word's source in the state record. outputState_ carries the open
 * elements from one step to the next, while the correspondence indexes, placedInWords_ and
 * elementsWithText_ must be filled before the first word of a sentence is emitted.
 */
#include "engine/pipeline/markup/html_annotator.h"

#include <algorithm>
#include <cwctype>

#include "engine/pipeline/compound_token_database.h"
#include "engine/pipeline/markup/html_start_of_body_filter.h"
#include "engine/pipeline/markup/html_state_record.h"
#include "engine/pipeline/markup/markup_tags.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_helpers.h"

namespace mv {
namespace {

// The token types that end a batch in FillQueue. An end of file or a cancel closes one too, so the
// read loop cannot run past the end of the input waiting for a sentence end.
bool IsClosing(Token token) {
    const std::uint32_t type = TokenTypeOf(token);
    return type == tokentype::EndOfSentence || type == tokentype::EndOfFile || type == tokentype::UserCancel ||
           type == tokentype::SkippedSent;
}

// Only ideographic commas and stops and the full-width ! , . : ; ?
bool IsJapanesePunctuation(std::u16string_view text) {
    constexpr std::u16string_view kMarks = u"\u3001\u3002\uFF01\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F";
    // Each unit has to be one of the marks, so a run of two stops passes while a stop followed by
    // a bracket does not. Empty text is refused explicitly because the search alone would accept
    // it.
    return !text.empty() && text.find_first_not_of(kMarks) == std::u16string_view::npos;
}

// Gives constant-time membership tests by serial for MoveTo and AddUnplacedMarkup. A token that
// stands in the list twice, such as a reopened start tag, counts once.
std::unordered_set<std::uint32_t> SerialsOf(const std::vector<Token>& tokens) {
    std::unordered_set<std::uint32_t> serials;
    serials.reserve(tokens.size());
    for (Token token : tokens) serials.insert(TokenSerialOf(token));
    return serials;
}

}  // namespace

// The tags and the record are used without a null test, so both must be given. A null
// correspondence map is allowed: words are then their own sources wherever the record knows them.
HTMLAnnotator::HTMLAnnotator(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator,
                             TokenTextStore* store, CorrespondenceMap* correspondences, HTMLStateRecord* record)
    : tags_(tags), correspondences_(correspondences), record_(record) {
    SetLink(upstream);
    SetTokenIdGenerator(generator);
    SetTokenTextStore(store);
}

// Markup with no stored text, or text the tag table cannot parse, fails this test and is handled
// like a word: it is written where it arrives instead of being placed again from the record.
bool HTMLAnnotator::IsParseableMarkup(Token token) const {
    std::u16string_view text;
    return tags_->IsMarkupToken(token) && tokenTextStore_ != nullptr &&
           !(text = tokenTextStore_->TextOf(token)).empty() && tags_->ParseMarkup(text, nullptr, nullptr);
}

void HTMLAnnotator::SetElementState(const std::vector<Token>& tokens) {
    // Forces the next MoveTo to compare element by element, since the remembered chain key says
    // nothing about a state set from outside.
    outputChainKnown_ = false;
    outputState_ = tokens;
    // The list may end with the text token it was taken for; that token is no element and must not
    // be closed later.
    if (!outputState_.empty() && !IsParseableMarkup(outputState_.back())) outputState_.pop_back();
}

Token HTMLAnnotator::NextToken() {
    while (output_.empty()) FillQueue();
    const Token token = output_.front();
    output_.pop_front();
    return token;
}

// Reads one batch and turns it into output. The steps depend on their order: AddUnplacedMarkup can
// tell what is missing only once sentence_ holds the finished words, and the element state is
// restored after both have used it. The output can stay empty when the batch has to wait for a
// later one, which is why NextToken calls this in a loop.
void HTMLAnnotator::FillQueue() {
    Token closing = 0;
    do {
        closing = Link()->NextToken();
        input_.push_back(closing);
    } while (!IsClosing(closing));
    placedInWords_.clear();
    returnTo_ = 0;
    ProcessSentence(closing);
    AddUnplacedMarkup(closing);
    output_.insert(output_.end(), sentence_.begin(), sentence_.end());
    sentence_.clear();
    RestoreElementState();
}

// Orders tokens by creation, which for start tags is the order they were opened in. MoveTo relies
// on this to open outer elements first and close inner ones first. Without a generator the serials
// alone decide.
void HTMLAnnotator::SortAsMade(std::vector<Token>& tokens) const {
    if (tokenIdGenerator_ == nullptr) {
        std::sort(tokens.begin(), tokens.end(), [](Token a, Token b) { return TokenSerialOf(a) < TokenSerialOf(b); });
        return;
    }
    std::sort(tokens.begin(), tokens.end(), [this](Token a, Token b) { return tokenIdGenerator_->MadeBefore(a, b); });
}

void HTMLAnnotator::IndexCorrespondences() {
    sourceOfTarget_.clear();
    correspondenceOfTarget_.clear();
    if (current_ == nullptr) return;
    for (std::size_t at = 0; at < current_->size(); ++at) {
        const WordCorrespondence& correspondence = (*current_)[at];
        // The first source token stands for the whole correspondence. Zero records that the target
        // is known but has no source, which SourceOf treats differently from a target that is not
        // in the index.
        const Token source = correspondence.sourceTokens.empty() ? 0 : correspondence.sourceTokens.front();
        // The first correspondence that holds a target token speaks for it.
        for (Token target : correspondence.targetTokens) {
            sourceOfTarget_.emplace(TokenSerialOf(target), source);
            correspondenceOfTarget_.emplace(TokenSerialOf(target), at);
        }
    }
}

// Splits a target's source tokens into runs that share an element chain, and returns nothing
// unless there are at least two runs. Sources "foo" and "bar" in one link followed by "baz"
// outside it give the runs "foobar" and "baz", each with its first source token as the key. Markup
// and tokens the record does not know are passed over without ending a run.
std::vector<HTMLAnnotator::SourceRun> HTMLAnnotator::RunsAcrossElements(Token target) const {
    std::vector<SourceRun> runs;
    if (tokenTextStore_ == nullptr || tokenIdGenerator_ == nullptr) return runs;
    auto found = correspondenceOfTarget_.find(TokenSerialOf(target));
    if (found == correspondenceOfTarget_.end()) return runs;
    const std::vector<Token>& sources = (*current_)[found->second].sourceTokens;
    if (sources.size() < 2) return runs;
    HTMLStateRecord::ChainKey last;
    bool any = false;
    bool several = false;
    for (Token source : sources) {
        HTMLStateRecord::ChainKey chain;
        if (tags_->IsMarkupToken(source) || !record_->ChainOf(source, &chain)) continue;
        if (!any || !(chain == last)) {
            // Becomes true at the second run: when the first one starts, any is still false.
            several = several || any;
            runs.push_back({source, {}});
        }
        runs.back().text += tokenTextStore_->TextOf(source);
        last = chain;
        any = true;
    }
    if (!several) runs.clear();
    return runs;
}

// Works out, before anything is written, which elements will hold words of this sentence, and
// which markup will be written inside a word. EmitAcrossElements needs the first to decide whether
// an element would come out empty; Emit and AddAttachedMarkup need the second so that they do not
// write that markup early.
void HTMLAnnotator::FindElementsWithText(const std::vector<Token>& targets) {
    elementsWithText_.clear();
    std::vector<Token> chain;
    const auto add = [&](Token source) {
        if (!record_->OpenChain(source, chain)) return;
        for (Token element : chain) elementsWithText_.insert(TokenSerialOf(element));
    };
    for (Token target : targets) {
        if (tags_->IsMarkupToken(target)) continue;
        const std::vector<SourceRun> runs = RunsAcrossElements(target);
        Token source = 0;
        if (runs.empty()) {
            if (SourceOf(target, &source)) add(source);
            // Markup a word holds comes out with it, not before other words.
            for (Token part : InnerMarkupOf(target, &source)) {
                if (tags_->IsMarkupToken(part)) placedInWords_.insert(TokenSerialOf(part));
            }
            continue;
        }
        // A target that holds its pieces fills each of their elements.
        std::u16string whole;
        for (const SourceRun& run : runs) whole += run.text;
        // This has to be the same test as in EmitAcrossElements. If the pieces are not found in
        // the target, the word will stand in the first run's elements alone, so the others must
        // not be counted as filled.
        if (tokenTextStore_->TextOf(target).find(whole) != std::u16string_view::npos) {
            for (const SourceRun& run : runs) add(run.first);
        } else {
            add(runs.front().first);
        }
    }
}

// Finds the source token whose elements a target belongs in. A false result means the token has no
// place of its own and stays in whatever elements are open.
bool HTMLAnnotator::SourceOf(Token token, Token* source) const {
    if (current_ == nullptr) return false;
    auto found = sourceOfTarget_.find(TokenSerialOf(token));
    if (found != sourceOfTarget_.end()) {
        // A target listed with no source must not fall through to the test below and become its
        // own source.
        if (found->second == 0) return false;
        *source = found->second;
        return true;
    }
    // A word the translator let through untranslated is its own source: it
    // stays inside the elements that held it.
    HTMLStateRecord::ChainKey chain;
    if (!tags_->IsMarkupToken(token) && record_->ChainOf(token, &chain)) {
        *source = token;
        return true;
    }
    return false;
}

void HTMLAnnotator::ProcessSentence(Token closing) {
    std::vector<WordCorrespondence>* found = &noCorrespondences_;
    if (correspondences_ != nullptr) {
        auto entry = correspondences_->find(TokenSerialOf(closing));
        if (entry == correspondences_->end()) {
            const std::uint32_t type = TokenTypeOf(closing);
            // With no entry for an end of sentence, the whole input stays queued and is processed
            // with the next batch. Any other closing token is taken out and written at once, so an
            // end of file still reaches the consumer.
            if (type != tokentype::EndOfSentence) {
                input_.pop_back();
                // Drops the previous sentence's index so that Emit does not look up the closing
                // token in it.
                current_ = nullptr;
                sourceOfTarget_.clear();
                Emit(closing);
            }
            // Anything else waits for the next sentence.
            return;
        }
        found = &entry->second;
    }
    current_ = found;
    IndexCorrespondences();
    FindElementsWithText(std::vector<Token>(input_.begin(), input_.end()));

    // Leading tokens without a source wait here until the first token with one has opened its
    // elements. An opening bracket added by the translation before a linked word thus comes out
    // inside the link, not before it.
    std::vector<Token> held;
    while (!input_.empty()) {
        const Token first = input_.front();
        const std::uint32_t type = TokenTypeOf(first);
        if (type == tokentype::EndOfSentence || type == tokentype::EndOfFile || type == tokentype::SkippedSent ||
            IsParseableMarkup(first)) {
            break;
        }
        Token source = 0;
        // The index is tested as well as SourceOf because a target listed with no source is known
        // to the translation and does not wait.
        if (sourceOfTarget_.count(TokenSerialOf(first)) != 0 || SourceOf(first, &source)) break;
        held.push_back(first);
        input_.pop_front();
    }

    bool first = true;
    while (!input_.empty()) {
        const Token token = input_.front();
        input_.pop_front();
        // Markup arriving with the words is dropped here; tags are written from the state record,
        // by MoveTo, AddAttachedMarkup or AddUnplacedMarkup. Passing it on as well would write it
        // twice.
        if (IsParseableMarkup(token)) continue;
        Token own = 0;
        const std::uint32_t kind = TokenTypeOf(token);
        // EmitAcrossElements may have left the output inside a later element. A following token
        // without a source would be written there, so the output first returns to the target's
        // elements. The request holds for one token and is then cleared.
        if (returnTo_ != 0 && kind != tokentype::EndOfSentence && kind != tokentype::EndOfFile &&
            !SourceOf(token, &own)) {
            MoveTo(returnTo_);
        }
        returnTo_ = 0;
        Transition(token);
        if (first) {
            for (Token waiting : held) Emit(waiting);
            first = false;
        }
        const std::vector<SourceRun> runs = RunsAcrossElements(token);
        Token source = 0;
        std::vector<Token> parts;
        if (!runs.empty()) {
            EmitAcrossElements(token, runs);
        } else if (!(parts = InnerMarkupOf(token, &source)).empty()) {
            EmitWithInnerMarkup(token, source, parts);
        } else {
            Emit(token);
        }
    }
    // No token had a source or closed the batch, so the waiting ones go into the elements already
    // open.
    if (first) {
        for (Token waiting : held) Emit(waiting);
    }
}

void HTMLAnnotator::Transition(Token token) {
    Token source = token;
    const std::uint32_t type = TokenTypeOf(token);
    // A token without a source changes nothing and stays in the current elements. Sentence and
    // file ends skip the lookup and use their own record entry, so elements that close before the
    // end are closed.
    if (type != tokentype::EndOfSentence && type != tokentype::EndOfFile && !SourceOf(token, &source)) return;
    // The translation's own stops and commas follow the words before them,
    // and a sentence's end holds no words: neither opens again an element
    // the sentence has already written and closed (a period moved out of a
    // link's or an emphasis's end, a link whose words came earlier).
    const bool ownPunctuation = source != token && !tags_->IsMarkupToken(token) &&
                                IsJapanesePunctuation(tokenTextStore_->TextOf(token));
    const bool end = type == tokentype::EndOfSentence || type == tokentype::EndOfFile;
    MoveTo(source, !ownPunctuation && !end);
}

void HTMLAnnotator::EmitAcrossElements(Token target, const std::vector<SourceRun>& runs) {
    // A copy, because the target's own text is overwritten with the first piece before the later
    // pieces are cut.
    const std::u16string text(tokenTextStore_->TextOf(target));
    std::u16string whole;
    for (const SourceRun& run : runs) whole += run.text;
    const std::size_t at = text.find(whole);
    if (at != std::u16string::npos) {
        // The target is its source's pieces (a name, a path, a version):
        // each piece goes back into its own elements, the target's token
        // keeping the first and new tokens made for the others. What the
        // target adds around them goes with the first and the last piece.
        std::vector<Token>& targets = (*current_)[correspondenceOfTarget_.at(TokenSerialOf(target))].targetTokens;
        // Cut positions for the pieces. For the target "(foobar)" with runs "foo" and "bar", the
        // match is at 1 and the bounds are 0, 4 and 8, which gives "(foo" and "bar)".
        std::vector<std::size_t> bounds{0};
        std::size_t offset = at;
        for (std::size_t i = 0; i + 1 < runs.size(); ++i) bounds.push_back(offset += runs[i].text.size());
        bounds.push_back(text.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const std::u16string piece = text.substr(bounds[i], bounds[i + 1] - bounds[i]);
            Token made = target;
            if (i == 0) {
                tokenTextStore_->SetText(target, piece);
            } else {
                made = tokenIdGenerator_->NewToken(tokentype::Word);
                tokenTextStore_->SetText(made, piece);
                // The new token joins the correspondence's targets, so the translation's record
                // still covers all the pieces of the word.
                targets.push_back(made);
            }
            MoveTo(runs[i].first);
            // EmitText takes the run's source as key because a token made here is not in the index
            // and SourceOf could not find it.
            EmitText(made, runs[i].first);
        }
        return;
    }
    // A translation of pieces in several elements stays in the elements of
    // its first piece; an element that no word of the sentence stands in
    // keeps its own source text rather than coming out empty.
    Transition(target);
    Emit(target);
    bool kept = false;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        std::vector<Token> chain;
        if (!record_->OpenChain(runs[i].first, chain) || chain.empty()) continue;
        const std::uint32_t element = TokenSerialOf(chain.back());
        if (elementsWithText_.count(element) != 0) continue;
        if (std::all_of(runs[i].text.begin(), runs[i].text.end(),
                        [](char16_t unit) { return std::iswspace(static_cast<wint_t>(unit)); })) {
            continue;
        }
        // Marks the elements as filled, so a later run in the same element is not written as
        // source text a second time.
        for (Token around : chain) elementsWithText_.insert(TokenSerialOf(around));
        const Token text = tokenIdGenerator_->NewToken(tokentype::Word);
        tokenTextStore_->SetText(text, runs[i].text);
        MoveTo(runs[i].first);
        EmitText(text, runs[i].first);
        kept = true;
    }
    // A word right after it that has no source of its own goes with the target.
    if (kept) returnTo_ = runs.front().first;
}

// Returns the pieces of a source word that holds markup, or nothing when the word can be written
// whole. With the parts b, "foo", i, "bar", /i the unmatched b is trimmed from the front and
// "foo", i, "bar", /i remain. An unmatched tag in the middle rejects the whole word, because
// writing it there would break the nesting.
std::vector<Token> HTMLAnnotator::InnerMarkupOf(Token target, Token* source) const {
    std::vector<Token> parts;
    if (innerMarkup_ == nullptr || tokenTextStore_ == nullptr || tokenIdGenerator_ == nullptr ||
        tags_->IsMarkupToken(target) || !SourceOf(target, source) || !innerMarkup_->GetComponents(*source, parts)) {
        return {};
    }
    // Only markup the record keeps comes back, and only elements that open
    // and close inside the word (or hold nothing) are put back into it.
    std::vector<Token> markup;
    std::vector<Token> kept;
    for (Token part : parts) {
        if (TokenTypeOf(part) == tokentype::Word && !tags_->IsMarkupToken(part)) {
            kept.push_back(part);
        } else if (IsParseableMarkup(part) && record_->Holds(part)) {
            kept.push_back(part);
            markup.push_back(part);
        }
    }
    if (markup.empty()) return {};
    // From here on markup lists just the tags without a partner, while kept still holds everything
    // in order.
    record_->RemoveMatchedPairs(markup);
    // Markup at the word's ends that pairs with nothing inside it stays outside.
    while (!kept.empty() && !markup.empty() && kept.back() == markup.back() && !record_->IsEmptyElement(kept.back())) {
        kept.pop_back();
        markup.pop_back();
    }
    while (!kept.empty() && !markup.empty() && kept.front() == markup.front() &&
           !record_->IsEmptyElement(kept.front())) {
        kept.erase(kept.begin());
        markup.erase(markup.begin());
    }
    for (Token left : markup) {
        if (!record_->IsEmptyElement(left)) return {};
    }
    if (std::none_of(kept.begin(), kept.end(), [&](Token part) { return tags_->IsMarkupToken(part); })) return {};
    return kept;
}

void HTMLAnnotator::EmitWithInnerMarkup(Token target, Token source, const std::vector<Token>& parts) {
    const std::u16string text(tokenTextStore_->TextOf(target));
    const std::u16string_view word = tokenTextStore_->TextOf(source);
    const std::size_t at = word.empty() ? std::u16string::npos : text.find(word);
    // Makes a word token for a piece and adds it to the target's correspondence.
    const auto made = [&](std::u16string_view piece) {
        const Token token = tokenIdGenerator_->NewToken(tokentype::Word);
        tokenTextStore_->SetText(token, piece);
        auto found = correspondenceOfTarget_.find(TokenSerialOf(target));
        if (found != correspondenceOfTarget_.end()) (*current_)[found->second].targetTokens.push_back(token);
        return token;
    };
    const auto isText = [&](Token part) { return TokenTypeOf(part) == tokentype::Word && !tags_->IsMarkupToken(part); };
    if (at != std::u16string::npos) {
        // The target is the word itself: cut at the same places, what the
        // target adds before and after going with the first and last piece.
        // What the target adds before and after the word goes with its
        // first and last piece, or stands apart where markup ends the word.
        std::vector<Token> items(parts);
        std::vector<std::u16string> texts(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            if (isText(items[i])) texts[i] = tokenTextStore_->TextOf(items[i]);
        const std::u16string before = text.substr(0, at);
        const std::u16string after = text.substr(std::min(text.size(), at + word.size()));
        if (isText(items.front())) {
            texts.front() = before + texts.front();
        } else if (!before.empty()) {
            // Zero marks added text that has no part of its own, as when the word begins with a
            // tag. The loop below must test for it before treating an item as markup.
            items.insert(items.begin(), 0);
            texts.insert(texts.begin(), before);
        }
        if (isText(items.back()) && items.back() != 0) {
            texts.back() += after;
        } else if (!after.empty()) {
            items.push_back(0);
            texts.push_back(after);
        }
        AddAttachedMarkup(source);
        bool first = true;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] != 0 && !isText(items[i])) {
                PlaceInWord(items[i]);
            } else if (first) {
                // The first text piece keeps the target's token and later ones get new tokens, so
                // the target appears exactly once in the output.
                tokenTextStore_->SetText(target, texts[i]);
                sentence_.push_back(target);
                first = false;
            } else {
                sentence_.push_back(made(texts[i]));
            }
        }
        return;
    }
    // A translated word: the inner elements follow it with their own text,
    // rather than coming out empty.
    Emit(target);
    int depth = 0;
    for (Token part : parts) {
        if (isText(part)) {
            // Text outside the inner elements is already covered by the translation and is left
            // out. With the parts "foo", i, "bar", /i the output is the translated word, then i,
            // "bar" and /i.
            if (depth > 0) sentence_.push_back(made(tokenTextStore_->TextOf(part)));
            continue;
        }
        PlaceInWord(part);
        if (record_->EndTagOf(part, nullptr)) {
            ++depth;
        } else if (record_->IsEndTag(part)) {
            --depth;
        }
    }
}

// Brings the open elements in line with those around the source. With A and B open and A and C
// wanted, it writes the end of B, then the start of C, and leaves A alone. With reopen false,
// elements already written in this sentence and since closed are not opened again. A source the
// record does not know leaves everything as it is.
void HTMLAnnotator::MoveTo(Token source, bool reopen) {
    HTMLStateRecord::ChainKey chain;
    if (!record_->ChainOf(source, &chain)) return;
    if (outputChainKnown_ && chain == outputChain_) return;
    std::vector<Token> wanted;
    record_->OpenChain(source, wanted);

    record_->RemoveMatchedPairs(wanted);
    SortAsMade(wanted);
    std::vector<Token> open = outputState_;
    record_->RemoveMatchedPairs(open);
    SortAsMade(open);
    if (!reopen) {
        const std::unordered_set<std::uint32_t> openNow = SerialsOf(open);
        const std::unordered_set<std::uint32_t> written = SerialsOf(sentence_);
        // Drops wanted elements that are closed now but already stand in the sentence. If this
        // removes one, the output no longer matches the source's chain, so the chain is not
        // remembered and the next word from the same place gets a full comparison.
        const bool dropped = std::erase_if(wanted, [&](Token element) {
                                 const std::uint32_t serial = TokenSerialOf(element);
                                 return openNow.count(serial) == 0 && written.count(serial) != 0;
                             }) != 0;
        reopen = !dropped;
    }
    const std::unordered_set<std::uint32_t> wantedSerials = SerialsOf(wanted);
    const std::unordered_set<std::uint32_t> openSerials = SerialsOf(open);

    // Runs backwards so that inner elements close before outer ones. The recorded end tag is
    // preferred; one is made only for an element that has none in the record and can have one.
    for (auto element = open.rbegin(); element != open.rend(); ++element) {
        if (wantedSerials.count(TokenSerialOf(*element)) != 0) continue;
        Token endTag = 0;
        if (record_->EndTagOf(*element, &endTag)) {
            Emit(endTag);
            continue;
        }
        if (TokenTypeOf(*element) == tokentype::Bad || record_->IsEmptyElement(*element)) continue;
        const std::u16string text = tags_->EndTagFor(*element);
        if (text.empty()) continue;
        const Token made = tokenIdGenerator_->NewToken(tokentype::MarkupEndTag);
        tokenTextStore_->SetText(made, text);
        Emit(made);
    }
    for (Token element : wanted) {
        if (openSerials.count(TokenSerialOf(element)) == 0) Emit(element);
    }
    outputState_ = std::move(wanted);
    outputChain_ = chain;
    outputChainKnown_ = reopen;
}

// Writes a token after the markup attached to its key in the record. A word uses its source as
// key, and an end tag uses the end tag of the element around it when there is one. Unknown tags
// and empty elements are written once at most, even when a later MoveTo asks for them again.
void HTMLAnnotator::Emit(Token token) {
    if (TokenTypeOf(token) == tokentype::Bad || record_->IsEmptyElement(token)) {
        if (!emittedOnce_.insert(TokenSerialOf(token)).second) return;
    }
    Token key = token;
    if (record_->IsEndTag(token)) {
        std::vector<Token> chain;
        Token parentEnd = 0;
        if (record_->OpenChain(token, chain) && !chain.empty() && record_->EndTagOf(chain.back(), &parentEnd)) {
            key = parentEnd;
        }
    } else if (!tags_->IsMarkupToken(token)) {
        SourceOf(token, &key);
    }
    // PlaceInWord writes this markup directly at its position in the word, so it is refused here.
    if (placedInWords_.count(TokenSerialOf(token)) != 0) return;
    AddAttachedMarkup(key);
    sentence_.push_back(token);
}

void HTMLAnnotator::EmitText(Token token, Token key) {
    AddAttachedMarkup(key);
    sentence_.push_back(token);
}

void HTMLAnnotator::AddAttachedMarkup(Token key) {
    std::vector<Token> markup;
    record_->AttachedMarkup(key, markup);
    for (Token token : markup) {
        if (placedInWords_.count(TokenSerialOf(token)) == 0) sentence_.push_back(token);
    }
}

void HTMLAnnotator::PlaceInWord(Token markup) {
    placedInWords_.insert(TokenSerialOf(markup));
    sentence_.push_back(markup);
}

// Adds the recorded markup that no word brought with it, so that tags are not lost when the
// translation drops or reorders words. What stood before the first visible source text goes to the
// front of the sentence, the rest to its end. With a before the text and b and c after it, the
// result is a, the words, b, c and the closing token.
void HTMLAnnotator::AddUnplacedMarkup(Token closing) {
    const std::vector<Token> recorded = record_->SentenceTokens(closing);
    std::vector<Token> unplaced;
    std::set<std::uint32_t> afterText;
    const std::unordered_set<std::uint32_t> placed = SerialsOf(sentence_);
    bool textSeen = false;
    for (Token token : recorded) {
        if (!IsParseableMarkup(token)) {
            const std::u16string_view text = tokenTextStore_->TextOf(token);
            textSeen = textSeen || std::any_of(text.begin(), text.end(), [](char16_t unit) {
                           return !std::iswspace(static_cast<wint_t>(unit));
                       });
            continue;
        }
        if (placed.count(TokenSerialOf(token)) != 0) continue;
        unplaced.push_back(token);
        if (textSeen) afterText.insert(TokenSerialOf(token));
    }
    SortAsMade(unplaced);
    KeepUnrenderedElementsInPlace(recorded, unplaced, afterText);
    std::size_t front = 0;
    // Markup that belongs at the end goes just before the closing token:
    // the sink writes a sentence up to its closing token, and nothing after
    // the last one.
    const bool closed = !sentence_.empty() && TokenSerialOf(sentence_.back()) == TokenSerialOf(closing);
    for (Token token : unplaced) {
        if (afterText.count(TokenSerialOf(token)) == 0) {
            // The counter moves on with each insertion, which keeps several front tags in their
            // original order.
            sentence_.insert(sentence_.begin() + static_cast<std::ptrdiff_t>(front++), token);
        } else if (closed) {
            sentence_.insert(sentence_.end() - 1, token);
        } else {
            sentence_.push_back(token);
        }
    }
}

// Decides what becomes of start and end tags that are both unplaced. Links keep their source text,
// named anchors stay empty and other pairs are dropped; markup without an unplaced partner is kept
// as it is. The list must be sorted by creation, so that a start tag is met before its end tag and
// can claim it.
void HTMLAnnotator::KeepUnrenderedElementsInPlace(const std::vector<Token>& recorded, std::vector<Token>& unplaced,
                                                  std::set<std::uint32_t>& afterText) {
    std::unordered_map<std::uint32_t, std::size_t> unplacedAt;
    for (std::size_t at = 0; at < unplaced.size(); ++at) unplacedAt.emplace(TokenSerialOf(unplaced[at]), at);
    std::vector<Token> kept;
    std::unordered_set<std::uint32_t> paired;
    for (Token token : unplaced) {
        if (paired.count(TokenSerialOf(token)) != 0) continue;
        Token endTag = 0;
        const bool pair = record_->IsStartTag(token) && record_->EndTagOf(token, &endTag) &&
                          unplacedAt.count(TokenSerialOf(endTag)) != 0;
        if (!pair) {
            kept.push_back(token);
            continue;
        }
        paired.insert(TokenSerialOf(endTag));
        const std::u16string_view tag = tokenTextStore_->TextOf(token);
        std::size_t valueAt = 0;
        std::size_t valueLength = 0;
        if (FindAttributeValue(tag, u"HREF", &valueAt, &valueLength)) {
            // A link keeps its own source text rather than coming out empty.
            std::u16string text;
            bool inside = false;
            for (Token source : recorded) {
                if (TokenSerialOf(source) == TokenSerialOf(endTag)) break;
                // Collects the text between the link's two tags, leaving out nested markup. The
                // flag is set after this test, so the start tag itself is not included.
                if (inside && !tags_->IsMarkupToken(source) && IsTextTokenType(TokenTypeOf(source))) {
                    text += tokenTextStore_->TextOf(source);
                }
                inside = inside || TokenSerialOf(source) == TokenSerialOf(token);
            }
            const std::size_t first = text.find_first_not_of(u" \t\r\n");
            kept.push_back(token);
            if (first != std::u16string::npos) {
                const Token made = tokenIdGenerator_->NewToken(tokentype::Word);
                tokenTextStore_->SetText(made, text.substr(first, text.find_last_not_of(u" \t\r\n") + 1 - first));
                kept.push_back(made);
            }
            kept.push_back(endTag);
        } else if (FindAttributeValue(tag, u"NAME", &valueAt, &valueLength) ||
                   FindAttributeValue(tag, u"ID", &valueAt, &valueLength)) {
            // A place links lead to stays, empty.
            kept.push_back(token);
            kept.push_back(endTag);
        }
        // Anything else (emphasis, a variable) has no words to stand around.
    }
    // A pair stays together where its start tag stood: before or after the
    // sentence's text, not around it.
    for (std::size_t at = 0; at < kept.size(); ++at) {
        if (!record_->IsStartTag(kept[at]) || !record_->EndTagOf(kept[at], nullptr)) continue;
        const bool after = afterText.count(TokenSerialOf(kept[at])) != 0;
        Token endTag = 0;
        record_->EndTagOf(kept[at], &endTag);
        for (std::size_t next = at + 1; next < kept.size(); ++next) {
            // Everything up to the end tag takes the start tag's side. This also places the link
            // text made above, which is not yet in the set and would otherwise go to the front
            // without its link.
            if (after) {
                afterText.insert(TokenSerialOf(kept[next]));
            } else {
                afterText.erase(TokenSerialOf(kept[next]));
            }
            if (TokenSerialOf(kept[next]) == TokenSerialOf(endTag)) break;
        }
    }
    unplaced = std::move(kept);
}

void HTMLAltTransAnnotator::DropTrailingText() {
    std::vector<Token>& state = OutputState();
    if (!state.empty() && !IsParseableMarkup(state.back())) state.pop_back();
}

// Keeps a copy of the given state, because the working one changes as words are written.
void HTMLAltTransAnnotator::SetElementState(const std::vector<Token>& tokens) {
    saved_ = tokens;
    OutputState() = tokens;
    DropTrailingText();
}

// Returns to the saved state, so that elements a sentence opened or closed do not carry over. The
// trailing token is dropped again because the saved copy still holds it.
void HTMLAltTransAnnotator::RestoreElementState() {
    OutputState() = saved_;
    DropTrailingText();
}

}  // namespace mv
