#pragma once
// The alternates of a word as six parallel arrays, the form the oldest
// alternate-word interface hands its client.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/variant.h"

namespace mv {

struct AlternateWordRecord {
    std::u16string sourceText;
    std::u16string targetText;
    std::uint32_t srcPOS = 0;
    std::uint32_t trgPOS = 0;
    std::uint32_t dictWordLen = 0;
    std::uint32_t dictID = 0;
    std::uint8_t enabled = 1;
};

// Fills texts (VT_ARRAY|VT_BSTR) and the five number columns
// (VT_ARRAY|VT_UI4): element i describes alternate i; no alternates give
// empty arrays. Throws an HRESULT; out parameters already filled keep their
// arrays.
void PackAlternateWordArrays(const std::vector<AlternateWordRecord>& words, VARIANT* texts, VARIANT* srcPOSes,
                             VARIANT* trgPOSes, VARIANT* dictWordLens, VARIANT* dictIDs, VARIANT* enabledFlags);

// Hands the source's value to the destination without a copy: the
// destination is cleared first (a failing clear is thrown), the source is
// left empty.
void MoveVariant(VARIANT* source, VARIANT* destination);

}  // namespace mv
