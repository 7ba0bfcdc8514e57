/*
 * Compares narrow strings byte by byte while keeping track of double-byte characters. The three
 * ordering functions share CompareStep, which carries a flag from byte to byte so that a trail
 * byte is compared as it stands; they therefore have to start at the beginning of a character. The
 * equality and suffix tests work without that step and have their own rules about case.
 */
#include "engine/dictionary/sjis_compare.h"

#include <cctype>
#include <cstring>

namespace mv {
namespace {

using Byte = unsigned char;

bool IsAsciiSpace(Byte c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// One step of the shared rule: the result when the bytes decide, or 0 to go
// on. afterLead tells whether the bytes follow a lead byte.
int CompareStep(Byte ca, Byte cb, bool& afterLead) {
    if (ca == cb) {
        // A byte after a lead byte is a trail byte even when its value lies in the lead range, so
        // the flag drops back instead of being set again.
        afterLead = !afterLead && IsSjisLeadByte(ca);
        return 0;
    }
    // 0x83 0x41 against 0x83 0x61 gives -32 here, while a plain 'A' against 'a' folds to 0 and the
    // walk goes on.
    if (afterLead) return static_cast<int>(ca) - static_cast<int>(cb);
    int fa = FoldAsciiUpper(ca);
    int fb = FoldAsciiUpper(cb);
    afterLead = false;
    return fa - fb;
}

}  // namespace

int StrICmpSJIS(const char* a, const char* b) {
    const Byte* p = reinterpret_cast<const Byte*>(a);
    const Byte* q = reinterpret_cast<const Byte*>(b);
    bool afterLead = false;
    for (;; ++p, ++q) {
        // Both ending gives 0, a shorter a gives a negative result. When b ends first, CompareStep
        // sees a nonzero byte against 0 and returns a positive one, so the walk does not run past
        // b.
        if (*p == 0) return -static_cast<int>(*q);
        if (int d = CompareStep(*p, *q, afterLead)) return d;
    }
}

int StrNICmpSJIS(const char* a, const char* b, std::size_t n) {
    const Byte* p = reinterpret_cast<const Byte*>(a);
    const Byte* q = reinterpret_cast<const Byte*>(b);
    bool afterLead = false;
    for (std::size_t i = 0; i < n; ++i, ++p, ++q) {
        if (*p == 0) return -static_cast<int>(*q);
        if (int d = CompareStep(*p, *q, afterLead)) return d;
    }
    return 0;
}

int CompareRangesNoCaseSJIS(const char* aBegin, const char* aEnd, const char* bBegin, const char* bEnd) {
    const Byte* p = reinterpret_cast<const Byte*>(aBegin);
    const Byte* pEnd = reinterpret_cast<const Byte*>(aEnd);
    const Byte* q = reinterpret_cast<const Byte*>(bBegin);
    const Byte* qEnd = reinterpret_cast<const Byte*>(bEnd);
    bool afterLead = false;
    for (;; ++p, ++q) {
        bool aDone = p >= pEnd;
        bool bDone = q >= qEnd;
        if (aDone && bDone) return 0;
        if (aDone) return -1;
        if (bDone) return 1;
        if (int d = CompareStep(*p, *q, afterLead)) return d;
    }
}

bool EqualsAsLowercaseSJIS(const char* a, const char* b) {
    std::size_t length = std::strlen(a);
    if (std::strlen(b) != length) return false;
    const Byte* p = reinterpret_cast<const Byte*>(a);
    const Byte* q = reinterpret_cast<const Byte*>(b);
    for (std::size_t i = 0; i < length;) {
        if (IsSjisLeadByte(p[i])) {
            if (p[i] != q[i]) return false;
            i += 2;
            continue;
        }
        // Folding goes one way: "ABC" equals "abc", but "abc" does not equal "ABC".
        if (p[i] != q[i] && !(p[i] >= 'A' && p[i] <= 'Z' && FoldAsciiUpper(p[i]) == q[i])) return false;
        ++i;
    }
    return true;
}

bool EqualsAsLowercaseSJIS(const char* a, const std::string& b) {
    // A string object may hold a NUL; then it cannot equal a C string.
    if (std::strlen(b.c_str()) != b.size()) return false;
    return EqualsAsLowercaseSJIS(a, b.c_str());
}

bool FirstWordEqualsLowercase(const char* a, const char* b) {
    const Byte* p = reinterpret_cast<const Byte*>(a);
    const Byte* q = reinterpret_cast<const Byte*>(b);
    for (;; ++p, ++q) {
        bool aEnd = *p == 0 || IsAsciiSpace(*p);
        bool bEnd = *q == 0 || IsAsciiSpace(*q);
        if (aEnd || bEnd) return aEnd && bEnd;
        if (static_cast<Byte>(std::tolower(*p)) != *q) return false;
    }
}

const char* FindSuffixSJIS(const char* s, const char* suffix) {
    std::size_t length = std::strlen(s);
    std::size_t suffixLength = std::strlen(suffix);
    if (suffixLength > length) return nullptr;
    std::size_t start = length - suffixLength;
    // A trail byte cannot be told from behind, so the walk starts at the front. For the bytes 0x83
    // 0x41 and the suffix "A", start is 1 but i jumps from 0 to 2, so there is no match.
    std::size_t i = 0;
    while (i < start) i += IsSjisLeadByte(static_cast<Byte>(s[i])) && s[i + 1] != 0 ? 2 : 1;
    if (i != start) return nullptr;  // the match would begin on a trail byte
    return std::memcmp(s + start, suffix, suffixLength) == 0 ? s + start : nullptr;
}

}  // namespace mv
