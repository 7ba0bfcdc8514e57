// The Japanese mapper must give the same bytes however its input is cut and
// whenever it is read, never more bytes than it was given; the sniffers,
// the META scan and the tag parser take any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "webproxy/page/charset_mapper.h"
#include "webproxy/page/charset_names.h"
#include "webproxy/page/code_type_sniffer.h"
#include "webproxy/page/sniff_japanese_code_type.h"
#include "webproxy/page/tag_attributes.h"

namespace {

using namespace mv::page;

void Check(bool condition) {
    if (!condition) std::abort();
}

// A small deterministic generator for the cuts and reads.
class Cuts {
public:
    explicit Cuts(std::uint32_t seed) : state_(seed | 1) {}
    std::size_t Next(std::size_t range) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return range == 0 ? 0 : state_ % range;
    }

private:
    std::uint32_t state_;
};

std::string Drain(CharsetMapper2SJIS& mapper, std::size_t maximum) {
    std::string out;
    std::vector<char> buffer(maximum == 0 ? 1 : maximum);
    while (std::size_t count = mapper.Read(buffer.data(), buffer.size())) out.append(buffer.data(), count);
    return out;
}

std::string MapWhole(const std::uint8_t* data, std::size_t size) {
    CharsetMapper2SJIS mapper;
    mapper.Write(data, size);
    mapper.NoMoreInput();
    std::string out = Drain(mapper, 4096);
    Check(mapper.IsFinished());
    return out;
}

std::string MapInCuts(const std::uint8_t* data, std::size_t size, Cuts& cuts) {
    CharsetMapper2SJIS mapper;
    std::string out;
    for (std::size_t at = 0; at < size;) {
        const std::size_t length = 1 + cuts.Next(std::min<std::size_t>(size - at, 64));
        const std::vector<std::uint8_t> chunk(data + at, data + at + length);
        mapper.Write(chunk.data(), chunk.size());
        at += length;
        if (cuts.Next(2) == 0) out += Drain(mapper, 1 + cuts.Next(16));
        Check(!mapper.IsFinished());
    }
    mapper.NoMoreInput();
    out += Drain(mapper, 1 + cuts.Next(16));
    Check(mapper.IsFinished());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t seed = 0;
    for (std::size_t i = 0; i < size && i < 4; ++i) seed = seed << 8 | data[i];
    Cuts cuts(seed);

    const std::string whole = MapWhole(data, size);
    Check(whole.size() <= size);
    Check(MapInCuts(data, size, cuts) == whole);

    CodeTypeSniffer sniffer;
    for (std::size_t i = 0; i < size; ++i) sniffer.Step(data[i]);
    Check(sniffer.Stopped() == (sniffer.Verdict() != Undecided));
    Check(SniffJapaneseCodeType(data, size) != Undecided);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t scanEnd = size;
    int codePage = 0;
    if (!FindMetaCharset(text, scanEnd, codePage)) Check(scanEnd <= size);
    CodePageFromContentType(text, codePage);
    try {
        DetectCodePage(data, size, "Japanese");
    } catch (const CodePageNotInstalledException&) {
    }

    // Each attribute takes at least one character of the tag and adds a
    // blank and an "=" when written back.
    const TagAttributes narrow(text);
    Check(narrow.ToText().size() <= 3 * size + 2);
    const std::u16string wideText(text.begin(), text.end());
    const WideTagAttributes wide(wideText);
    Check(wide.ToText().size() <= 3 * size + 2);
    return 0;
}
