// The installed fonts as fontconfig lists them. A family counts for a
// character set when it covers the set's language; its signature bits come
// from the CJK languages it covers; an outline font counts as TrueType.

#include <fontconfig/fontconfig.h>

#include <memory>
#include <set>

#include "helper/fonts_and_code_pages.h"

namespace mv::helper {

namespace {

// The language a character set stands for; empty for the default set (every family).
const char* LanguageOfCharset(std::uint8_t charset) {
    switch (charset) {
        case 128: return "ja";
        case 129: return "ko";
        case 136: return "zh-tw";
        case 134: return "zh-cn";
        case 178: return "ar";
        case 204: return "ru";
        // With an empty text, Enumerate leaves the language out of its search pattern.
        case kDefaultCharset: return "";
        default: return "en";
    }
}

// Only an exact match counts: a font that lists zh-tw but not zh-cn does not cover zh-cn. The
// language set belongs to the pattern and must not be freed here.
bool Covers(FcPattern* font, const char* language) {
    FcLangSet* languages = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &languages) != FcResultMatch || !languages) return false;
    return FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(language)) == FcLangEqual;
}

// A font without the property leaves the value untouched, so the fallback is returned.
int IntegerOf(FcPattern* font, const char* property, int fallback) {
    int value = fallback;
    FcPatternGetInteger(font, property, 0, &value);
    return value;
}

class FontconfigFontSystem final : public FontSystem {
public:
    std::vector<EnumeratedFont> Enumerate(std::uint8_t charset) override {
        std::vector<EnumeratedFont> fonts;
        FcConfig* config = FcInitLoadConfigAndFonts();
        if (!config) return fonts;
        FcPattern* pattern = FcPatternCreate();
        const char* language = LanguageOfCharset(charset);
        if (*language) {
            FcLangSet* languages = FcLangSetCreate();
            FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(language));
            FcPatternAddLangSet(pattern, FC_LANG, languages);
            // The pattern holds its own copy of the language set, so this one can be destroyed at
            // once.
            FcLangSetDestroy(languages);
        }
        // FcFontList fills in only the properties named here. A property read in the loop but
        // missing from this list would silently take its fallback for every font.
        FcObjectSet* properties = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_SPACING,
                                                   FC_OUTLINE, FC_LANG, nullptr);
        FcFontSet* set = FcFontList(config, pattern, properties);
        std::set<std::pair<std::string, std::string>> seen;
        for (int i = 0; set && i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            FcChar8* family = nullptr;
            if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
            EnumeratedFont entry;
            entry.font.faceName = reinterpret_cast<const char*>(family);
            // fontconfig has a weight scale of its own: its regular, 80, becomes 400 and its bold,
            // 200, becomes 700.
            entry.font.weight = FcWeightToOpenType(IntegerOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR));
            // Anything other than roman counts as italic, so oblique faces do too.
            entry.font.italic = IntegerOf(font, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
            // This is the character set asked for, not one found in the font, so a font covering
            // several languages comes back with a different value for each request.
            entry.font.charSet = charset;
            FcBool outline = FcFalse;
            FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
            entry.trueType = outline == FcTrue;
            // A font that does not state its spacing counts as proportional and gets the bit.
            if (IntegerOf(font, FC_SPACING, FC_PROPORTIONAL) != FC_MONO) entry.metricsPitchAndFamily |= 0x01;
            if (Covers(font, "ja")) entry.codePageBits |= kJapaneseBit;
            if (Covers(font, "zh-cn")) entry.codePageBits |= kSimplifiedChineseBit;
            if (Covers(font, "ko")) entry.codePageBits |= kKoreanBit;
            if (Covers(font, "zh-tw")) entry.codePageBits |= kTraditionalChineseBit;
            // One entry per family and style, in fontconfig's order.
            FcChar8* style = nullptr;
            FcPatternGetString(font, FC_STYLE, 0, &style);
            // Fonts of one family and style can differ in another listed property, such as their
            // languages, and so come several times; the first is kept. A missing style counts as
            // an empty one.
            if (!seen.emplace(entry.font.faceName, style ? reinterpret_cast<const char*>(style) : "").second) continue;
            fonts.push_back(std::move(entry));
        }
        if (set) FcFontSetDestroy(set);
        FcObjectSetDestroy(properties);
        FcPatternDestroy(pattern);
        FcConfigDestroy(config);
        return fonts;
    }

    bool StockGuiFont(LogFont& font) override {
        FcConfig* config = FcInitLoadConfigAndFonts();
        if (!config) return false;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        // Both substitutions have to run before FcFontMatch: the first applies the configuration's
        // rules, the second fills in defaults such as the size.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        bool found = false;
        FcChar8* family = nullptr;
        if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family) {
            // The font is written only once a family is known, so the caller's value survives a
            // false result.
            font = LogFont();
            font.faceName = reinterpret_cast<const char*>(family);
            double pixels = 0;
            // The size is rounded to the nearest pixel and stored as a negative height: 12.5 gives
            // -13 and 16.4 gives -16. Without a size the default height stays.
            if (FcPatternGetDouble(match, FC_PIXEL_SIZE, 0, &pixels) == FcResultMatch)
                font.height = -static_cast<std::int32_t>(pixels + 0.5);
            font.weight = FcWeightToOpenType(IntegerOf(match, FC_WEIGHT, FC_WEIGHT_REGULAR));
            font.charSet = kDefaultCharset;
            found = true;
        }
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        FcConfigDestroy(config);
        return found;
    }

    int PixelsPerInchY() override { return 96; }
};

}  // namespace

std::unique_ptr<FontSystem> MakeFontconfigFontSystem() { return std::make_unique<FontconfigFontSystem>(); }

}  // namespace mv::helper
