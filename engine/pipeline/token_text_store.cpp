#include "engine/pipeline/token_text_store.h"

#include <algorithm>

#include "engine/pipeline/token_id_generator.h"

namespace mv {

TokenTextStore::~TokenTextStore() {
    std::lock_guard lock(lock_);
    texts_.clear();
}

void TokenTextStore::SetText(Token token, const char16_t* text, std::size_t length) {
    auto copy = std::make_unique<char16_t[]>(length + 1);
    std::copy(text, text + length, copy.get());
    copy[length] = u'\0';
    std::lock_guard lock(lock_);
    Entry& entry = texts_[TokenSerialOf(token)];
    if (entry.text) {
        entry.replaced.push_back(std::move(entry.text));
    }
    entry.text = std::move(copy);
}

bool TokenTextStore::GetText(Token token, const char16_t** text) const {
    std::lock_guard lock(lock_);
    auto found = texts_.find(TokenSerialOf(token));
    if (found == texts_.end()) {
        *text = nullptr;
        return false;
    }
    *text = found->second.text.get();
    return true;
}

bool TokenTextStore::GetTextAndLength(Token token, const char16_t** text, std::size_t* length) const {
    if (!GetText(token, text)) {
        return false;
    }
    if (length != nullptr) {
        *length = std::char_traits<char16_t>::length(*text);
    }
    return true;
}

bool TokenTextStore::TextEquals(Token token, std::u16string_view text, bool* equal) const {
    const char16_t* stored = nullptr;
    if (!GetText(token, &stored)) {
        return false;
    }
    if (equal != nullptr) {
        *equal = std::u16string_view(stored) == text;
    }
    return true;
}

std::u16string_view TokenTextStore::TextOf(Token token) const {
    const char16_t* text = nullptr;
    return GetText(token, &text) ? std::u16string_view(text) : std::u16string_view();
}

void TokenTextStore::Release(Token token) {
    std::lock_guard lock(lock_);
    texts_.erase(TokenSerialOf(token));
}

std::size_t TokenTextStore::Count() const {
    std::lock_guard lock(lock_);
    return texts_.size();
}

void ReleaseToken(Token token, TokenIdGenerator& generator, TokenTextStore& store) {
    store.Release(token);
    generator.Release(token);
}

}  // namespace mv
