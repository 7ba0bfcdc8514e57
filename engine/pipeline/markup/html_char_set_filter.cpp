/*
 * Goes over each token's text one UTF-16 unit at a time and builds the escaped form beside it, so
 * the token passes on as the same token and only its stored text changes.
 */
#include "engine/pipeline/markup/html_char_set_filter.h"

#include <string>

#include "engine/pipeline/markup/markup_tags.h"
#include "engine/pipeline/token_text_store.h"

namespace mv {
namespace {

// Room for a few references without growing.
constexpr std::size_t kExtraRoom = 16;

}  // namespace

HTMLCharSetFilter::HTMLCharSetFilter(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator,
                                     TokenTextStore* store)
    : tags_(tags) {
    SetLink(upstream);
    SetTokenIdGenerator(generator);
    SetTokenTextStore(store);
}

Token HTMLCharSetFilter::NextToken() {
    Token token = link_->NextToken();
    std::u16string_view text = tokenTextStore_->TextOf(token);
    // A markup token is skipped only if its text also parses as markup; one that does not is
    // escaped like any other text.
    if (text.empty() || (tags_->IsMarkupToken(token) && tags_->ParseMarkup(text, nullptr, nullptr))) {
        return token;
    }
    std::u16string written;
    written.reserve(text.size() + kExtraRoom);
    bool replaced = false;
    for (char16_t unit : text) {
        const std::u16string* name = tags_->FindEntityName(unit);
        if (name == nullptr) {
            written += unit;
            continue;
        }
        written += u'&';
        written += *name;
        written += u';';
        replaced = true;
    }
    // Text without a replaced unit is not written back to the store.
    if (replaced) {
        tokenTextStore_->SetText(token, written);
    }
    return token;
}

}  // namespace mv
