#pragma once
// Byte converters from 7-bit JIS and EUC-JP to Shift_JIS. Each keeps its
// state between calls, so a character or escape sequence split across two
// chunks is converted whole. No converter writes more bytes in all than it
// was given.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "webproxy/page/japanese_code_type.h"

namespace mv::page {

// A JIS X 0208 code (both bytes 0x21-0x7E) into its Shift_JIS pair, in
// place. Other bytes are transformed by the same arithmetic, modulo 256.
void JisToShiftJis(std::uint8_t& first, std::uint8_t& second);

class RealCodeTypeConvertor {
public:
    virtual ~RealCodeTypeConvertor() = default;
    // Converts `length` bytes into `out`, which has room for twice as many,
    // and returns the count written.
    virtual std::size_t Convert(std::uint8_t* out, const std::uint8_t* in, std::size_t length) = 0;
};

// ISO-2022-JP style escapes: ESC "$" x enters two-byte mode, ESC "(" x
// leaves it; a line end always returns to single-byte mode. Other escapes
// are dropped with their ESC.
class SevenToShiftJISConvertor : public RealCodeTypeConvertor {
public:
    std::size_t Convert(std::uint8_t* out, const std::uint8_t* in, std::size_t length) override;

private:
    void Reset();

    bool escapeSeen_ = false;
    bool twoByteMode_ = false;
    bool skipNext_ = false;
    bool firstByteHeld_ = false;
    int heldFirstByte_ = -1;
};

// EUC-JP: JIS X 0208 pairs become Shift_JIS pairs, SS2 katakana their
// single byte; anything else passes unchanged.
class EUCToShiftJISConvertor : public RealCodeTypeConvertor {
public:
    std::size_t Convert(std::uint8_t* out, const std::uint8_t* in, std::size_t length) override;

private:
    void Reset();

    bool leadHeld_ = false;
    bool afterSingleShift2_ = false;
    int heldLeadByte_ = -1;
};

// The converter of a mapper, chosen once from the first verdict.
class ConvertorSlot {
public:
    // Only the first call counts: Euc gets the EUC-JP converter, NecJis,
    // NewJis and OldJis the 7-bit one, anything else none.
    void SelectCodeType(JapaneseCodeType type);
    JapaneseCodeType SelectedCodeType() const { return type_; }
    // Copies the bytes unchanged when the type needs no converter.
    std::size_t Convert(std::uint8_t* out, const std::uint8_t* in, std::size_t length);

private:
    JapaneseCodeType type_ = Undecided;
    std::unique_ptr<RealCodeTypeConvertor> convertor_;
};

}  // namespace mv::page
