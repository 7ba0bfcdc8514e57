/*
 * Scans for the first byte sequence that only one Japanese encoding allows and stops there.
 * SniffJapaneseCodeType looks at lead bytes and passes escapes and kana-range bytes to helpers
 * that read on through the same ByteCursor. Ascii and EucOrShiftJis are provisional verdicts: the
 * scan continues under them, and the helpers return the verdict they were given when they learn
 * nothing.
 */
#include "webproxy/page/sniff_japanese_code_type.h"

#include <cstdint>
#include <cstring>

namespace mv::page {
namespace {

constexpr unsigned kEnd = 0xFF;

// Hands out the buffer's bytes; 0xFF past the end, and for good once a
// 0xFF has been read.
class ByteCursor {
public:
    ByteCursor(const std::uint8_t* bytes, std::size_t length) : bytes_(bytes), length_(length) {}
    unsigned Next() {
        if (ended_ || pos_ >= length_) {
            ended_ = true;
            return kEnd;
        }
        const unsigned byte = bytes_[pos_++];
        // A helper may consume the 0xFF, and the main loop must still see the end at its next
        // read.
        if (byte == kEnd) ended_ = true;
        return byte;
    }

    // Passes over 7-bit bytes other than ESC, which tell nothing (most pages
    // are mostly such bytes); eight at a time while it can.
    void SkipPlainAscii() {
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
        while (length_ - pos_ >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes_ + pos_, 8);
            // The XOR turns an ESC byte into zero, and the next line's test finds a zero byte: 0 -
            // 1 gives 0xFF with its high bit set, while 'A' gives 0x5A, then 0x59, without it. The
            // byte loop below then finds the exact place.
            const std::uint64_t escapes = word ^ (kOnes * 0x1B);
            if ((word & kHighs) != 0 || ((escapes - kOnes) & ~escapes & kHighs) != 0) break;
            pos_ += 8;
        }
        while (pos_ < length_ && bytes_[pos_] < 0x80 && bytes_[pos_] != 0x1B) ++pos_;
    }

private:
    const std::uint8_t* bytes_;
    std::size_t length_;
    std::size_t pos_ = 0;
    bool ended_ = false;
};

bool In(unsigned byte, unsigned low, unsigned high) { return byte >= low && byte <= high; }
// 0x8E is left out because EUC-JP uses it to introduce a half-width katakana byte.
bool IsShiftJisOnlyLead(unsigned byte) { return In(byte, 0x81, 0x8D) || In(byte, 0x8F, 0x9F); }

JapaneseCodeType AfterEscape(ByteCursor& cursor, JapaneseCodeType verdict) {
    const unsigned d = cursor.Next();
    if (d == '$') {
        const unsigned e = cursor.Next();
        if (e == 'B') return NewJis;
        if (e == '@') return OldJis;
    } else if (d == 'K') {
        return NecJis;
    }
    return verdict;
}

// The first byte was 0xA1 to 0xDF: a whole half-width kana in Shift_JIS or the first half of an
// EUC-JP pair. A following 0x20 means Shift_JIS, since EUC-JP needs a high second byte. After 0xE0
// to 0xEF both readings hold, so the run is followed until a byte decides: B1 E0 FD ends as Euc.
JapaneseCodeType AfterKanaByte(ByteCursor& cursor, JapaneseCodeType verdict) {
    unsigned d = cursor.Next();
    if (In(d, 0xF0, 0xFE)) return Euc;
    if (In(d, 0xA1, 0xDF)) return EucOrShiftJis;
    if (In(d, 0xE0, 0xEF)) {
        verdict = EucOrShiftJis;
        while (d >= 0x40 && d != kEnd && verdict == EucOrShiftJis) {
            if (IsShiftJisOnlyLead(d)) {
                verdict = ShiftJis;
            } else if (In(d, 0xFD, 0xFE)) {
                verdict = Euc;
            }
            d = cursor.Next();
        }
        return verdict;
    }
    if (d <= 0x9F) return ShiftJis;
    return verdict;
}

}  // namespace

JapaneseCodeType SniffJapaneseCodeType(const void* bytes, std::size_t length) {
    ByteCursor cursor(static_cast<const std::uint8_t*>(bytes), length);
    JapaneseCodeType verdict = Ascii;
    while (verdict == Ascii || verdict == EucOrShiftJis) {
        cursor.SkipPlainAscii();
        const unsigned c = cursor.Next();
        if (c == kEnd) return verdict;
        if (c == 0x1B) {
            verdict = AfterEscape(cursor, verdict);
        } else if (IsShiftJisOnlyLead(c)) {
            verdict = ShiftJis;
        } else if (c == 0x8E) {
            const unsigned d = cursor.Next();
            if (In(d, 0x40, 0x7E) || In(d, 0x80, 0xA0) || In(d, 0xE0, 0xFC)) {
                verdict = ShiftJis;
            } else if (In(d, 0xA1, 0xDF)) {
                verdict = EucOrShiftJis;
            }
        } else if (In(c, 0xA1, 0xDF)) {
            verdict = AfterKanaByte(cursor, verdict);
        } else if (In(c, 0xF0, 0xFE)) {
            verdict = Euc;
        } else if (In(c, 0xE0, 0xEF)) {
            // Shift_JIS second bytes stop at 0xFC and EUC-JP ones start at 0xA1, so only the
            // overlap 0xA1 to 0xFC leaves the question open.
            const unsigned d = cursor.Next();
            if (In(d, 0x40, 0x7E) || In(d, 0x80, 0xA0)) {
                verdict = ShiftJis;
            } else if (In(d, 0xFD, 0xFE)) {
                verdict = Euc;
            } else if (In(d, 0xA1, 0xFC)) {
                verdict = EucOrShiftJis;
            }
        }
    }
    return verdict;
}

}  // namespace mv::page
