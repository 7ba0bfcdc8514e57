#pragma once
// The texts of one chain's tokens, kept under their serials. A text stays
// valid until the store goes, even after it has been replaced.

#include <cstddef>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "engine/pipeline/token.h"
#include "engine/pipeline/wide_string_pool.h"

namespace mv {

class TokenTextStore {
public:
    TokenTextStore() = default;
    ~TokenTextStore();
    TokenTextStore(const TokenTextStore&) = delete;
    TokenTextStore& operator=(const TokenTextStore&) = delete;

    void SetText(Token token, const char16_t* text, std::size_t length);
    void SetText(Token token, std::u16string_view text) { SetText(token, text.data(), text.size()); }

    // False and null when the token has no text.
    bool GetText(Token token, const char16_t** text) const;
    bool GetTextAndLength(Token token, const char16_t** text, std::size_t* length) const;
    // Whether the token has a text; *equal says whether it is exactly `text`.
    bool TextEquals(Token token, std::u16string_view text, bool* equal) const;

    // The text up to its first NUL; empty when the token has none.
    std::u16string_view TextOf(Token token) const;

private:
    mutable std::mutex lock_;
    std::unordered_map<std::uint32_t, const char16_t*> texts_;
    WideStringPool pool_;
};

}  // namespace mv
