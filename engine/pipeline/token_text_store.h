#pragma once
// The texts of one chain's tokens, kept under their serials. A text stays
// valid until its token is released or the store goes, even after it has
// been replaced.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "engine/pipeline/token.h"

namespace mv {

class TokenIdGenerator;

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

    // Frees the token's texts: nothing refers to the token any more.
    void Release(Token token);
    // Tokens that have a text.
    std::size_t Count() const;

private:
    // Most texts are one character: they live in the entry itself.
    static constexpr std::size_t kShortText = 8;
    struct Entry {
        const char16_t* text = nullptr;  // null: no text
        std::size_t length = 0;          // up to the first NUL
        char16_t shortText[kShortText];
        std::unique_ptr<char16_t[]> longText;
        // Replaced texts stay readable as long as their token lives.
        std::vector<std::unique_ptr<char16_t[]>> replaced;
    };
    // Entries by serial in blocks that stay where they are, so that a text
    // read out stays valid while others are added. A block whose last text
    // is released goes (a few are kept for the next), so a long run that
    // never reuses serials holds only what is alive.
    static constexpr std::size_t kBlockBits = 8;
    struct Block {
        Entry entries[std::size_t{1} << kBlockBits];
        std::size_t used = 0;
    };

    const Entry* Find(Token token) const;

    mutable std::mutex lock_;
    std::vector<std::unique_ptr<Block>> blocks_;
    // Blocks kept for reuse: a run whose live serials straddle several
    // blocks would otherwise allocate and clear one for nearly every token.
    static constexpr std::size_t kSpareBlocks = 16;
    std::vector<std::unique_ptr<Block>> spares_;
    std::size_t count_ = 0;
};

// A token nothing refers to any more: its texts are freed and its serial
// may be handed out again.
void ReleaseToken(Token token, TokenIdGenerator& generator, TokenTextStore& store);

}  // namespace mv
