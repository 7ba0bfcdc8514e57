/*
 * Chooses fonts by scoring. A language name is looked up to a character set, PickFontForCharset
 * asks the font system for that set's families, and ConsiderFont rates each one by covered code
 * pages plus FontNameScore, keeping the leader in a PickState. ApplicationFont bypasses the
 * scoring: it takes the desktop's stock font or builds one from the registry. The process-wide
 * font system sits behind one mutex and is made at first use; the picking functions take theirs as
 * an argument instead.
 */
#include "helper/fonts_and_code_pages.h"

#include <cstdlib>
#include <mutex>

#include "helper/font_tables.h"
#include "platform/win32/registry.h"

namespace mv::helper {

namespace {

std::string Text(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The face a family is scored as: its stand-in face when it has one.
std::string ScoredFace(const std::string& faceName) {
    for (std::size_t i = 0; i < kLinuxFaceCount; ++i) {
        if (Text(kLinuxFaces[i].family) == faceName) return Text(kLinuxFaces[i].face);
    }
    return faceName;
}

// Cut to at most `limit` bytes without splitting a UTF-8 character.
std::string CutFaceName(std::string face, std::size_t limit = 31) {
    if (face.size() <= limit) return face;
    // face[end] is the first byte to be dropped; while it is a continuation byte (10xxxxxx) the
    // cut moves back to the character's first byte. Eleven 3-byte characters make 33 bytes: byte
    // 31 is inside the last one, so end becomes 30 and ten characters stay.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(face[end]) & 0xC0) == 0x80) --end;
    face.resize(end);
    return face;
}

// The starting score of -1 lets a family with score 0 win, while lower totals stay unchosen: -1
// itself ties, but no weight is nearer 400 than the starting 400.
struct PickState {
    std::int32_t bestWeight = 400;
    int bestScore = -1;
    int bestTieBreak = 0;
    bool chosen = false;
    LogFont font;
};

void ConsiderFont(PickState& state, std::uint8_t charset, const EnumeratedFont& candidate) {
    int score = 0;
    if (candidate.trueType) {
        const std::uint32_t bits = candidate.codePageBits;
        const int j = (bits & kJapaneseBit) ? 1 : 0;
        const int c1 = (bits & kSimplifiedChineseBit) ? 1 : 0;
        const int k = (bits & kKoreanBit) ? 1 : 0;
        const int c2 = (bits & kTraditionalChineseBit) ? 1 : 0;
        score = j + k + c1 + c2;
        // The set's own language is counted a second time: a font covering Japanese alone gets 2
        // for set 128 and 1 for set 129. Sets without a case of their own favour Japanese.
        switch (charset) {
            case 128: score += j; break;
            case 136: score += c1 + c2; break;
            case 129: score += k; break;
            default: score += j; break;
        }
    }
    const LogFont& font = candidate.font;
    score += FontNameScore(charset, font.faceName);

    int tieBreak = 0;
    if (font.strikeOut) --tieBreak;
    if (font.underline) --tieBreak;
    if (font.italic) --tieBreak;
    if (candidate.trueType) ++tieBreak;
    if (candidate.metricsPitchAndFamily & 0x01) ++tieBreak;
    if (font.faceName.empty() || font.faceName[0] == '@') tieBreak -= 5;

    if (score < state.bestScore) return;
    // On an equal score both tests must pass, a tie-break no lower and a weight strictly nearer
    // 400, so the earlier of two equals stays: after 300, a 500 is turned away.
    if (score == state.bestScore) {
        if (tieBreak < state.bestTieBreak) return;
        if (std::abs(font.weight - 400) >= std::abs(state.bestWeight - 400)) return;
    }
    state.font = font;
    state.bestWeight = font.weight;
    state.bestScore = score;
    state.bestTieBreak = tieBreak;
    state.chosen = true;
}

std::unique_ptr<FontSystem>& InstalledFonts() {
    static std::unique_ptr<FontSystem> fonts;
    return fonts;
}

std::mutex& FontsMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

// The reference outlives the lock, so it is good until InstallFontSystem replaces and destroys the
// object behind it.
FontSystem& CurrentFontSystem() {
    std::lock_guard guard(FontsMutex());
    std::unique_ptr<FontSystem>& fonts = InstalledFonts();
    if (!fonts) fonts = MakeFontconfigFontSystem();
    return *fonts;
}

void InstallFontSystem(std::unique_ptr<FontSystem> fonts) {
    std::lock_guard guard(FontsMutex());
    InstalledFonts() = std::move(fonts);
}

int LanguageCodePage(const std::string& language) {
    for (std::size_t i = 0; i < kLanguageCodePageCount; ++i) {
        if (Text(kLanguageCodePages[i].language) == language) return kLanguageCodePages[i].value;
    }
    return 0;
}

std::uint8_t LanguageCharset(const std::string& language) {
    for (std::size_t i = 0; i < kLanguageCharsetCount; ++i) {
        if (Text(kLanguageCharsets[i].language) == language)
            return static_cast<std::uint8_t>(kLanguageCharsets[i].value);
    }
    return kAnsiCharset;
}

int FontNameScore(std::uint8_t charset, const std::string& faceName) {
    const std::string face = ScoredFace(faceName);
    bool setHasRows = false;
    for (std::size_t i = 0; i < kFaceScoreCount; ++i) {
        if (kFaceScores[i].charset == charset) setHasRows = true;
    }
    // Row set -1 serves the character sets that have no row at all; a set with rows of its own
    // does not fall back to it for a missing face.
    const int rowSet = setHasRows ? charset : -1;
    for (std::size_t i = 0; i < kFaceScoreCount; ++i) {
        if (kFaceScores[i].charset == rowSet && Text(kFaceScores[i].face) == face) return kFaceScores[i].score;
    }
    if (charset == kShiftJisCharset && !face.empty() && face[0] == '@') return -5;
    return 0;
}

LogFont PickFontForCharset(FontSystem& fonts, std::uint8_t charset) {
    // Asked once for the set itself and at most once more for the default
    // set, so a system without fonts ends with an empty face.
    for (const std::uint8_t set : {charset, kDefaultCharset}) {
        PickState state;
        for (const EnumeratedFont& candidate : fonts.Enumerate(set)) ConsiderFont(state, set, candidate);
        if (state.chosen) return state.font;
        // When the caller asked for the default set itself, the list holds it twice; stopping here
        // avoids a second enumeration.
        if (set == kDefaultCharset) break;
    }
    LogFont none;
    none.charSet = charset;
    return none;
}

LogFont DefaultFontForLanguage(FontSystem& fonts, const std::string& language) {
    const LogFont picked = PickFontForCharset(fonts, LanguageCharset(language));
    LogFont font;
    font.height = picked.height;
    font.charSet = picked.charSet;
    font.faceName = CutFaceName(picked.faceName);
    return font;
}

std::string AssociatedDefaultFont() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\control\\FontAssoc\\Associated DefaultFonts", 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return Text(u8"ＭＳ ゴシック");
    DWORD type = 0;
    DWORD size = 0;
    std::string face;
    LONG result = RegQueryValueExA(key, "FontPackage", nullptr, &type, nullptr, &size);
    if (result == ERROR_SUCCESS && type == REG_SZ) {
        face.resize(size);
        result = RegQueryValueExA(key, "FontPackage", nullptr, &type, reinterpret_cast<BYTE*>(face.data()), &size);
        face.resize(result == ERROR_SUCCESS ? size : 0);
        while (!face.empty() && face.back() == '\0') face.pop_back();
    } else {
        // A value of another type is treated like a missing one, so both lead to the fallback
        // face.
        result = ERROR_FILE_NOT_FOUND;
    }
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return Text(u8"ＭＳ ゴシック");
    return face;
}

LogFont ApplicationFont(FontSystem& fonts) {
    DWORD productType = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\TenzoIP", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0;
        DWORD size = sizeof(productType);
        if (RegQueryValueExA(key, "ProductType", nullptr, &type, reinterpret_cast<BYTE*>(&productType), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD)
            productType = 0;
        RegCloseKey(key);
    }

    LogFont font;
    if (fonts.StockGuiFont(font)) {
        if (font.height < 0) font.height = -font.height;
        return font;
    }
    font = LogFont();
    font.height = productType == 1 ? -15 : -13;
    font.weight = 400;
    font.charSet = kShiftJisCharset;
    font.pitchAndFamily = 0x31;
    font.faceName = CutFaceName(AssociatedDefaultFont());
    return font;
}

int FontPointSize(FontSystem& fonts, std::int32_t height) {
    if (height >= 0) return 10;
    const int dpi = fonts.PixelsPerInchY();
    if (dpi <= 0) return 10;
    // MulDiv: rounded half away from zero.
    const long long product = static_cast<long long>(-height) * 72;
    // Adding half the dpi first rounds the integer division: height -13 at 96 dpi gives 936 + 48 =
    // 984, and 984 / 96 is 10.
    return static_cast<int>((product + dpi / 2) / dpi);
}

}  // namespace mv::helper
