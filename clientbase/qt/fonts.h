#pragma once
// Fonts for text of several languages: the font stored for a language in the
// common preferences, else the best installed font for the language's
// character set at a size derived from the system font. Installed fonts are
// scored by face name (the Windows faces of the preferred list count through
// their installed counterparts), by the Asian scripts they cover and by
// their looks.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QFont>

#include "platform/win32/types.h"

namespace mv::client {

// A font description as the preferences store it: 60 bytes, the face name
// at most 31 bytes and a NUL.
struct LogFontA {
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};

    std::string FaceName() const;
    void SetFaceName(const std::string& face);  // cut to 31 bytes
};
static_assert(sizeof(LogFontA) == 60);

// The 60 bytes of the stored form: the five 32-bit fields little-endian, the
// eight byte fields, the face name (its last byte always NUL on reading).
std::array<std::uint8_t, 60> PackLogFontA(const LogFontA& font);
LogFontA UnpackLogFontA(const std::uint8_t* bytes);

// One installed font as the scoring sees it.
struct InstalledFont {
    std::string face;
    bool trueType = true;  // scalable outlines
    bool japanese = false;  // covers code page 932
    bool simplifiedChinese = false;  // 936
    bool korean = false;  // 949
    bool traditionalChinese = false;  // 950
    bool struckOut = false;
    bool underlined = false;
    bool italic = false;
    bool variablePitch = true;
    int weight = 400;
};

// Where the fonts come from: Qt's font database, or a list in the tests.
class FontCatalog {
public:
    // The fonts that have the character set (1: every font).
    virtual std::vector<InstalledFont> FontsForCharset(int charset) const = 0;
    // The system's user-interface font.
    virtual LogFontA SystemFont() const = 0;
    // Pixels per logical inch of the screen, vertically.
    virtual int LogPixelsY() const = 0;
    // The height in pixels of a font given by a positive cell height.
    virtual int MeasuredHeight(const LogFontA& font) const = 0;

protected:
    ~FontCatalog() = default;
};

// The catalog in use: Qt's unless a test set another (null restores Qt's).
// Setting one forgets the system font read from the one before.
const FontCatalog& CurrentFontCatalog();
void SetFontCatalog(const FontCatalog* catalog);

// The stored font of the language (exactly 60 bytes under its name in the
// font preferences) when `useStored`, else the default for its character set.
LogFontA GetSharedFontForLanguage(const std::string& language, bool useStored);
LogFontA GetSharedFontForLanguage(const std::u16string& language, bool useStored);
// The best font of the set at the default size (system size + 2, 8 to 14
// points); all other fields zero.
LogFontA DefaultFontForCharset(int charset);
// The best installed font of the set; the search falls back to set 1.
LogFontA FindBestFontForCharset(int charset);
// The face's score for the set.
int FaceNameScore(const std::string& face, int charset);
// The size in points.
std::int16_t FontPointSize(const LogFontA& font);

// The Qt font of a description, for widgets.
QFont QFontFromLogFont(const LogFontA& font);

}  // namespace mv::client
