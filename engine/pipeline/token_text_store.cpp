/*
 * Keeps token texts at addresses that do not move. The serial picks a block and an entry in it; a
 * short first text goes into the entry itself, other texts go to heap buffers, and replaced ones
 * are held until the token is released. Readers hold the mutex just for the lookup and use the
 * pointer afterwards, so a token must not be released while its text is still being read. Emptied
 * blocks are kept as spares up to a limit and freed beyond it.
 */
#include "engine/pipeline/token_text_store.h"

#include <algorithm>

#include "engine/pipeline/token_id_generator.h"

namespace mv {

TokenTextStore::~TokenTextStore() {
    std::lock_guard lock(lock_);
    blocks_.clear();
    spares_.clear();
}

// The caller must hold the lock. Serial 1001, for example, is entry 233 of block 3. An entry whose
// text is null counts as absent.
const TokenTextStore::Entry* TokenTextStore::Find(Token token) const {
    const std::uint32_t serial = TokenSerialOf(token);
    const std::size_t block = serial >> kBlockBits;
    if (block >= blocks_.size() || !blocks_[block]) return nullptr;
    const Entry& entry = blocks_[block]->entries[serial & ((std::size_t{1} << kBlockBits) - 1)];
    return entry.text != nullptr ? &entry : nullptr;
}

void TokenTextStore::SetText(Token token, const char16_t* text, std::size_t length) {
    // Only the recorded length stops at the first NUL; all the characters passed in are still
    // copied.
    const std::size_t untilNul = std::find(text, text + length, u'\0') - text;
    const std::uint32_t serial = TokenSerialOf(token);
    const std::size_t blockIndex = serial >> kBlockBits;
    std::lock_guard lock(lock_);
    if (blockIndex >= blocks_.size()) blocks_.resize(blockIndex + 1);
    if (!blocks_[blockIndex]) {
        if (spares_.empty()) {
            blocks_[blockIndex] = std::make_unique<Block>();
        } else {
            blocks_[blockIndex] = std::move(spares_.back());
            spares_.pop_back();
        }
    }
    Block& block = *blocks_[blockIndex];
    Entry& entry = block.entries[serial & ((std::size_t{1} << kBlockBits) - 1)];
    if (entry.text == nullptr) {
        ++count_;
        ++block.used;
        // At most 7 characters fit, since the eighth place is for the NUL.
        if (length < kShortText) {
            std::copy(text, text + length, entry.shortText);
            entry.shortText[length] = u'\0';
            entry.text = entry.shortText;
            entry.length = untilNul;
            return;
        }
    } else if (entry.longText) {
        // Moved away before longText is assigned below, which would otherwise free a buffer that a
        // reader may still hold.
        entry.replaced.push_back(std::move(entry.longText));
    }
    // A replaced short text stays in place: only a new text moves out.
    entry.longText = std::make_unique<char16_t[]>(length + 1);
    std::copy(text, text + length, entry.longText.get());
    entry.longText[length] = u'\0';
    entry.text = entry.longText.get();
    entry.length = untilNul;
}

bool TokenTextStore::GetText(Token token, const char16_t** text) const {
    std::lock_guard lock(lock_);
    const Entry* entry = Find(token);
    *text = entry != nullptr ? entry->text : nullptr;
    return entry != nullptr;
}

bool TokenTextStore::GetTextAndLength(Token token, const char16_t** text, std::size_t* length) const {
    std::lock_guard lock(lock_);
    const Entry* entry = Find(token);
    if (entry == nullptr) {
        *text = nullptr;
        return false;
    }
    *text = entry->text;
    if (length != nullptr) *length = entry->length;
    return true;
}

// When the token has no text, the result is false and *equal is left as it was.
bool TokenTextStore::TextEquals(Token token, std::u16string_view text, bool* equal) const {
    std::lock_guard lock(lock_);
    const Entry* entry = Find(token);
    if (entry == nullptr) return false;
    if (equal != nullptr) *equal = std::u16string_view(entry->text, entry->length) == text;
    return true;
}

std::u16string_view TokenTextStore::TextOf(Token token) const {
    std::lock_guard lock(lock_);
    const Entry* entry = Find(token);
    return entry != nullptr ? std::u16string_view(entry->text, entry->length) : std::u16string_view();
}

void TokenTextStore::Release(Token token) {
    const std::uint32_t serial = TokenSerialOf(token);
    const std::size_t blockIndex = serial >> kBlockBits;
    std::lock_guard lock(lock_);
    if (blockIndex >= blocks_.size() || !blocks_[blockIndex]) return;
    Block& block = *blocks_[blockIndex];
    Entry& entry = block.entries[serial & ((std::size_t{1} << kBlockBits) - 1)];
    // Without this check a second release would lower both counts again.
    if (entry.text == nullptr) return;
    entry.text = nullptr;
    entry.length = 0;
    entry.longText.reset();
    // Swapping with an empty vector gives its memory back too, which clear() would not, so a spare
    // block holds on to no old buffers.
    std::vector<std::unique_ptr<char16_t[]>>().swap(entry.replaced);
    --count_;
    // Its entries are all clear again, ready to be used as they are.
    if (--block.used == 0) {
        if (spares_.size() >= kSpareBlocks) {
            blocks_[blockIndex].reset();
        } else {
            spares_.push_back(std::move(blocks_[blockIndex]));
        }
    }
}

std::size_t TokenTextStore::Count() const {
    std::lock_guard lock(lock_);
    return count_;
}

void ReleaseToken(Token token, TokenIdGenerator& generator, TokenTextStore& store) {
    // The texts must go first: once the serial is released, another thread may be given it and set
    // a text, which this call would then delete.
    store.Release(token);
    generator.Release(token);
}

}  // namespace mv
