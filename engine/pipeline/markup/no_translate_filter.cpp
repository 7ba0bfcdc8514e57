/*
 * Replaces each region that must not be translated with a single token, and later puts the region
 * back. The filter gathers tokens while its depth is above 0 and files them under a new token when
 * the region closes or the input ends. The expander must be given the same database, where it
 * looks that token up. Both pull from upstream until their output queue holds something.
 */
#include "engine/pipeline/markup/no_translate_filter.h"

#include "engine/pipeline/compound_token_database.h"
#include "engine/pipeline/token_id_generator.h"

namespace mv {

NoTranslateFilter::NoTranslateFilter(Producer* upstream, TokenIdGenerator* generator,
                                     CompoundTokenDatabase* noTranslate)
    : noTranslate_(noTranslate) {
    SetLink(upstream);
    SetTokenIdGenerator(generator);
}

Token NoTranslateFilter::NextToken() {
    while (output_.empty()) {
        Token token = link_->NextToken();
        switch (TokenTypeOf(token)) {
        case tokentype::EndOfFile:
            // With the depth at 0, CloseRegion emits whatever is folded, however deeply nested, so
            // an unclosed region still goes out before the end of the file.
            depth_ = 0;
            foldedEarly_.clear();
            CloseRegion();
            output_.push_back(token);
            break;
        case tokentype::StopTranslating:
            ++depth_;
            break;
        case tokentype::StartTranslating:
            CloseRegion();
            break;
        default:
            // This comes before the depth test because such markup may arrive after its region has
            // closed, and would then be written twice.
            if (const auto early = std::find(foldedEarly_.begin(), foldedEarly_.end(), token);
                early != foldedEarly_.end()) {
                foldedEarly_.erase(early);
            } else if (depth_ > 0) {
                Fold(token);
            } else {
                output_.push_back(token);
            }
            break;
        }
    }
    Token token = output_.front();
    output_.pop_front();
    return token;
}

void NoTranslateFilter::Fold(Token token) {
    std::vector<Token> parts;
    // A word read from references is written from their source texts, whole.
    if (inner_ == nullptr || (references_ != nullptr && references_->HasComponents(token)) || !inner_->GetComponents(token, parts)) {
        folded_.push_back(token);
        return;
    }
    const auto isPiece = [](Token part) { return TokenTypeOf(part) == tokentype::Word; };
    const auto first = std::find_if(parts.begin(), parts.end(), isPiece);
    // base() of the reverse search points just past the last word piece. Parts M1 W1 M2 W2 M3 thus
    // fold as W1 M2 W2, and only M2 is noted for skipping.
    const auto last = std::find_if(parts.rbegin(), parts.rend(), isPiece).base();
    if (first == parts.end()) {
        folded_.push_back(token);
        return;
    }
    // Markup before the first piece went on before the word, and markup
    // after the last one still comes after it, where it stands.
    for (auto at = first; at != last; ++at) {
        folded_.push_back(*at);
        if (!isPiece(*at)) foldedEarly_.push_back(*at);
    }
    inner_->RemoveComponents(token);
    Drop(token);
}

void NoTranslateFilter::CloseRegion() {
    // Only the outermost close emits: at depth 2 the first close leaves 1 and folding goes on, so
    // nested regions end up in one token.
    --depth_;
    if (depth_ > 0) {
        return;
    }
    Token token = 0;
    if (MakeNoTranslateToken(&token)) {
        output_.push_back(token);
    }
}

bool NoTranslateFilter::MakeNoTranslateToken(Token* token) {
    if (folded_.empty()) {
        return false;
    }
    *token = tokenIdGenerator_->NewToken(tokentype::NoTranslate);
    noTranslate_->SetComponents(*token, folded_);
    folded_.clear();
    return true;
}

NoTranslateExpander::NoTranslateExpander(Producer* upstream, TokenIdGenerator* generator,
                                         CompoundTokenDatabase* noTranslate)
    : noTranslate_(noTranslate) {
    SetLink(upstream);
    SetTokenIdGenerator(generator);
}

Token NoTranslateExpander::NextToken() {
    while (output_.empty()) {
        Token token = link_->NextToken();
        if (TokenTypeOf(token) != tokentype::NoTranslate) {
            output_.push_back(token);
            continue;
        }
        std::vector<Token> parts;
        // Parts go straight to the output and are not expanded again. A token without an entry
        // yields nothing, and the loop reads on.
        if (noTranslate_->GetComponents(token, parts)) {
            output_.insert(output_.end(), parts.begin(), parts.end());
        }
    }
    Token token = output_.front();
    output_.pop_front();
    return token;
}

}  // namespace mv
