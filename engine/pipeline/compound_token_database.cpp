/*
 * Stores component lists in an ordered map under each token's serial, handing callers copies so
 * that later changes to the map do not reach them.
 */
#include "engine/pipeline/compound_token_database.h"

namespace mv {

void CompoundTokenDatabase::SetComponents(Token token, const std::vector<Token>& components) {
    // To give a serial a different list, call RemoveComponents first, as try_emplace leaves an
    // existing entry untouched.
    components_.try_emplace(TokenSerialOf(token), components);
}

void CompoundTokenDatabase::AppendComponent(Token token, Token component) {
    components_[TokenSerialOf(token)].push_back(component);
}

bool CompoundTokenDatabase::GetComponents(Token token, std::vector<Token>& components) const {
    auto found = components_.find(TokenSerialOf(token));
    if (found == components_.end()) {
        return false;
    }
    if (&components != &found->second) {
        components = found->second;
    }
    return true;
}

bool CompoundTokenDatabase::HasComponents(Token token) const {
    return components_.count(TokenSerialOf(token)) != 0;
}

void CompoundTokenDatabase::RemoveComponents(Token token) { components_.erase(TokenSerialOf(token)); }

}  // namespace mv
