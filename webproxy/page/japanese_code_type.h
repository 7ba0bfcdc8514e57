#pragma once
// The verdicts of the Japanese byte-code sniffers; the values are fixed.

namespace mv::page {

enum JapaneseCodeType : int {
    Undecided = 0,      // no verdict yet (table sniffer only)
    Ascii = 1,          // only single-byte text so far (whole-buffer sniffer only)
    NecJis = 2,         // ESC "K" (NEC kanji-in)
    Euc = 3,            // EUC-JP
    ShiftJis = 4,       // Shift_JIS
    NewJis = 5,         // ESC "$B" (JIS X 0208-1983)
    OldJis = 6,         // ESC "$@" (JIS C 6226-1978)
    EucOrShiftJis = 7,  // high bytes that fit both (whole-buffer sniffer only)
};

// Whether text of this type goes through a converter to become Shift_JIS.
constexpr bool NeedsConversion(JapaneseCodeType type) {
    return type == NecJis || type == Euc || type == NewJis || type == OldJis;
}

}  // namespace mv::page
