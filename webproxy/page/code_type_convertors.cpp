/*
 * Rewrites 7-bit JIS and EUC-JP bytes as Shift_JIS, one byte at a time. Both converters hold back
 * a first byte until its partner arrives, possibly in a later Convert call, and pass the pair to
 * JisToShiftJis. ConvertorSlot picks one of them by the sniffer's verdict, or copies the bytes
 * when none is needed, so one slot must see a page's chunks in order.
 */
#include "webproxy/page/code_type_convertors.h"

#include <cstring>

namespace mv::page {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kSingleShift2 = 0x8E;

}  // namespace

void JisToShiftJis(std::uint8_t& first, std::uint8_t& second) {
    // Both originals are kept, since the second byte's offset depends on the first byte before it
    // is overwritten.
    const unsigned c1 = first;
    const unsigned c2 = second;
    // Two JIS rows share one lead byte: 0x24 0x22 becomes 0x82 0xA0, and 0x25 0x22 becomes 0x83
    // 0x41. From 0x5F on the larger offset jumps from 0x9F to 0xE0.
    first = static_cast<std::uint8_t>(((c1 + 1) >> 1) + (c1 < 0x5F ? 0x70 : 0xB0));
    // In odd rows the offset grows by one above 0x5F, so that no second byte becomes 0x7F.
    second = static_cast<std::uint8_t>(c2 + ((c1 & 1) != 0 ? (c2 > 0x5F ? 0x20 : 0x1F) : 0x7E));
}

void SevenToShiftJISConvertor::Reset() {
    escapeSeen_ = false;
    twoByteMode_ = false;
    skipNext_ = false;
    firstByteHeld_ = false;
    heldFirstByte_ = -1;
}

std::size_t SevenToShiftJISConvertor::Convert(std::uint8_t* out, const std::uint8_t* in, std::size_t length) {
    std::uint8_t* const begin = out;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = in[i];
        // The order of these tests is the grammar. ESC $ B 0x24 0x22 ESC ( J yields just 0x82
        // 0xA0: the escapes are swallowed, and ESC is recognised before two-byte mode could take
        // it as a first byte.
        if (escapeSeen_) {
            escapeSeen_ = false;
            if (byte == '$') {
                twoByteMode_ = true;
                skipNext_ = true;
            } else if (byte == '(') {
                twoByteMode_ = false;
                skipNext_ = true;
            }
        } else if (firstByteHeld_) {
            std::uint8_t first = static_cast<std::uint8_t>(heldFirstByte_);
            std::uint8_t second = byte;
            JisToShiftJis(first, second);
            *out++ = first;
            *out++ = second;
            // Two-byte mode was switched off while the first byte was held, so it is restored for
            // the next pair.
            twoByteMode_ = true;
            firstByteHeld_ = false;
            heldFirstByte_ = -1;
        } else if (byte == '\r' || byte == '\n') {
            // Tested before skipNext_, so a line end is kept even where the last byte of an escape
            // was due.
            Reset();
            *out++ = byte;
        } else if (skipNext_) {
            skipNext_ = false;
        } else if (byte == kEsc) {
            escapeSeen_ = true;
        } else if (twoByteMode_) {
            firstByteHeld_ = true;
            heldFirstByte_ = byte;
            twoByteMode_ = false;
        } else {
            *out++ = byte;
            Reset();
        }
    }
    return static_cast<std::size_t>(out - begin);
}

void EUCToShiftJISConvertor::Reset() {
    leadHeld_ = false;
    afterSingleShift2_ = false;
    heldLeadByte_ = -1;
}

std::size_t EUCToShiftJISConvertor::Convert(std::uint8_t* out, const std::uint8_t* in, std::size_t length) {
    std::uint8_t* const begin = out;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = in[i];
        if (leadHeld_) {
            const auto lead = static_cast<std::uint8_t>(heldLeadByte_);
            // 0xA4 0xA2 loses its high bits to become 0x24 0x22, then 0x82 0xA0. With any other
            // second byte both are written as they came.
            if (byte >= 0xA1 && byte <= 0xFE) {
                std::uint8_t first = lead - 0x80;
                std::uint8_t second = byte - 0x80;
                JisToShiftJis(first, second);
                *out++ = first;
                *out++ = second;
            } else {
                *out++ = lead;
                *out++ = byte;
            }
            Reset();
        } else if (afterSingleShift2_) {
            // The 0x8E was held back; it is written after all when no half-width katakana follows.
            if (byte < 0xA1 || byte > 0xDF) *out++ = kSingleShift2;
            *out++ = byte;
            Reset();
        } else if (byte >= 0xA1 && byte <= 0xFE) {
            leadHeld_ = true;
            heldLeadByte_ = byte;
        } else if (byte == kSingleShift2) {
            afterSingleShift2_ = true;
        } else {
            *out++ = byte;
        }
    }
    return static_cast<std::size_t>(out - begin);
}

void ConvertorSlot::SelectCodeType(JapaneseCodeType type) {
    // A call with Undecided leaves the slot open, so a later verdict can still choose.
    if (type_ != Undecided) return;
    type_ = type;
    if (type == Euc) {
        convertor_ = std::make_unique<EUCToShiftJISConvertor>();
    } else if (type == NecJis || type == NewJis || type == OldJis) {
        convertor_ = std::make_unique<SevenToShiftJISConvertor>();
    }
}

std::size_t ConvertorSlot::Convert(std::uint8_t* out, const std::uint8_t* in, std::size_t length) {
    if (convertor_) return convertor_->Convert(out, in, length);
    if (length != 0) std::memcpy(out, in, length);
    return length;
}

}  // namespace mv::page
