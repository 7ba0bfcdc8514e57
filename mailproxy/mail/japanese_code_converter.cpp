/*
 * Converts mail text between 7-bit JIS, Shift_JIS and EUC-JP, guesses which of them a text is in,
 * and widens half-width katakana. The public methods turn vectors and strings into one byte view
 * and hand it to file-local functions, which keep no state between calls. When no type is given,
 * counts of valid two-byte pairs decide. Text to be changed is brought to EUC-JP and from there to
 * Shift_JIS or JIS, while text already in the target code, or undecided, is copied as it is.
 */
#include "mailproxy/mail/japanese_code_converter.h"

#include <cstddef>

#include "mailproxy/mail/width_tables.h"

namespace mv::mail {
namespace {

using Bytes = JapaneseCodeConverter::Bytes;
constexpr unsigned char kEsc = 0x1B;

// Does not own its bytes, so the source must outlive it, and it checks no index: the loops test i
// against size first. Bytes are unsigned so that the range tests hold above 0x7F.
struct Text {
    const unsigned char* data;
    std::size_t size;
    unsigned char operator[](std::size_t i) const { return data[i]; }
};

Text View(const Bytes& bytes) { return {bytes.data(), bytes.size()}; }
Text View(const std::string& text) { return {reinterpret_cast<const unsigned char*>(text.data()), text.size()}; }

// The gap between the two ranges, 0xA0 to 0xDF, holds the single-byte katakana. Leads from 0xF0 up
// are not accepted, so such bytes are handled one by one.
bool IsSjisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }
bool IsSjisPair(unsigned char a, unsigned char b) { return IsSjisLead(a) && b >= 0x40 && b <= 0xFC && b != 0x7F; }
bool IsEucPair(unsigned char a, unsigned char b) {
    return a >= 0xA1 && a <= 0xFE && ((b >= 0x21 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE));
}
bool IsJisByte(unsigned char b) { return b >= 0x21 && b <= 0x7E; }

// One Shift_JIS lead covers two JIS rows, and a trail from 0x9F up means the second. 0x82 0xA0
// gives (0x82 - 0x70) * 2 = 0x24 and 0xA0 - 0x7E = 0x22; 0x83 0x41 gives 0x26 - 1 = 0x25 and 0x41
// - 0x1F = 0x22. Expects a valid pair.
void SjisToJis(unsigned char s1, unsigned char s2, unsigned char& j1, unsigned char& j2) {
    int c1 = (s1 >= 0xE0 ? s1 - 0xB0 : s1 - 0x70) * 2;
    int c2 = s2;
    if (c2 >= 0x9F) {
        c2 -= 0x7E;
    } else {
        c1 -= 1;
        c2 -= c2 >= 0x80 ? 0x20 : 0x1F;
    }
    j1 = static_cast<unsigned char>(c1);
    j2 = static_cast<unsigned char>(c2);
}

void JisToSjis(unsigned char j1, unsigned char j2, unsigned char& s1, unsigned char& s2) {
    int c1 = ((j1 - 0x21) >> 1) + 0x81;
    // Leads jump from 0x9F to 0xE0, over the single-byte katakana.
    if (c1 > 0x9F) c1 += 0x40;
    int c2;
    if (j1 & 1) {
        c2 = j2 + 0x1F;
        // 0x7F is no trail byte: 0x60 + 0x1F lands on it and moves to 0x80.
        if (c2 >= 0x7F) ++c2;
    } else {
        c2 = j2 + 0x7E;
    }
    s1 = static_cast<unsigned char>(c1);
    s2 = static_cast<unsigned char>(c2);
}

int CountSjis(Text s) {
    int count = 0;
    for (std::size_t i = 0; i < s.size;) {
        if (s[i] >= 0x80 && i + 1 < s.size && IsSjisPair(s[i], s[i + 1])) {
            ++count;
            i += 2;
        } else {
            ++i;
        }
    }
    return count;
}

int CountEuc(Text s) {
    int count = 0;
    for (std::size_t i = 0; i < s.size;) {
        if (s[i] >= 0x80 && i + 1 < s.size && IsEucPair(s[i], s[i + 1])) {
            ++count;
            i += 2;
        } else {
            ++i;
        }
    }
    return count;
}

int CountJis(Text s) {
    int count = 0;
    // Pairs count only in two-byte mode, which ESC $ B or ESC $ @ opens and ESC ( or ESC , or a
    // line feed closes. ESC $ B, four 7-bit printable bytes and ESC ( B count 2.
    bool twoByte = false;
    for (std::size_t i = 0; i < s.size;) {
        const unsigned char b = s[i];
        if (b >= 0x80) {
            ++i;
        } else if (b == kEsc && i + 2 < s.size && s[i + 1] == '$' && (s[i + 2] == 'B' || s[i + 2] == '@')) {
            twoByte = true;
            i += 3;
        } else if (b == kEsc && i + 1 < s.size && s[i + 1] == '(') {
            twoByte = false;
            i += (i + 2 < s.size && (s[i + 2] == 'B' || s[i + 2] == 'J' || s[i + 2] == 'H')) ? 3 : 1;
        } else if (b == kEsc && i + 1 < s.size && s[i + 1] == ',') {
            twoByte = false;
            ++i;
        } else if (twoByte && IsJisByte(b) && i + 1 < s.size && IsJisByte(s[i + 1])) {
            ++count;
            i += 2;
        } else {
            if (twoByte && b == '\n') twoByte = false;
            ++i;
        }
    }
    return count;
}

MailCodeType Detect(Text s) {
    if (IsPlainSevenBit({reinterpret_cast<const char*>(s.data), s.size})) return PlainText;
    const int jis = CountJis(s);
    const int sjis = CountSjis(s);
    const int euc = CountEuc(s);
    // JIS must lead both others outright, and a tie between Shift_JIS and EUC-JP stays undecided.
    // 0x82 0xA0 counts 1 to 0 for Shift_JIS; 0xA4 0xA2 counts 0 to 1 for EUC-JP.
    if (jis > sjis && jis > euc) return JisText;
    if (sjis > euc) return SjisText;
    if (sjis == euc) return PlainText;
    return EucText;
}

// Any source to EUC-JP, the pivot of every conversion.
Bytes ToEuc(Text s, MailCodeType type) {
    Bytes out;
    out.reserve(s.size + 8);
    bool twoByte = false;
    bool kanjiSeen = false;
    for (std::size_t i = 0; i < s.size;) {
        const unsigned char b = s[i];
        // Only a byte in lead position is dropped here. As the trail of a Shift_JIS pair, 0x80 has
        // already been consumed with its lead, so 0x83 0x80 comes through whole.
        if (b == 0x80 || (b == 0xA0 && kanjiSeen)) {
            ++i;
            continue;
        }
        // Escapes are obeyed whatever the given type. An unknown letter after ESC $ or ESC ( ends
        // two-byte mode and the escape is copied; ESC , ends it too, but only its comma is kept.
        if (b == kEsc && i + 1 < s.size) {
            const unsigned char next = s[i + 1];
            const unsigned char third = i + 2 < s.size ? s[i + 2] : 0;
            if (next == '$') {
                if (third == 'B' || third == '@') {
                    twoByte = kanjiSeen = true;
                    i += 3;
                    continue;
                }
                twoByte = false;
            } else if (next == '(') {
                twoByte = false;
                if (third == 'B' || third == 'J' || third == 'H') {
                    i += 3;
                    continue;
                }
            } else if (next == ',') {
                twoByte = false;
                ++i;
                continue;
            }
        }
        if (i + 1 < s.size) {
            const unsigned char next = s[i + 1];
            if (type == SjisText && IsSjisPair(b, next)) {
                unsigned char j1, j2;
                SjisToJis(b, next, j1, j2);
                out.push_back(static_cast<unsigned char>(j1 | 0x80));
                out.push_back(static_cast<unsigned char>(j2 | 0x80));
                i += 2;
                continue;
            }
            if (type == EucText && IsEucPair(b, next)) {
                out.push_back(b);
                out.push_back(next);
                i += 2;
                continue;
            }
            if (twoByte && IsJisByte(b) && IsJisByte(next)) {
                out.push_back(static_cast<unsigned char>(b | 0x80));
                out.push_back(static_cast<unsigned char>(next | 0x80));
                i += 2;
                continue;
            }
        }
        // A half-width katakana byte of Shift_JIS lands here and is copied without the 0x8E of
        // EUC-JP, so a caller that goes on to JIS must widen first.
        out.push_back(b);
        if (b == '\n') twoByte = false;
        ++i;
    }
    return out;
}

template <typename Out>
void EucToSjis(const Bytes& euc, Out& out) {
    for (std::size_t i = 0; i < euc.size();) {
        const unsigned char b = euc[i];
        if (b < 0x80) {
            out.push_back(static_cast<typename Out::value_type>(b));
            ++i;
        } else if (b == 0x8E && i + 1 < euc.size() && euc[i + 1] >= 0xA1 && euc[i + 1] <= 0xDF) {
            // EUC-JP's half-width katakana is the Shift_JIS byte after SS2.
            out.push_back(static_cast<typename Out::value_type>(euc[i + 1]));
            i += 2;
        } else if (i + 1 < euc.size() && euc[i + 1] >= 0x80) {
            unsigned char s1, s2;
            JisToSjis(static_cast<unsigned char>(b & 0x7F), static_cast<unsigned char>(euc[i + 1] & 0x7F), s1, s2);
            out.push_back(static_cast<typename Out::value_type>(s1));
            out.push_back(static_cast<typename Out::value_type>(s2));
            i += 2;
        } else {
            // An 8-bit byte at the end or before a 7-bit byte is dropped; the 7-bit byte is kept
            // by the next round.
            ++i;
        }
    }
}

// The full-width kana (Shift_JIS) for EUC-JP's SS2 half-width kana at euc[i],
// with a following sound mark joined; `consumed` is the bytes used.
const char* WideKanaFromEuc(const Bytes& euc, std::size_t i, std::size_t& consumed) {
    const unsigned char kana = euc[i + 1];
    consumed = 2;
    // A mark is joined only if KanaForm has a form for the two; otherwise 2 bytes are used and the
    // next round widens the mark alone. The caller must have checked that euc[i + 1] exists and
    // lies in 0xA1 to 0xDF.
    if (i + 3 < euc.size() && euc[i + 2] == 0x8E && (euc[i + 3] == 0xDE || euc[i + 3] == 0xDF)) {
        const char* marked = KanaForm(kana, euc[i + 3] == 0xDE ? KanaMark::Voiced : KanaMark::SemiVoiced);
        if (marked) {
            consumed = 4;
            return marked;
        }
    }
    return KanaForm(kana, KanaMark::None);
}

template <typename Out>
void EucToJis(const Bytes& euc, Out& out) {
    using V = typename Out::value_type;
    // True while the output is in two-byte mode. Escapes are written only at a change of mode, so
    // 0xA4 0xA2 0x41 gives ESC $ B 0x24 0x22 ESC ( B 0x41. Since a line feed is 7-bit too, the
    // mode is closed before each line ends.
    bool kanji = false;
    bool raw = false;
    auto openKanji = [&] {
        if (!kanji) {
            out.push_back(V(kEsc));
            out.push_back(V('$'));
            out.push_back(V('B'));
            kanji = true;
        }
    };
    for (std::size_t i = 0; i < euc.size();) {
        const unsigned char b = euc[i];
        if (b < 0x80) {
            if (kanji) {
                out.push_back(V(kEsc));
                out.push_back(V('('));
                out.push_back(V('B'));
                kanji = false;
            }
            out.push_back(V(b));
            ++i;
            continue;
        }
        const bool hasNext = i + 1 < euc.size();
        if (b == 0x8E && hasNext && euc[i + 1] >= 0xA1 && euc[i + 1] <= 0xDF) {
            // 7-bit JIS has no half-width katakana: they go full width.
            std::size_t consumed = 2;
            const char* wide = WideKanaFromEuc(euc, i, consumed);
            unsigned char j1, j2;
            SjisToJis(static_cast<unsigned char>(wide[0]), static_cast<unsigned char>(wide[1]), j1, j2);
            openKanji();
            out.push_back(V(j1));
            out.push_back(V(j2));
            i += consumed;
            continue;
        }
        if ((b <= 0xA0 || b == 0xFF) && hasNext &&
            ((euc[i + 1] >= 0x21 && euc[i + 1] <= 0x7E) || (euc[i + 1] >= 0xA1 && euc[i + 1] <= 0xFE))) {
            // A byte in this range cannot start a pair: it goes out unchanged, with no escape, and
            // the next byte gets its own round. After the first such byte, 0xA0 is dropped.
            if (!(b == 0xA0 && raw)) out.push_back(V(b));
            raw = true;
            ++i;
            continue;
        }
        openKanji();
        if (hasNext && euc[i + 1] >= 0x80) {
            out.push_back(V(b & 0x7F));
            out.push_back(V(euc[i + 1] & 0x7F));
            i += 2;
        } else {
            ++i;
        }
    }
    // Text that ends in two-byte mode gets the return to ASCII, or whatever follows the output
    // would be read as kanji.
    if (kanji) {
        out.push_back(V(kEsc));
        out.push_back(V('('));
        out.push_back(V('B'));
    }
}

template <typename Out>
void Widen(Text s, Out& out) {
    using V = typename Out::value_type;
    for (std::size_t i = 0; i < s.size;) {
        const unsigned char b = s[i];
        // Pairs are tested first, because a trail byte may look like katakana: the 0xB1 in 0x82
        // 0xB1 must not be widened.
        if (i + 1 < s.size && IsSjisPair(b, s[i + 1])) {
            out.push_back(V(b));
            out.push_back(V(s[i + 1]));
            i += 2;
        } else if (b >= 0xA1 && b <= 0xDF) {
            const char* wide = nullptr;
            std::size_t consumed = 1;
            if (i + 1 < s.size && (s[i + 1] == 0xDE || s[i + 1] == 0xDF)) {
                wide = KanaForm(b, s[i + 1] == 0xDE ? KanaMark::Voiced : KanaMark::SemiVoiced);
                if (wide) consumed = 2;
            }
            if (!wide) wide = KanaForm(b, KanaMark::None);
            out.push_back(V(wide[0]));
            out.push_back(V(wide[1]));
            i += consumed;
        } else {
            out.push_back(V(b));
            ++i;
        }
    }
}

template <typename Out>
bool ConvertToJis(Text s, Out& out, MailCodeType type) {
    if (s.size == 0) return false;
    if (type == DetectFirst) type = Detect(s);
    // Undecided text is copied with its 8-bit bytes, so the result is not certain to be 7-bit.
    if (type == JisText || type == PlainText) {
        out.insert(out.end(), s.data, s.data + s.size);
        return true;
    }
    Bytes euc;
    if (type == SjisText) {
        Bytes wide;
        // ToEuc would leave a half-width byte bare, and EucToJis would then take it with its
        // neighbour for a kanji pair.
        Widen(s, wide);
        euc = ToEuc(View(wide), type);
    } else {
        euc = ToEuc(s, type);
    }
    EucToJis(euc, out);
    return true;
}

}  // namespace

bool IsPlainSevenBit(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // The escape is 7-bit itself but can open two-byte mode, so it counts as not plain.
        if (b >= 0x80 || b == kEsc) return false;
    }
    return true;
}

bool JapaneseCodeConverter::DetectCodeType(const Bytes& source, MailCodeType& type) const {
    if (source.empty()) return false;
    type = Detect(View(source));
    return true;
}

bool JapaneseCodeConverter::ToShiftJIS(const Bytes& source, Bytes& out, MailCodeType type) const {
    if (source.empty()) return false;
    if (type == DetectFirst) type = Detect(View(source));
    if (type == SjisText || type == PlainText) {
        out.insert(out.end(), source.begin(), source.end());
        return true;
    }
    EucToSjis(ToEuc(View(source), type), out);
    return true;
}

bool JapaneseCodeConverter::ToJIS(const Bytes& source, Bytes& out, MailCodeType type) const {
    return ConvertToJis(View(source), out, type);
}

bool JapaneseCodeConverter::ToJISString(const Bytes& source, std::string& out, MailCodeType type) const {
    return ConvertToJis(View(source), out, type);
}

bool JapaneseCodeConverter::ToJISFromString(const std::string& source, Bytes& out, MailCodeType type) const {
    return ConvertToJis(View(source), out, type);
}

// Reads the source as Shift_JIS without detection; EUC-JP 0xA4 0xA2 would widen as two katakana.
// The source and out must be different objects, as out grows while the source is read.
bool JapaneseCodeConverter::WidenKana(const Bytes& source, Bytes& out) const {
    if (source.empty()) return false;
    Widen(View(source), out);
    return true;
}

bool JapaneseCodeConverter::WidenKanaString(const std::string& source, std::string& out) const {
    if (source.empty()) return false;
    Widen(View(source), out);
    return true;
}

bool JapaneseCodeConverter::CountShiftJISPairs(const Bytes& source, int& count) const {
    if (source.empty()) return false;
    count = CountSjis(View(source));
    return true;
}

bool JapaneseCodeConverter::CountShiftJISPairsInString(const std::string& source, int& count) const {
    if (source.empty()) return false;
    count = CountSjis(View(source));
    return true;
}

}  // namespace mv::mail
