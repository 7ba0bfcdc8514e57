#include "engine/pipeline/token_text_store.h"

#include <algorithm>

namespace mv {

TokenTextStore::~TokenTextStore() {
    std::lock_guard lock(lock_);
    texts_.clear();
    pool_.FreeAll();
}

void TokenTextStore::SetText(Token token, const char16_t* text, std::size_t length) {
    std::lock_guard lock(lock_);
    char16_t* copy = pool_.Allocate(length + 1);
    std::copy(text, text + length, copy);
    copy[length] = u'\0';
    texts_[TokenSerialOf(token)] = copy;
}

bool TokenTextStore::GetText(Token token, const char16_t** text) const {
    std::lock_guard lock(lock_);
    auto found = texts_.find(TokenSerialOf(token));
    if (found == texts_.end()) {
        *text = nullptr;
        return false;
    }
    *text = found->second;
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

}  // namespace mv
