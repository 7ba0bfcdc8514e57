#include "browserbar/host/display_parts.h"

#include "browserbar/host/native_frame.h"

namespace mv::browserbar::host {

namespace {

// Room for the message around its part: {"kind":"…","more":false,"part":""}.
constexpr std::size_t kEnvelope = 64;

// The bytes of the code point that starts at `text[at]`.
std::size_t CodePointLength(std::string_view text, std::size_t at) {
    auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::min(length, text.size() - at);
}

// What the code point costs once the writer has escaped it.
std::size_t EscapedLength(std::string_view codePoint) {
    auto c = static_cast<unsigned char>(codePoint[0]);
    if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') return 2;
    if (c < 0x20 || c == 0x7F) return 6;
    return codePoint.size();
}

}  // namespace

std::vector<Json::Value> DisplayParts(const std::string& kind, std::string_view text, std::size_t maxFrame) {
    if (maxFrame == 0) maxFrame = kMaxOutgoingFrame;
    const std::size_t overhead = kEnvelope + kind.size();
    const std::size_t budget = maxFrame > overhead ? maxFrame - overhead : 0;
    std::vector<Json::Value> parts;
    std::size_t start = 0;
    do {
        std::size_t end = start;
        std::size_t escaped = 0;
        while (end < text.size()) {
            std::size_t length = CodePointLength(text, end);
            std::size_t cost = EscapedLength(text.substr(end, length));
            // Every part holds at least one code point, so the loop ends.
            if (escaped + cost > budget && end > start) break;
            escaped += cost;
            end += length;
        }
        Json::Value part(Json::objectValue);
        part["kind"] = kind;
        part["part"] = std::string(text.substr(start, end - start));
        part["more"] = end < text.size();
        parts.push_back(std::move(part));
        start = end;
    } while (start < text.size());
    return parts;
}

}  // namespace mv::browserbar::host
