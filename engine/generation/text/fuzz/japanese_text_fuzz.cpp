// Runs arbitrary bytes through every converter and walker of the Japanese
// text tools; AddressSanitizer catches any read past the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/generation/text/brace_literals.h"
#include "engine/generation/text/kana_romaji.h"
#include "engine/generation/text/romaji_converter.h"
#include "engine/generation/text/sjis_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so a read one past the text is a heap overflow.
    const std::vector<char> bytes(data, data + size);
    const std::string_view text(bytes.data(), bytes.size());

    mv::RomajiConverter converter(size % 2 == 0);
    converter.Convert(text);
    (void)converter.PendingTail();
    mv::RomajiConverter appender;
    appender.AppendText(text);
    (void)mv::RomajiToKanaText(text, true);

    const mv::RomajiWithMap romaji = mv::KanaToRomaji(text);
    if (romaji.positions.size() != romaji.romaji.size()) __builtin_trap();
    (void)mv::RomajiToKanaString(romaji.romaji);

    (void)mv::FindInvalidSjisChar(text);
    std::size_t count = 0;
    (void)mv::SjisIsWholeChars(text, size / 2, count);
    (void)mv::SjisByteCount(text, size);
    if (size > 0 && mv::SjisLastCharStart(text, size) >= size) __builtin_trap();
    (void)mv::SjisFindText(text, text.substr(size / 2));
    (void)mv::SjisFindAsciiChar(text, '}');
    (void)mv::ToFullWidthDigitsText(text);
    (void)mv::IsBlankText(text);
    (void)mv::CopyTrimmed(text);
    (void)mv::IsFullWidthDigit(text);
    (void)mv::IsBraceLiteral(text);
    (void)mv::EndsWithBraceLiteral(text);
    return 0;
}
