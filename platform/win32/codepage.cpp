/*
 * Converts between UTF-16 and code pages for the Windows functions and the mv helpers. Resolve
 * first turns the pseudo pages such as CP_ACP into UTF-8; DecodeText and EncodeText then handle
 * UTF-8 directly and send other pages through iconv, after copying a leading ASCII run where the
 * page allows it. Input that iconv refuses goes to a callback, which tries the extra Windows
 * characters, then fails in strict mode or writes a default character. The Windows functions
 * convert into a string first and copy it out last, so the full size is known before the caller's
 * buffer is touched.
 */
#include "platform/win32/codepage.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <type_traits>

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool IsAnsi(UINT codePage) {
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_MACCP || codePage == CP_THREAD_ACP;
}

// The pseudo pages all stand for UTF-8 here. Entry points must call this before anything that
// compares page numbers, since the functions below know only real ones.
UINT Resolve(UINT codePage) { return IsAnsi(codePage) ? CP_UTF8 : codePage; }

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// ---- UTF-8 -----------------------------------------------------------------

// Decodes one UTF-8 sequence at `p`; returns the code point or nothing, and
// the bytes consumed (for invalid input: the maximal ill-formed prefix, at
// least one byte).
std::optional<char32_t> DecodeUtf8(const unsigned char* p, std::size_t left, std::size_t& used) {
    // Reads the first byte unchecked, so at least one must be left.
    const unsigned char b = p[0];
    used = 1;
    if (b < 0x80) return b;
    int extra;
    char32_t cp;
    // Bounds for the next byte. The lead byte may narrow them for the second byte only; the loop
    // widens them again afterwards.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF) { extra = 1; cp = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2; cp = b & 0x0F;
        // E0 with a second byte below A0 would be an overlong form of something under U+0800.
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3; cp = b & 0x07;
        // F0 with a second byte below 90 would encode something under U+10000, and F4 with one
        // above 8F something over U+10FFFF.
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return std::nullopt;
    }
    // Each trail byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC, the
    // euro sign.
    for (int i = 1; i <= extra; ++i) {
        if (static_cast<std::size_t>(i) >= left) return std::nullopt;
        const unsigned char c = p[i];
        // The byte that does not fit is not counted in used, so it is decoded again as a start: E2
        // 41 gives one replacement character and then 'A'.
        if (c < lo || c > hi) return std::nullopt;
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (c & 0x3F);
        // Counts the bytes accepted so far, so a sequence cut off after E2 82 is replaced by one
        // character, not two.
        used = static_cast<std::size_t>(i) + 1;
    }
    return cp;
}

void AppendUtf16(char32_t cp, std::u16string& out) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // U+1F600 leaves 0xF600: its upper ten bits, 0x3D, make D83D and its lower ten, 0x200,
        // make DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// In strict mode the first malformed sequence ends the work with the text before it already in
// out, so callers must discard out on failure.
bool DecodeUtf8Text(std::string_view in, std::u16string& out, bool strict) {
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
        std::size_t used;
        auto cp = DecodeUtf8(p, left, used);
        if (cp) AppendUtf16(*cp, out);
        else if (strict) return false;
        else out.push_back(kReplacement);
        p += used;
        left -= used;
    }
    return true;
}

bool EncodeUtf8Text(std::u16string_view in, std::string& out, bool strict) {
    // A unit needs at least one byte, so this is a lower bound; text outside ASCII makes the
    // string grow further.
    out.reserve(out.size() + in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] < 0x80) {
            // A run of ASCII goes over in one piece.
            std::size_t end = i + 1;
            while (end < in.size() && in[end] < 0x80) ++end;
            const std::size_t at = out.size();
            out.resize(at + (end - i));
            for (std::size_t k = i; k < end; ++k) out[at + (k - i)] = static_cast<char>(in[k]);
            // Left on the last copied unit, because the loop's own increment moves past it.
            i = end - 1;
            continue;
        }
        char32_t cp = in[i];
        if (IsHighSurrogate(in[i]) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) {
            // Reverses the surrogate split: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
            // U+1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(in[i]) || IsLowSurrogate(in[i])) {
            if (strict) return false;
            // A surrogate without its partner has no UTF-8 form, so it becomes U+FFFD, encoded
            // below in three bytes.
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // U+20AC splits into 2, 2 and 0x2C, giving E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return true;
}

// ---- Code pages through iconv ----------------------------------------------

constexpr const char* kUtf16Name = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// Gives a name for any number, even one that is no code page; it is iconv_open that decides
// whether the page exists.
std::string IconvName(UINT codePage) {
    switch (codePage) {
    case CP_US_ASCII: return "ASCII";
    case 28591: return "ISO-8859-1";
    case 20932: return "EUC-JP";
    case 50220: return "ISO-2022-JP";
    case 51932: return "EUC-JP";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 708: return "ASMO-708";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    case 50221: return "ISO-2022-JP";
    case 50225: return "ISO-2022-KR";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    case 65000: return "UTF-7";
    default:
        // The part number follows from the page number: 28592 gives ISO-8859-2 and 28599 gives
        // ISO-8859-9.
        if (codePage >= 28592 && codePage <= 28599) return "ISO-8859-" + std::to_string(codePage - 28590);
        return "CP" + std::to_string(codePage);
    }
}

// Conversion descriptors are costly to open: each thread keeps its own.
class IconvCache {
public:
    // Runs when the thread ends. Failed opens are kept in the map as -1 and must not be closed.
    ~IconvCache() {
        for (auto& [key, cd] : descriptors_)
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    // Remembers failures too, so an unknown page costs one attempt per thread and direction. The
    // cache keeps ownership, so callers must not close what they get.
    iconv_t Get(UINT codePage, bool toWide) {
        // A descriptor converts one way only, so each direction has its own entry.
        const auto key = std::make_pair(codePage, toWide);
        auto it = descriptors_.find(key);
        if (it == descriptors_.end()) {
            const std::string name = IconvName(codePage);
            iconv_t cd = toWide ? iconv_open(kUtf16Name, name.c_str()) : iconv_open(name.c_str(), kUtf16Name);
            it = descriptors_.emplace(key, cd).first;
        }
        // Puts the descriptor back into its initial state, since an earlier conversion may have
        // stopped halfway and left a shift state behind.
        if (it->second != reinterpret_cast<iconv_t>(-1)) iconv(it->second, nullptr, nullptr, nullptr, nullptr);
        return it->second;
    }

private:
    std::map<std::pair<UINT, bool>, iconv_t> descriptors_;
};

// One cache per thread, because a descriptor carries conversion state and two threads must not use
// it at the same time.
iconv_t Descriptor(UINT codePage, bool toWide) {
    thread_local IconvCache cache;
    return cache.Get(codePage, toWide);
}

bool IsLead932(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// 0x7F is the gap between the two trail ranges.
bool IsTrail932(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Bytes that the Windows tables define but iconv's do not.
std::optional<char16_t> ExtraByteToWide(UINT codePage, unsigned char b) {
    if (codePage == 932) {
        switch (b) {
        case 0x80: return u'\u0080';
        case 0xA0: return u'\uF8F0';
        case 0xFD: return u'\uF8F1';
        case 0xFE: return u'\uF8F2';
        case 0xFF: return u'\uF8F3';
        default: return std::nullopt;
        }
    }
    if (codePage == 1252 && (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)) return b;
    return std::nullopt;
}

// The reverse of ExtraByteToWide. The two tables must be changed together, or these bytes no
// longer survive a round trip.
std::optional<unsigned char> ExtraWideToByte(UINT codePage, char16_t c) {
    if (codePage == 932) {
        switch (c) {
        case u'\u0080': return 0x80;
        case u'\uF8F0': return 0xA0;
        case u'\uF8F1': return 0xFD;
        case u'\uF8F2': return 0xFE;
        case u'\uF8F3': return 0xFF;
        default: return std::nullopt;
        }
    }
    if (codePage == 1252 && (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D))
        return static_cast<unsigned char>(c);
    return std::nullopt;
}

// Code page 932 uses the katakana middle dot, other pages the question mark.
char16_t DefaultWideChar(UINT codePage) { return codePage == 932 ? u'\u30FB' : u'?'; }

// Runs iconv over the whole input, appending to `out`; `onInvalid` handles
// the input at the failing position (appending what stands for it) and
// returns how many input units it consumed, or 0 to fail the conversion.
// iconv writes straight into the string, which grows as needed.
template <class In, class Out, class OnInvalid>
bool RunIconv(iconv_t cd, std::basic_string_view<In> in, std::basic_string<Out>& out, OnInvalid onInvalid) {
    // iconv takes a non-const pointer but only reads the input, so the const_cast is harmless.
    auto* inPtr = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
    std::size_t inLeft = in.size() * sizeof(In);
    std::size_t used = out.size();
    // Guesses one output unit for each input unit. The extra 16 also keep the size above zero, so
    // that doubling it later makes room.
    out.resize(used + in.size() + 16);
    while (inLeft > 0) {
        // Computed afresh on each pass, because a resize may have moved the string.
        auto* outPtr = reinterpret_cast<char*>(out.data() + used);
        const std::size_t room = (out.size() - used) * sizeof(Out);
        std::size_t outLeft = room;
        const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // Counted before looking at the result, since iconv may have written output ahead of the
        // failure.
        used += (room - outLeft) / sizeof(Out);
        if (rc != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) {
            // iconv has advanced the input past what it converted, so the next pass carries on
            // from there.
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ, or an incomplete sequence at the end.
        const std::size_t position = in.size() - inLeft / sizeof(In);
        // Cuts off the spare room, so that what the callback appends lands directly behind the
        // converted text.
        out.resize(used);
        const std::size_t consumed = onInvalid(position);
        if (consumed == 0) return false;
        // The callback may have appended any number of units, so the fill level is taken from the
        // string again.
        used = out.size();
        out.resize(used + inLeft / sizeof(In) + 16);
        inPtr += consumed * sizeof(In);
        inLeft -= consumed * sizeof(In);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return true;
}

// Code pages that are stateless and read 7-bit bytes as ASCII, so text that
// begins with ASCII can be taken over as it is up to its first other byte
// (which no byte before it can be waiting for).
bool AsciiCompatible(UINT codePage) {
    // UTF-16, UTF-7, the ISO-2022 pages and the EBCDIC ones must stay out of this list: in those a
    // byte below 0x80 may be part of a wider unit, an escape or another character.
    switch (codePage) {
    case 874: case 932: case 936: case 949: case 950: case CP_US_ASCII: case 20932: case 51932: case 51949:
    case 54936: case 28603: case 28605:
        return true;
    default:
        return (codePage >= 1250 && codePage <= 1258) || (codePage >= 28591 && codePage <= 28599);
    }
}

// The cast to unsigned matters for char: where char is signed, a byte such as 0x82 would be
// negative and pass for ASCII.
template <class Char>
std::size_t AsciiPrefix(std::basic_string_view<Char> in) {
    std::size_t at = 0;
    while (at < in.size() && static_cast<std::make_unsigned_t<Char>>(in[at]) < 0x80) ++at;
    return at;
}

// Copies the ASCII prefix of `in` to `out` and drops it from `in`.
template <class From, class To>
void TakeAsciiPrefix(std::basic_string_view<From>& in, std::basic_string<To>& out) {
    const std::size_t prefix = AsciiPrefix(in);
    const std::size_t at = out.size();
    out.resize(at + prefix);
    for (std::size_t k = 0; k < prefix; ++k) out[at + k] = static_cast<To>(in[k]);
    // Only the caller's view shrinks, so positions counted afterwards start at the first character
    // outside ASCII.
    in.remove_prefix(prefix);
}

bool DecodeText(UINT codePage, std::string_view in, std::u16string& out, bool strict) {
    if (codePage == CP_UTF8) return DecodeUtf8Text(in, out, strict);
    if (AsciiCompatible(codePage)) {
        TakeAsciiPrefix(in, out);
        // Pure ASCII text ends here without needing a descriptor.
        if (in.empty()) return true;
    }
    iconv_t cd = Descriptor(codePage, true);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Taken after the prefix has been removed, so that it matches the positions RunIconv reports.
    const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
    return RunIconv(cd, in, out, [&](std::size_t at) -> std::size_t {
        const unsigned char b = bytes[at];
        // Tried before the strict check, so bytes that Windows defines are accepted in strict mode
        // as well.
        if (auto extra = ExtraByteToWide(codePage, b)) {
            out.push_back(*extra);
            return 1;
        }
        if (strict) return 0;
        out.push_back(DefaultWideChar(codePage));
        // An unassigned double-byte pair is one character; a lead byte
        // without a proper trail byte spoils only itself, so the byte after
        // it (often ASCII) survives.
        if (codePage == 932 && IsLead932(b) && at + 1 < in.size() && IsTrail932(bytes[at + 1])) return 2;
        // In code page 932, 82 20 gives the default character for 82 and then a space, as 20 is no
        // trail byte.
        return 1;
    });
}

bool EncodeText(UINT codePage, std::u16string_view in, std::string& out, bool strict,
                std::string_view defaultChar, bool& usedDefault) {
    // The UTF-8 path ignores defaultChar and leaves usedDefault alone; a lone surrogate becomes
    // U+FFFD there.
    if (codePage == CP_UTF8) return EncodeUtf8Text(in, out, strict);
    if (AsciiCompatible(codePage)) {
        TakeAsciiPrefix(in, out);
        if (in.empty()) return true;
    }
    iconv_t cd = Descriptor(codePage, false);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    return RunIconv(cd, in, out, [&](std::size_t at) -> std::size_t {
        if (auto extra = ExtraWideToByte(codePage, in[at])) {
            out.push_back(static_cast<char>(*extra));
            return 1;
        }
        if (strict) return 0;
        // Set only when a character is really replaced; the extra characters above have a byte of
        // their own and do not count.
        usedDefault = true;
        out.append(defaultChar);
        // A surrogate pair is one character, so it is replaced by one default rather than two.
        const bool pair = IsHighSurrogate(in[at]) && at + 1 < in.size() && IsLowSurrogate(in[at + 1]);
        return pair ? 2 : 1;
    });
}

// UTF-8 needs no iconv. For other pages the test opens the decoding descriptor, which then stays
// cached for the conversion.
bool KnownCodePage(UINT codePage) {
    return codePage == CP_UTF8 || Descriptor(codePage, true) != reinterpret_cast<iconv_t>(-1);
}

// Sizes are returned as int, so a longer result is refused. Callers have already ruled out a
// negative size and a null output with a size above zero.
template <class T>
int CopyOut(const std::basic_string<T>& converted, T* output, int outputSize) {
    if (converted.size() > static_cast<std::size_t>(INT32_MAX)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    const int needed = static_cast<int>(converted.size());
    if (outputSize == 0) return needed;
    if (needed > outputSize) {
        // A short buffer still receives the part that fits, without a terminator of its own,
        // although the call returns 0.
        std::memcpy(output, converted.data(), static_cast<std::size_t>(outputSize) * sizeof(T));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(output, converted.data(), converted.size() * sizeof(T));
    return needed;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR output, int outputSize) {
    codePage = Resolve(codePage);
    if (!text || length == 0 || length < -1 || outputSize < 0 || (outputSize > 0 && !output)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Flags are checked for UTF-8 only; for other pages those besides MB_ERR_INVALID_CHARS have no
    // effect.
    if (codePage == CP_UTF8 && (flags & ~MB_ERR_INVALID_CHARS) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (!KnownCodePage(codePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is converted and counted, so "abc" returns 4; with an explicit length
    // no terminator is added.
    const std::size_t size = length == -1 ? std::strlen(text) + 1 : static_cast<std::size_t>(length);
    std::u16string converted;
    // Without MB_ERR_INVALID_CHARS malformed input is replaced instead of failing the call.
    if (!DecodeText(codePage, std::string_view(text, size), converted, (flags & MB_ERR_INVALID_CHARS) != 0)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return CopyOut(converted, output, outputSize);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR output, int outputSize,
                        LPCSTR defaultChar, BOOL* usedDefaultChar) {
    codePage = Resolve(codePage);
    if (!text || length == 0 || length < -1 || outputSize < 0 || (outputSize > 0 && !output)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (codePage == CP_UTF8) {
        // UTF-8 has no use for a default character, so asking for one or for its report is an
        // error. This also covers CP_ACP, which has become UTF-8 by now.
        if (defaultChar || usedDefaultChar) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if ((flags & ~WC_ERR_INVALID_CHARS) != 0) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
    }
    if (!KnownCodePage(codePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // For -1 this cast gives a huge number, which the branch below replaces before it is used.
    std::size_t size = static_cast<std::size_t>(length);
    if (length == -1) {
        size = 0;
        while (text[size] != 0) ++size;
        ++size;
    }
    std::string converted;
    bool usedDefault = false;
    // A multi-byte default character counts as its lead byte alone, as on
    // Windows.
    std::string_view fallback = defaultChar && *defaultChar ? std::string_view(defaultChar, 1) : "?";
    if (!EncodeText(codePage, std::u16string_view(text, size), converted, (flags & WC_ERR_INVALID_CHARS) != 0,
                    fallback, usedDefault)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // Reported even when only the size was asked for or the buffer proves too small, but not when
    // the conversion fails.
    if (usedDefaultChar) *usedDefaultChar = usedDefault ? TRUE : FALSE;
    return CopyOut(converted, output, outputSize);
}

BOOL GetCPInfo(UINT codePage, CPINFO* info) {
    codePage = Resolve(codePage);
    if (!info || !KnownCodePage(codePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *info = CPINFO{};
    info->DefaultChar[0] = '?';
    switch (codePage) {
    // The lead byte list stays all zero, as UTF-8 is not a double-byte page.
    case CP_UTF8: info->MaxCharSize = 4; break;
    case 932:
        info->MaxCharSize = 2;
        // Pairs of first and last lead byte, ended by a pair of zeros. They must agree with
        // IsLead932.
        info->LeadByte[0] = 0x81;
        info->LeadByte[1] = 0x9F;
        info->LeadByte[2] = 0xE0;
        info->LeadByte[3] = 0xFC;
        break;
    case 936:
    case 949:
    case 950:
        info->MaxCharSize = 2;
        info->LeadByte[0] = 0x81;
        info->LeadByte[1] = 0xFE;
        break;
    default: info->MaxCharSize = 1; break;
    }
    return TRUE;
}

// Must agree with Resolve, which converts CP_ACP and CP_OEMCP as UTF-8.
UINT GetACP() { return CP_UTF8; }
UINT GetOEMCP() { return CP_UTF8; }

BOOL IsValidCodePage(UINT codePage) {
    // The pseudo pages are usable in conversions but are not pages in their own right, so they are
    // refused before Resolve could turn them into UTF-8.
    if (IsAnsi(codePage)) return FALSE;
    return KnownCodePage(codePage) ? TRUE : FALSE;
}

// Both flags give the same list.
BOOL EnumSystemCodePagesA(CODEPAGE_ENUMPROCA callback, DWORD flags) {
    if (!callback || (flags != CP_INSTALLED && flags != CP_SUPPORTED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The Windows code pages this platform may know; those it can convert
    // count as installed.
    static constexpr UINT kCandidates[] = {
        37,    437,   500,   708,   720,   737,   775,   850,   852,   855,   857,   858,   860,   861,
        862,   863,   864,   865,   866,   869,   870,   874,   875,   932,   936,   949,   950,   1026,
        1047,  1140,  1141,  1142,  1143,  1144,  1145,  1146,  1147,  1148,  1149,  1200,  1201,  1250,
        1251,  1252,  1253,  1254,  1255,  1256,  1257,  1258,  1361,  20127, 20866, 20932, 21866, 28591,
        28592, 28593, 28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605, 50220, 50221, 50225, 51932,
        51949, 54936, 65000, 65001};
    for (UINT codePage : kCandidates) {
        if (!KnownCodePage(codePage)) continue;
        std::string text = std::to_string(codePage);
        // The callback gets a writable buffer that lives only during the call. Returning zero
        // stops the listing, which still counts as success.
        if (!callback(text.data())) break;
    }
    return TRUE;
}

// Judges the byte by its value alone. Trail bytes can fall in the same range, so text has to be
// walked from its start to tell them apart.
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte) {
    codePage = Resolve(codePage);
    if (codePage == 932) return IsLead932(byte) ? TRUE : FALSE;
    if (codePage == 936 || codePage == 949 || codePage == 950) return byte >= 0x81 && byte <= 0xFE ? TRUE : FALSE;
    return FALSE;
}

// CP_ACP resolves to UTF-8, which has no double-byte lead bytes, so the answer is FALSE for every
// byte.
BOOL IsDBCSLeadByte(BYTE byte) { return IsDBCSLeadByteEx(CP_ACP, byte); }

namespace mv {

// Strict conversion: the result goes into a local string first, so output is unchanged on failure.
bool TryToWide(std::string_view text, UINT codePage, std::u16string& output) {
    std::u16string converted;
    if (!DecodeText(Resolve(codePage), text, converted, true)) return false;
    output = std::move(converted);
    return true;
}

bool TryToNarrow(std::u16string_view text, UINT codePage, std::string& output) {
    std::string converted;
    bool usedDefault = false;
    // The "?" is never written, because strict mode fails before a default is used.
    if (!EncodeText(Resolve(codePage), text, converted, true, "?", usedDefault)) return false;
    output = std::move(converted);
    return true;
}

// Cannot report failure. Malformed input is replaced, and for a page that iconv cannot open the
// result holds at most the leading ASCII.
std::u16string ToWide(std::string_view text, UINT codePage) {
    std::u16string converted;
    DecodeText(Resolve(codePage), text, converted, false);
    return converted;
}

// A character that the page lacks becomes "?"; in UTF-8 only a lone surrogate is replaced, by
// U+FFFD.
std::string ToNarrow(std::u16string_view text, UINT codePage) {
    std::string converted;
    bool usedDefault = false;
    EncodeText(Resolve(codePage), text, converted, false, "?", usedDefault);
    return converted;
}

}  // namespace mv
