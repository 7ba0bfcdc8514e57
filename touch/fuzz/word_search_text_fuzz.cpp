// Arbitrary bytes as a word-search library's result and as a key: the field
// parsing, the body joining and the cutting and shortening of keys must
// neither crash nor write past their buffers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "touch/word_search_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mv::touch;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    EntryInformation information;
    std::string body;
    ParseEnglishResult(bytes, information, body);
    if (information.code.size() > 15 || information.pronunciation.size() > 31 || body.size() > bytes.size()) __builtin_trap();
    (void)JoinJapaneseBody(bytes);
    // A small buffer whose size comes from the input.
    std::vector<char> buffer(size ? 1 + data[0] % 32 : 1);
    CopyToKeyBuffer(bytes, buffer.data(), buffer.size());
    // Shortening always makes progress, so this ends within `size` steps.
    std::string key = bytes;
    while (!key.empty()) {
        const std::size_t shorter = LengthWithoutLastCharacter(key);
        if (shorter >= key.size()) __builtin_trap();
        key.resize(shorter);
    }
    return 0;
}
