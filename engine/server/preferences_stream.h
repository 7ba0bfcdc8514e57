#pragma once
// The stored form of a preference set: every pair twice, first as narrow
// code page 932 text, then behind a marker as exact UTF-16LE text, so that an
// older reader still finds the preferences.
//
//   count N, N × (name, value) narrow   (byte length, bytes)
//   marker 1, count N, N × (name, value) wide   (unit length, 2 × units bytes)
//
// Every number is 32-bit little-endian; texts carry no terminator. Each
// number and each non-empty text is one stream call.

#include <map>
#include <string>

#include "platform/com/stream.h"

namespace mv {

class PreferencesStream {
public:
    using PreferenceSet = std::map<std::u16string, std::u16string>;

    // Longest text a reader accepts (bytes narrow, code units wide).
    static constexpr ULONG kMaxTextLength = 102400;
    // What GetSizeMax answers, whatever the set holds.
    static constexpr ULONGLONG kSizeMax = 10240;

    // Writes the set at the stream's position. Throws the failing HRESULT of
    // a write, STG_E_WRITEFAULT for a short write.
    static void Write(IStream* stream, const PreferenceSet& set);

    // Reads a set from the stream's position. The narrow section must be
    // whole (a failing read throws its HRESULT, a short read or a length
    // above the limit STG_E_READFAULT); the wide section, when present,
    // replaces it, and a break inside it keeps the complete pairs before the
    // break. A name met twice keeps its first value.
    static PreferenceSet Read(IStream* stream);
};

}  // namespace mv
