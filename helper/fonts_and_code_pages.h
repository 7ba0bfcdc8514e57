#pragma once
// Code pages, character sets and fonts of the languages of a pair. The
// installed fonts come from a FontSystem (fontconfig's list by default;
// tests give a scripted one): each font family of a character set is scored
// by the languages it covers and its face name, and the best one is chosen.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mv::helper {

// The parts of a logical font description the helper uses. Face names are
// text of the system code page, at most 31 bytes.
struct LogFont {
    std::int32_t height = 0;
    std::int32_t weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::uint8_t charSet = 0;
    std::uint8_t pitchAndFamily = 0;
    std::string faceName;

    bool operator==(const LogFont&) const = default;
};

inline constexpr std::uint8_t kAnsiCharset = 0;
inline constexpr std::uint8_t kDefaultCharset = 1;
inline constexpr std::uint8_t kShiftJisCharset = 128;

// One font family as the enumeration of a character set reports it.
struct EnumeratedFont {
    LogFont font;
    bool trueType = false;
    std::uint32_t codePageBits = 0;  // the first code-page word of its signature
    std::uint8_t metricsPitchAndFamily = 0;  // bit 0 set: variable pitch
};

// Signature bits of the code pages a font covers.
inline constexpr std::uint32_t kJapaneseBit = 1u << 17;        // 932
inline constexpr std::uint32_t kSimplifiedChineseBit = 1u << 18;  // 936
inline constexpr std::uint32_t kKoreanBit = 1u << 19;          // 949
inline constexpr std::uint32_t kTraditionalChineseBit = 1u << 20;  // 950

class FontSystem {
public:
    virtual ~FontSystem() = default;
    // The families of a character set, in enumeration order (every family
    // for the default set).
    virtual std::vector<EnumeratedFont> Enumerate(std::uint8_t charset) = 0;
    // The desktop's stock user-interface font; false when there is none.
    virtual bool StockGuiFont(LogFont& font) = 0;
    // Dots per inch of the screen's height.
    virtual int PixelsPerInchY() = 0;
};

// fontconfig's installed fonts; the stock font is its match for "sans-serif".
std::unique_ptr<FontSystem> MakeFontconfigFontSystem();

// The font system the helper uses; fontconfig's unless one was installed.
FontSystem& CurrentFontSystem();
// Installs a font system for the process (null: back to fontconfig's).
void InstallFontSystem(std::unique_ptr<FontSystem> fonts);

int LanguageCodePage(const std::string& language);
std::uint8_t LanguageCharset(const std::string& language);
int FontNameScore(std::uint8_t charset, const std::string& faceName);

// The best font of the set; when the set has none, the best of the default
// set; when that has none either, a description with an empty face.
LogFont PickFontForCharset(FontSystem& fonts, std::uint8_t charset);
// Height, character set and face of the best font of the language's set.
LogFont DefaultFontForLanguage(FontSystem& fonts, const std::string& language);
// The font for the client's own user interface (the stock font, its height
// made positive; else a fallback from the registry).
LogFont ApplicationFont(FontSystem& fonts);
// The system's associated default face, or "ＭＳ ゴシック".
std::string AssociatedDefaultFont();
// Points of a font height: 10 for a zero or positive height, else
// -height * 72 / dots per inch, rounded.
int FontPointSize(FontSystem& fonts, std::int32_t height);

}  // namespace mv::helper
