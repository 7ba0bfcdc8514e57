// The paste cut and the labelled compositions over any bytes: a paste takes
// a prefix of the clipboard within the limit that never ends inside a
// double-byte character; a labelled text is its input plus one label per line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "examples/applet/example_text.h"

namespace {

bool Lead(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

void CheckPaste(const uint8_t* data, size_t size) {
    if (size < 4) return;
    const long limit = data[0] | (data[1] << 8);
    const long remaining = data[2] | (data[3] << 8);
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    bool beep = false;
    const size_t taken = mv::examples::PasteLength(text, limit, remaining, beep);
    if (taken > text.size()) std::abort();
    if (limit != 0 && static_cast<long>(taken) > (limit > remaining ? limit - remaining : 0)) std::abort();
    size_t at = 0;
    while (at < taken) at += Lead(static_cast<unsigned char>(text[at])) ? 2 : 1;
    if (at != taken) std::abort();
}

void CheckLabels(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t lines = 1;
    for (size_t i = 0; i + 1 < text.size(); ++i) lines += text[i] == '\n';
    const std::string labelled = mv::examples::LabelJapaneseTextLines(text);
    if (labelled.size() != text.size() + 6 * lines) std::abort();
    const size_t split = text.find('\xFF');
    const std::string j = text.substr(0, split);
    const std::string e = split == std::string::npos ? std::string() : text.substr(split + 1);
    const std::string first = mv::examples::ComposeJapaneseFirstText(j, e);
    const std::string second = mv::examples::ComposeEnglishFirstText(j, e);
    if (first.size() != second.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckPaste(data, size);
    CheckLabels(data, size);
    return 0;
}
