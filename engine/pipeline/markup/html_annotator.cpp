#include "engine/pipeline/markup/html_annotator.h"

#include <algorithm>
#include <cwctype>

#include "engine/pipeline/markup/html_state_record.h"
#include "engine/pipeline/markup/markup_tags.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"

namespace mv {
namespace {

bool IsClosing(Token token) {
    const std::uint32_t type = TokenTypeOf(token);
    return type == tokentype::EndOfSentence || type == tokentype::EndOfFile || type == tokentype::UserCancel ||
           type == tokentype::SkippedSent;
}

std::unordered_set<std::uint32_t> SerialsOf(const std::vector<Token>& tokens) {
    std::unordered_set<std::uint32_t> serials;
    serials.reserve(tokens.size());
    for (Token token : tokens) serials.insert(TokenSerialOf(token));
    return serials;
}

}  // namespace

HTMLAnnotator::HTMLAnnotator(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator,
                             TokenTextStore* store, const CorrespondenceMap* correspondences, HTMLStateRecord* record)
    : tags_(tags), correspondences_(correspondences), record_(record) {
    SetLink(upstream);
    SetTokenIdGenerator(generator);
    SetTokenTextStore(store);
}

bool HTMLAnnotator::IsParseableMarkup(Token token) const {
    std::u16string_view text;
    return tags_->IsMarkupToken(token) && tokenTextStore_ != nullptr &&
           !(text = tokenTextStore_->TextOf(token)).empty() && tags_->ParseMarkup(text, nullptr, nullptr);
}

void HTMLAnnotator::SetElementState(const std::vector<Token>& tokens) {
    outputChainKnown_ = false;
    outputState_ = tokens;
    if (!outputState_.empty() && !IsParseableMarkup(outputState_.back())) outputState_.pop_back();
}

Token HTMLAnnotator::NextToken() {
    while (output_.empty()) FillQueue();
    const Token token = output_.front();
    output_.pop_front();
    return token;
}

void HTMLAnnotator::FillQueue() {
    Token closing = 0;
    do {
        closing = Link()->NextToken();
        input_.push_back(closing);
    } while (!IsClosing(closing));
    ProcessSentence(closing);
    AddUnplacedMarkup(closing);
    output_.insert(output_.end(), sentence_.begin(), sentence_.end());
    sentence_.clear();
    RestoreElementState();
}

void HTMLAnnotator::SortAsMade(std::vector<Token>& tokens) const {
    if (tokenIdGenerator_ == nullptr) {
        std::sort(tokens.begin(), tokens.end(), [](Token a, Token b) { return TokenSerialOf(a) < TokenSerialOf(b); });
        return;
    }
    std::sort(tokens.begin(), tokens.end(), [this](Token a, Token b) { return tokenIdGenerator_->MadeBefore(a, b); });
}

void HTMLAnnotator::IndexCorrespondences() {
    sourceOfTarget_.clear();
    if (current_ == nullptr) return;
    for (const WordCorrespondence& correspondence : *current_) {
        const Token source = correspondence.sourceTokens.empty() ? 0 : correspondence.sourceTokens.front();
        // The first correspondence that holds a target token speaks for it.
        for (Token target : correspondence.targetTokens) sourceOfTarget_.emplace(TokenSerialOf(target), source);
    }
}

bool HTMLAnnotator::SourceOf(Token token, Token* source) const {
    if (current_ == nullptr) return false;
    auto found = sourceOfTarget_.find(TokenSerialOf(token));
    if (found != sourceOfTarget_.end()) {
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
    static const std::vector<WordCorrespondence> kNone;
    const std::vector<WordCorrespondence>* found = &kNone;
    if (correspondences_ != nullptr) {
        auto entry = correspondences_->find(TokenSerialOf(closing));
        if (entry == correspondences_->end()) {
            const std::uint32_t type = TokenTypeOf(closing);
            if (type != tokentype::EndOfSentence) {
                input_.pop_back();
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

    std::vector<Token> held;
    while (!input_.empty()) {
        const Token first = input_.front();
        const std::uint32_t type = TokenTypeOf(first);
        if (type == tokentype::EndOfSentence || type == tokentype::EndOfFile || type == tokentype::SkippedSent ||
            IsParseableMarkup(first)) {
            break;
        }
        Token source = 0;
        if (sourceOfTarget_.count(TokenSerialOf(first)) != 0 || SourceOf(first, &source)) break;
        held.push_back(first);
        input_.pop_front();
    }

    bool first = true;
    while (!input_.empty()) {
        const Token token = input_.front();
        input_.pop_front();
        if (IsParseableMarkup(token)) continue;
        Transition(token);
        if (first) {
            for (Token waiting : held) Emit(waiting);
            first = false;
        }
        Emit(token);
    }
    if (first) {
        for (Token waiting : held) Emit(waiting);
    }
}

void HTMLAnnotator::Transition(Token token) {
    Token source = token;
    const std::uint32_t type = TokenTypeOf(token);
    if (type != tokentype::EndOfSentence && type != tokentype::EndOfFile && !SourceOf(token, &source)) return;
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
    const std::unordered_set<std::uint32_t> wantedSerials = SerialsOf(wanted);
    const std::unordered_set<std::uint32_t> openSerials = SerialsOf(open);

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
    outputChainKnown_ = true;
}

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
    record_->AttachedMarkup(key, sentence_);
    sentence_.push_back(token);
}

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
    std::size_t front = 0;
    // Markup that belongs at the end goes just before the closing token:
    // the sink writes a sentence up to its closing token, and nothing after
    // the last one.
    const bool closed = !sentence_.empty() && TokenSerialOf(sentence_.back()) == TokenSerialOf(closing);
    for (Token token : unplaced) {
        if (afterText.count(TokenSerialOf(token)) == 0) {
            sentence_.insert(sentence_.begin() + static_cast<std::ptrdiff_t>(front++), token);
        } else if (closed) {
            sentence_.insert(sentence_.end() - 1, token);
        } else {
            sentence_.push_back(token);
        }
    }
}

void HTMLAltTransAnnotator::DropTrailingText() {
    std::vector<Token>& state = OutputState();
    if (!state.empty() && !IsParseableMarkup(state.back())) state.pop_back();
}

void HTMLAltTransAnnotator::SetElementState(const std::vector<Token>& tokens) {
    saved_ = tokens;
    OutputState() = tokens;
    DropTrailingText();
}

void HTMLAltTransAnnotator::RestoreElementState() {
    OutputState() = saved_;
    DropTrailingText();
}

}  // namespace mv
