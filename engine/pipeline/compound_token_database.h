#pragma once
// Per compound token, the tokens it stands for, in text order. Entries are
// keyed by serial, so a retyped token keeps its components.

#include <cstdint>
#include <map>
#include <vector>

#include "engine/pipeline/token.h"

namespace mv {

class CompoundTokenDatabase {
public:
    CompoundTokenDatabase() = default;
    virtual ~CompoundTokenDatabase() = default;

    // A serial that already has components keeps its first list.
    virtual void SetComponents(Token token, const std::vector<Token>& components);
    // The token must already have an entry.
    virtual void AppendComponent(Token token, Token component);
    // False, leaving `components` alone, when the token is not compound.
    bool GetComponents(Token token, std::vector<Token>& components) const;
    bool HasComponents(Token token) const;
    // Forgets the token's components (its serial may be given to a new token).
    void RemoveComponents(Token token);
    std::size_t Count() const { return components_.size(); }

private:
    std::map<std::uint32_t, std::vector<Token>> components_;
};

}  // namespace mv
