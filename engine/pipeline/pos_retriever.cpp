/*
 * Lets the token stream through and, when an EndOfSentence goes by, turns the start and end tags
 * among that sentence's components into records of a code and the tokens covered. The table is
 * filled before the EndOfSentence is returned, so a later stage can look the sentence up as soon
 * as it receives that token.
 */
#include "engine/pipeline/pos_retriever.h"

#include <algorithm>

#include "engine/pipeline/compound_token_database.h"
#include "engine/pipeline/token_type_helpers.h"

namespace mv {

POSRetriever::POSRetriever(Producer* link, TokenIdGenerator* generator,
                           const CompoundTokenDatabase* sentences, POSSettingTable* table)
    : sentences_(sentences), table_(table) {
    SetLink(link);
    SetTokenIdGenerator(generator);
}

Token POSRetriever::NextToken() {
    Token token = link_->NextToken();
    if (TokenTypeOf(token) == tokentype::EndOfSentence) {
        CollectSentence(token);
    }
    return token;
}

void POSRetriever::CollectSentence(Token endOfSentence) {
    std::vector<Token> components;
    if (sentences_ == nullptr || table_ == nullptr || !sentences_->GetComponents(endOfSentence, components)) {
        return;
    }
    std::vector<POSSettingRecord> records;
    std::vector<std::size_t> open;
    bool sawEnd = false;
    for (std::size_t k = 0; k < components.size(); ++k) {
        std::uint32_t type = TokenTypeOf(components[k]);
        if (IsPOSStartTagType(type)) {
            open.push_back(k);
            continue;
        }
        if (!IsPOSEndTagType(type)) {
            continue;
        }
        // Set even for an unmatched end tag, so a sentence with only stray end tags still gets an
        // entry, an empty one. Without any end tag the table stays untouched.
        sawEnd = true;
        if (open.empty()) {
            continue;  // an end tag without its start covers nothing
        }
        // The innermost open start pairs with this end, whatever the codes of the two, so inner
        // stretches are recorded before the ones around them.
        std::size_t start = open.back();
        open.pop_back();
        POSSettingRecord record;
        record.code = POSCodeOfTagType(TokenTypeOf(components[start]));
        for (std::size_t j = start + 1; j < k; ++j) {
            if (!IsPOSTagType(TokenTypeOf(components[j]))) {
                record.tokens.push_back(components[j]);
            }
        }
        if (!records.empty()) {
            POSSettingRecord& last = records.back();
            bool sameTokens = std::equal(
                last.tokens.begin(), last.tokens.end(), record.tokens.begin(), record.tokens.end(),
                [](Token a, Token b) { return TokenSerialOf(a) == TokenSerialOf(b); });
            // Only the record just before is compared. Over the same tokens 0x8000 and 0x0004
            // become one record 0x8004, while 0x0004 and 0x0002 stay two.
            if (sameTokens && (last.code == 0x8000 || record.code == 0x8000)) {
                last.code |= record.code;
                continue;
            }
        }
        records.push_back(std::move(record));
    }
    if (sawEnd) {
        (*table_)[TokenSerialOf(endOfSentence)] = std::move(records);
    }
}

}  // namespace mv
