/*
 * Gives the two compiled formats as two structs with matching member names, so that shared code
 * can take the format as a type and read either one. The structs hold no state. They supply the
 * magic, the header size and the flag positions, and unpack counts, domain sets and grammar codes
 * from raw words. Reads go through a CompiledView, which throws CorruptDictionary if an offset
 * leaves the file.
 */
#pragma once
// Where formats 5.0 and 4.0 of compiled dictionaries differ. Everything else
// (entry list, look-up index, records, idioms, word list) is shared.

#include <cstdint>
#include <cstring>

#include "engine/dictionary/compiled_view.h"
#include "engine/dictionary/dictionary_ex.h"

namespace mv {

inline constexpr std::size_t kFormatTextSize = 64;

// Header fields shared by both formats (byte offsets into the header).
namespace compiled_header {
inline constexpr std::size_t kMagic = 64;
inline constexpr std::size_t kNumber = 68;
inline constexpr std::size_t kEntryList = 70;
inline constexpr std::size_t kEntryCount = 74;
inline constexpr std::size_t kEntryColumn = 78;
inline constexpr std::size_t kRowCount = 82;
inline constexpr std::size_t kIdiomTable = 86;
inline constexpr std::size_t kHeadwordColumn = 90;
inline constexpr std::size_t kGrammaticalForms = 102;
inline constexpr std::size_t kGrammaticalFormCount = 106;
// Last of the shared offsets, but its width differs. In 4.0 it is 8 bytes and ends the header at
// 118; in 5.0 it is 12 bytes and ends at 122, inside a header of 126.
inline constexpr std::size_t kDomains = 110;
}  // namespace compiled_header

struct Format50 {
    static constexpr const char* kFormatText = "Merovance E2J 5.0 CompiledDictFormat";
    static constexpr std::uint32_t kMagic = 0x05D82A5D;
    static constexpr std::size_t kHeaderSize = 126;

    // Word 2 of a reading record.
    static constexpr int kCannotBeginBit = 25;
    static constexpr int kCannotEndBit = 26;
    static constexpr int kBeginAndEndBit = 27;  // 5.0 only
    // From here on each flag sits one bit higher than in 4.0, because bit 27 is taken by
    // kBeginAndEndBit. Shared code must use these names, not bare numbers.
    static constexpr int kHasNextFormBit = 28;
    static constexpr int kIsInflectedBit = 29;
    static constexpr int kHasDomainTagsBit = 30;
    // Format40 declares no kBeginAndEndBit, so code for both formats must test this at compile
    // time before naming that bit.
    static constexpr bool kHasBeginAndEndFlag = true;

    // A ten-bit count split over two words: bits 25 to 27 of word0 are the high part, the top
    // seven bits of word1 the low part. High 2 and low 5 give 2 * 128 + 5 = 261; the largest is
    // 1023.
    static unsigned FinePOSCount(std::uint32_t word0, std::uint32_t word1) {
        return ((word0 >> 25) & 0x7) * 128 + (word1 >> 25);
    }
    static DomainSet HeaderDomains(const CompiledView& view) {
        DomainSet set;
        for (int i = 0; i < 3; ++i) set.words[i] = view.U32(compiled_header::kDomains + 4 * i);
        return set;
    }
    static DomainSet StoredDomains(const CompiledView& view, std::uint32_t offset) {
        DomainSet set;
        // The offset is widened before the addition, so a damaged one near the 32-bit limit cannot
        // wrap round to a small value and pass the view's check.
        for (int i = 0; i < 3; ++i) set.words[i] = view.U32(std::uint64_t{offset} + 4 * i);
        return set;
    }
    static void ReadGrammarCodes(const CompiledView& view, std::uint32_t offset, GrammarCodeFields& out);
};

struct Format40 {
    static constexpr const char* kFormatText = "Merovance E2J 4.0 CompiledDictFormat";
    static constexpr std::uint32_t kMagic = 0x009404F9;
    static constexpr std::size_t kHeaderSize = 118;

    static constexpr int kCannotBeginBit = 25;
    static constexpr int kCannotEndBit = 26;
    static constexpr int kHasNextFormBit = 27;
    static constexpr int kIsInflectedBit = 28;
    static constexpr int kHasDomainTagsBit = 29;
    static constexpr bool kHasBeginAndEndFlag = false;

    // The extension bit adds 127, not 128.
    static unsigned FinePOSCount(std::uint32_t word0, std::uint32_t word1) {
        // The largest count is 127 + 127 = 254. A low part of 1 with the extension bit set means
        // 128.
        return (word1 >> 25) + (((word0 >> 25) & 1) ? 127 : 0);
    }
    static DomainSet HeaderDomains(const CompiledView& view) {
        return DomainSet::From58Bits(view.U64(compiled_header::kDomains));
    }
    static DomainSet StoredDomains(const CompiledView& view, std::uint32_t offset) {
        return DomainSet::From58Bits(view.U64(offset));
    }
    static void ReadGrammarCodes(const CompiledView& view, std::uint32_t offset, GrammarCodeFields& out);
};

}  // namespace mv
