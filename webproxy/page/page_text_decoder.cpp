#include "webproxy/page/page_text_decoder.h"

#include <algorithm>

#include "platform/win32/codepage.h"
#include "webproxy/page/charset_names.h"

namespace mv::page {
namespace {

bool IsMapped(int codePage) { return codePage == 51932 || codePage == 50220; }

bool IsLeadByte(int codePage, unsigned char byte) {
    switch (codePage) {
    case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
    case 1361: return byte >= 0x81 && byte <= 0xFE;
    default: return false;
    }
}

// The length of a UTF-8 sequence from its first byte; 1 for a byte that
// cannot start one (it is converted alone).
std::size_t Utf8Length(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return 2;
    if (byte >= 0xE0 && byte <= 0xEF) return 3;
    if (byte >= 0xF0 && byte <= 0xF4) return 4;
    return 1;
}

// The usable count less an escape sequence begun in its last two bytes.
std::size_t WithoutOpenEscape(std::string_view bytes, std::size_t usable) {
    for (std::size_t back = 1; back <= 2 && back <= usable; ++back) {
        if (bytes[usable - back] == '\x1b') return usable - back;
    }
    return usable;
}

// What undeclared bytes look like: UTF-8 needs one sequence of several
// bytes and none that is broken (one cut by the end of the piece waits).
enum class Shape { Ascii, Utf8, Other };

Shape ShapeOf(std::string_view bytes, bool ended) {
    Shape shape = Shape::Ascii;
    const std::size_t n = bytes.size();
    for (std::size_t at = 0; at < n;) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = Utf8Length(lead);
        if (length == 1) return Shape::Other;
        for (std::size_t k = 1; k < length; ++k) {
            if (at + k >= n) return ended ? Shape::Other : shape;
            const auto next = static_cast<unsigned char>(bytes[at + k]);
            unsigned char low = 0x80, high = 0xBF;
            if (k == 1 && lead == 0xE0) low = 0xA0;
            if (k == 1 && lead == 0xED) high = 0x9F;
            if (k == 1 && lead == 0xF0) low = 0x90;
            if (k == 1 && lead == 0xF4) high = 0x8F;
            if (next < low || next > high) return Shape::Other;
        }
        shape = Shape::Utf8;
        at += length;
    }
    return shape;
}

// Whether the bytes can be Shift_JIS text: every lead byte has its trail
// byte and no byte is one that code page 932 leaves undefined.
bool CanBeShiftJis(std::string_view bytes, bool ended) {
    const std::size_t n = bytes.size();
    for (std::size_t at = 0; at < n; ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == 0x80 || byte == 0xA0 || byte >= 0xFD) return false;
        if (!IsLeadByte(932, byte)) continue;
        if (at + 1 >= n) return !ended;
        const auto trail = static_cast<unsigned char>(bytes[++at]);
        if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return false;
    }
    return true;
}

// Whether the bytes can be EUC-JP text: two-byte characters of 0xA1-0xFE,
// half-width katakana after 0x8E, three-byte characters after 0x8F.
bool CanBeEuc(std::string_view bytes, bool ended) {
    const auto high = [](unsigned char b) { return b >= 0xA1 && b <= 0xFE; };
    const std::size_t n = bytes.size();
    for (std::size_t at = 0; at < n;) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = byte == 0x8F ? 3 : 2;
        if (byte != 0x8E && byte != 0x8F && !high(byte)) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if (at + k >= n) return !ended;
            const auto next = static_cast<unsigned char>(bytes[at + k]);
            if (byte == 0x8E ? next < 0xA1 || next > 0xDF : !high(next)) return false;
        }
        at += length;
    }
    return true;
}

}  // namespace

std::size_t CompleteCharacters(int codePage, std::string_view bytes, std::size_t usable) {
    usable = std::min(usable, bytes.size());
    if (codePage == 1200 || codePage == 1201) return usable & ~std::size_t{1};
    if (codePage == 65001) {
        // Back up to the start of the last sequence and keep it only whole.
        std::size_t start = usable;
        for (int k = 0; k < 3 && start > 0 && (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80; ++k) --start;
        if (start == 0) return usable;
        const std::size_t length = Utf8Length(static_cast<unsigned char>(bytes[start - 1]));
        return start - 1 + length > usable ? start - 1 : usable;
    }
    // A lead byte takes the byte after it, whatever it is, so a byte that
    // cannot lead always ends a character: only the run of lead bytes
    // before the end needs pairing, and an odd one out is cut.
    std::size_t leads = 0;
    while (leads < usable && IsLeadByte(codePage, static_cast<unsigned char>(bytes[usable - 1 - leads]))) ++leads;
    return usable - (leads % 2);
}

std::u16string DecodePageBytes(int codePage, std::string_view bytes) {
    if (codePage == 1200 || codePage == 1201) {
        std::u16string text;
        text.reserve(bytes.size() / 2 + 1);
        const int high = codePage == 1200 ? 1 : 0;
        for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
            const auto a = static_cast<unsigned char>(bytes[at + high]);
            const auto b = static_cast<unsigned char>(bytes[at + 1 - high]);
            text += static_cast<char16_t>(a << 8 | b);
        }
        if (bytes.size() % 2 != 0) text += u'\uFFFD';
        return text;
    }
    return ToWide(bytes, static_cast<UINT>(codePage));
}

bool ReadContentTypeCharset(std::string_view contentType, int& codePage) {
    return !contentType.empty() && CodePageFromContentType(contentType, codePage);
}

void PageTextDecoder::Tell() {
    if (listener_ != nullptr) listener_->SetCodePage(codePage_);
}

void PageTextDecoder::MarkCodePageKnown() {
    codePageKnown_ = true;
    declared_ = true;
    Tell();
}

bool PageTextDecoder::HasHeldBytes() const {
    return !pending_.empty() || !mapped_.empty() || (mode_ == ModeMapper && !mapperEnded_) ||
           mapper_.BytesReady() != 0;
}

bool PageTextDecoder::ReadSource(std::string& into) {
    if (sourceEnded_) return false;
    const std::size_t used = into.size();
    into.resize(used + kReadSize);
    const std::size_t count = source_->Read(into.data() + used, kReadSize);
    into.resize(used + count);
    bytesRead_ += count;
    if (count == 0) sourceEnded_ = true;
    return count != 0;
}

void PageTextDecoder::Decide() {
    if (codePageKnown_ && codePage_ != 932) {
        mode_ = IsMapped(codePage_) ? ModeMapper : ModeDirect;
        return;
    }
    // A page that names no charset may still be UTF-8, or text of the
    // Western code page that no Japanese code can hold: decoding either as
    // Shift_JIS would turn every accented letter into katakana.
    if (!declared_) {
        if (ShapeOf(pending_, sourceEnded_) == Shape::Utf8) {
            codePage_ = 65001;
            codePageKnown_ = true;
            mode_ = ModeDirect;
            Tell();
            return;
        }
    }
    try {
        int detected = DetectCodePage(pending_.data(), pending_.size(), "Japanese");
        if (!declared_ && ((detected == 932 && !CanBeShiftJis(pending_, sourceEnded_)) ||
                           (detected == 51932 && !CanBeEuc(pending_, sourceEnded_)))) {
            detected = 1252;
        }
        mode_ = IsMapped(detected) ? ModeMapper : detected == 932 ? ModeUndecided : ModeDirect;
        codePage_ = detected;
        codePageKnown_ = true;
        Tell();
    } catch (const CodePageNotInstalledException& missing) {
        mode_ = IsMapped(missing.codePage) ? ModeMapper : ModeDirect;
    }
}

std::u16string PageTextDecoder::ReadDirect() {
    bool needMore = false;
    for (;;) {
        if (source_->Remaining() != 0 || pending_.empty() || needMore) ReadSource(pending_);
        if (pending_.empty()) return {};
        std::size_t usable = pending_.size();
        // A code page only guessed from plain text leaves the page open to
        // a META declaration in a later piece.
        if (!declared_ && mode_ == ModeUndecided) {
            std::size_t scanEnd = pending_.size();
            int found = 0;
            if (FindMetaCharset(pending_, scanEnd, found)) {
                codePage_ = found;
                codePageKnown_ = true;
                declared_ = true;
                Tell();
            } else if (pending_.size() - scanEnd <= kLongestHeldTag) {
                usable = scanEnd;
            }
        }
        if (mode_ == ModeUndecided) Decide();
        if (mode_ == ModeMapper) return ReadMapped();
        if (sourceEnded_) {
            usable = pending_.size();
        } else {
            usable = CompleteCharacters(codePage_, pending_, usable);
            // While the page is still sniffed, an escape sequence or a UTF-8
            // sequence cut by the read waits for its rest, so that 7-bit JIS
            // and UTF-8 are still seen.
            if (mode_ == ModeUndecided) usable = WithoutOpenEscape(pending_, usable);
            if (mode_ == ModeUndecided && !declared_ &&
                ShapeOf(std::string_view(pending_).substr(0, usable), false) == Shape::Ascii) {
                usable = CompleteCharacters(65001, pending_, usable);
            }
        }
        if (usable == 0) {
            needMore = true;
            continue;
        }
        std::u16string text = DecodePageBytes(codePage_, std::string_view(pending_).substr(0, usable));
        pending_.erase(0, usable);
        return text;
    }
}

std::u16string PageTextDecoder::ReadMapped() {
    for (;;) {
        if (!pending_.empty()) {
            mapper_.Write(pending_.data(), pending_.size());
            pending_.clear();
        }
        if (!mapperEnded_ && (source_->Remaining() != 0 || mapper_.BytesReady() == 0)) {
            std::string piece;
            if (ReadSource(piece)) {
                mapper_.Write(piece.data(), piece.size());
            } else {
                mapper_.NoMoreInput();
                mapperEnded_ = true;
            }
        }
        const std::size_t used = mapped_.size();
        mapped_.resize(used + kMapperReadSize);
        mapped_.resize(used + mapper_.Read(mapped_.data() + used, kMapperReadSize));
        const std::size_t usable = mapper_.IsFinished() ? mapped_.size() : CompleteCharacters(932, mapped_, mapped_.size());
        if (usable > 0) {
            std::u16string text = DecodePageBytes(932, std::string_view(mapped_).substr(0, usable));
            mapped_.erase(0, usable);
            return text;
        }
        if (mapper_.IsFinished()) return {};
    }
}

std::u16string PageTextDecoder::ReadText() { return mode_ == ModeMapper ? ReadMapped() : ReadDirect(); }

}  // namespace mv::page
